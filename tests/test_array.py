"""Making arrays, looking at them, and converting them."""

import math

import numpy as np
import pytest
from arrays import DTYPES, FLOATS, assert_same, make, numpy_arrays, storages
from hypothesis import given
from numpy.testing import assert_array_equal, assert_equal

from tamsket import Array, InternalFailure, PyArrayIter, PyIntArrayIter, ndutils

INT_MAX = 2**63 - 1


@given(numpy_arrays(), storages)
def test_every_storage_reads_back_alike(values, storage):
    a = make(values, storage)
    assert (a.shape, a.ndim, a.dtype) == (list(values.shape), values.ndim, values.dtype.name)
    assert len(a) == values.size
    assert_equal(a.tolist(), values.tolist())
    assert_equal(list(a), values.ravel().tolist())
    assert repr(a) == repr(make(values))
    assert_same(a, values)
    assert_same(a.ravel(), values.ravel())
    assert_same(a.reshape(values.shape[::-1]), values.reshape(values.shape[::-1]))
    assert_array_equal(np.asarray(a), values, strict=True)
    if values.ndim == 2:
        assert_same(a.t(), values.T)
    if values.size == 1:
        assert_equal(a.item(), values.item())


@pytest.mark.parametrize(
    ("dtype", "values", "text"),
    [
        ("float64", [1, -0.0, 123.25, 1e15, 1e-4], "1.0, -0.0, 123.25, 1000000000000000.0, 0.0001"),
        ("float64", [1e16, 1.5e-7, -2.5e20, 5e-324], "1e16, 1.5e-7, -2.5e20, 5e-324"),
        ("float64", [math.nan, math.inf, -math.inf], "NaN, inf, -inf"),
        ("float32", [0.1, 1e-4, 1.234568e12, 1e300], "0.1, 0.0001, 1234568000000.0, inf"),
        ("int64", [1.9, -1.9, math.nan, 1e20, -1e20], f"1, -1, 0, {INT_MAX}, {-INT_MAX - 1}"),
    ],
)
def test_conversion_and_repr(dtype, values, text):
    expected = f"Array(dtype={dtype}, shape=[{len(values)}], data=[{text}])"
    assert repr(Array([len(values)], values, dtype)) == expected
    assert repr(Array.asarray(values).astype(dtype)) == expected


@pytest.mark.parametrize("scope", [Array, ndutils])
@pytest.mark.parametrize("dtype", DTYPES)
def test_factories(scope, dtype):
    for shape in [[], [3], [2, 0], [2, 3]]:
        assert_same(scope.zeros(shape, dtype), np.zeros(shape, dtype))
        assert_same(scope.ones(shape, dtype=dtype), np.ones(shape, dtype))
        assert_same(scope.full(shape, -2.7, dtype), np.full(shape, -2.7).astype(dtype))
    assert math.copysign(1, scope.full([], -0.0).item()) == -1
    for k in range(-4, 5):
        assert_same(scope.eye(2, 4, k, dtype), np.eye(2, 4, k, dtype))
        if dtype in FLOATS:
            v = np.array([1, 2], dtype)
            assert_same(scope.diag(make(v, "sliced"), k), np.diag(v, k))
            m = np.arange(12, dtype=dtype).reshape(3, 4)
            assert_same(make(m, "sliced").diagonal(k), m.diagonal(k))
    assert_same(scope.eye(2, k=-INT_MAX - 1), np.zeros((2, 2)))


def test_linspace_outer_and_column_stack():
    assert_same(ndutils.linspace(0, 1, 5), np.linspace(0, 1, 5))
    assert_same(ndutils.linspace([[0], [4]], [1, 2, 3], 3), np.linspace([[0], [4]], [1, 2, 3], 3))
    v, m = np.array([1.0, 2, 3]), np.arange(6.0).reshape(3, 2)
    assert_same(ndutils.outer(v.astype("f"), make(v, dtype="f")), np.outer(v, v))
    assert_same(ndutils.column_stack([make(m, "sliced"), make(v)]), np.column_stack([m, v]))


def test_iteration_is_over_a_snapshot():
    a = make([1, 2], dtype="int64")
    iterator = iter(a)
    a[0] = 9
    assert (type(iterator), list(iterator), list(iterator)) == (PyIntArrayIter, [1, 2], [])
    assert type(iter(a.astype("f32"))) is PyArrayIter


@pytest.mark.parametrize(
    ("call", "error", "message"),
    [
        (lambda: Array([2, 2], [1, 2, 3], "x"), ValueError, r"length 3 .* \[2, 2\] \(expected 4\)"),
        (lambda: Array.asarray([1, 2], [3]), ValueError, r"length 2 .* \[3\] \(expected 3\)"),
        (lambda: Array.zeros([1], "Float64"), ValueError, "unsupported dtype 'Float64'; expected"),
        (lambda: Array.zeros("3"), TypeError, "argument 'shape'"),
        (lambda: Array.zeros([2, -1]), OverflowError, None),
        (lambda: Array.zeros([6]).reshape([4]), ValueError, r"of size 6 into shape \[4\]"),
        (lambda: Array.zeros([2]).item(), ValueError, "exactly one element, got 2 elements"),
        (lambda: Array.zeros([2]).astype(None), TypeError, "argument 'dtype'"),
        (lambda: Array.zeros([2]).t(), InternalFailure, "transpose requires 2D array"),
        (lambda: Array.zeros([2]).diagonal(), ValueError, "diagonal requires a 2D array"),
        (lambda: Array.zeros([2], "int").diagonal(), TypeError, "diagonal not supported for int"),
        (lambda: Array.diag([[1], [2]]), InternalFailure, "Input must be 1D"),
        (lambda: ndutils.linspace(0, 1, 1), ValueError, "num must be >= 2"),
        (lambda: ndutils.linspace([0, 0], [1, 2, 3], 2), ValueError, "not broadcastable"),
        (lambda: ndutils.linspace(np.arange(2), 1, 2), InternalFailure, "expected float32 or"),
        (lambda: ndutils.column_stack([]), ValueError, "Need at least one array"),
        (lambda: ndutils.column_stack([[1]]), TypeError, "argument 'arrays'"),
        (lambda: ndutils.column_stack([make([1])]), TypeError, "non-float64 arrays"),
        (lambda: ndutils.column_stack([make(1.0)]), InternalFailure, "only supports 1D and 2D"),
        (
            lambda: ndutils.column_stack([Array.ones([3]), Array.ones([4])]),
            InternalFailure,
            "same number of rows.*4.*3",
        ),
    ],
)
def test_refusals(call, error, message):
    with pytest.raises(error, match=message):
        call()


@pytest.mark.parametrize(
    ("call", "error"),
    [
        (lambda: Array([2**32, 2**32], []), ValueError),
        (lambda: Array.zeros([2**61]), ValueError),
        (lambda: Array.zeros([0]).reshape([2**63, 2]), ValueError),
        (lambda: Array.eye(2**32), ValueError),
        (lambda: Array.diag([1], k=-INT_MAX - 1), ValueError),
        (lambda: Array.diag([1], k=2**32 - 1), ValueError),
        (lambda: ndutils.linspace([0] * 4, 1, 2**62), ValueError),
        (lambda: Array.zeros([2**40, 1, 0]) + Array.zeros([2**40, 0]), ValueError),
        (lambda: Array.ones([2**50]), MemoryError),
        (lambda: Array.zeros([2**25, 0]) @ Array.zeros([0, 2**25]), MemoryError),
        (lambda: ndutils.linspace(0, 1, 2**50), MemoryError),
    ],
)
def test_sizes_never_wrap(call, error):
    with pytest.raises(error):
        call()


def test_huge_empty_shapes_and_many_axes_cost_nothing():
    tall = Array.zeros([2**60, 0])
    assert tall.t().shape == [0, 2**60]
    assert (tall @ Array.zeros([0, 0])).shape == (tall[::-1] + tall).shape == [2**60, 0]
    assert ndutils.column_stack([tall, tall]).shape == [2**60, 0]
    assert ndutils.linspace(Array.zeros([0]), 1, 2**60).shape == [2**60, 0]

    deep = Array.ones([1] * 200_000)
    assert (deep[:] + Array.ones([2])).sum() == 4
    assert len(deep.tolist()) == 1
    with pytest.raises(InternalFailure):
        deep.to_numpy()
