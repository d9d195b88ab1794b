"""Arithmetic, powers, comparisons and the element-wise functions."""

import array
import math
import operator as op

import numpy as np
import pytest
from arrays import DTYPES, FLOATS, STORAGES, assert_same, make, numpy_arrays, shapes, storages
from hypothesis import given
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp
from numpy.testing import assert_allclose

from tamsket import Array, InternalFailure

pytestmark = pytest.mark.filterwarnings("ignore::RuntimeWarning")

ARITHMETIC = [op.add, op.sub, op.mul, op.truediv]
RELATIONS = [op.lt, op.le, op.eq, op.ne, op.gt, op.ge]


@pytest.mark.parametrize(
    ("left", "right", "result"),
    [
        ("float64", "float64", "float64"),
        ("float64", "float32", "float64"),
        ("float32", "float64", "float64"),
        ("int64", "float64", "float64"),
        ("int64", "float32", "float64"),
        ("int64", "int64", "int64"),
    ],
)
@given(data=st.data())
def test_arithmetic_broadcasts_as_in_numpy(left, right, result, data):
    both = data.draw(hnp.mutually_broadcastable_shapes(num_shapes=2, max_dims=4, min_side=0))
    x, y = (data.draw(hnp.arrays(*pair)) for pair in zip((left, right), both.input_shapes))
    a, b = make(x, data.draw(storages)), make(y, data.draw(storages))
    for operation in ARITHMETIC[:3] if result == "int64" else ARITHMETIC:
        assert_same(operation(a, b), operation(x.astype(result), y.astype(result)))


@pytest.mark.parametrize(
    ("expression", "float64", "float32", "int64"),
    [
        ("a - 2", "float64", "float64", "int64"),
        ("a * 0.1", "float64", "float64", "float64"),
        ("a / 2", "float64", "float64", "float64"),
        ("a + [1, 2, 3]", "float64", "float64", "float64"),
        ("a - np.float32([1, 2, 3])", "float64", "float32", "float64"),
        ("2 - a", "float64", "float32", "int64"),
        ("0.1 * a", "float64", "float32", "float64"),
        ("2 / a", "float64", "float32", "float64"),
        ("a ** 2", "float64", "float32", "float64"),
        ("a ** [2, 0, 1]", "float64", "float32", "float64"),
        ("2 ** a", "float64", "float32", "float64"),
        ("-a", "float64", "float32", "int64"),
    ],
)
def test_result_types(expression, float64, float32, int64):
    for dtype, result in zip(DTYPES, (float64, float32, int64)):
        expected = eval(expression, {"a": np.array([1, 4, -2], result), "np": np}).astype(result)
        assert_same(eval(expression, {"a": make([1, 4, -2], "sliced", dtype), "np": np}), expected)


def test_flat_pairing_ignores_shapes_and_surplus():
    x = np.arange(1, 7, dtype="f").reshape(2, 3)
    a = make(x)
    assert_same(a / a.reshape([3, 2]), x / x)
    assert_same(a.astype("f64") ** make([1] * 9), x.astype("d"))
    assert_same(a == [1, 0, 3, 0, 5, 0, 7], x % 2)
    for operation in [op.add, op.pow, op.lt]:
        with pytest.raises(InternalFailure, match="Storage length 3 doesn't match shape size 6"):
            operation(a, a[0])


def test_oddities_that_callers_rely_on():
    assert (make(1) + 1).shape == [1]
    assert (make([2**63 - 1]) + 1).tolist() == (-make([-(2**63)])).tolist() == [-(2**63)]
    assert (2**70 + make([0])).dtype == "float64"
    assert pow(make([3.0]), 2, 5).tolist() == [9]
    assert (make([1.0]) == "1", make([1.0]) != None) == (False, True)  # noqa: E711


@given(shapes, storages, st.data())
def test_comparisons_are_made_in_float64(shape, storage, data):
    x, y = data.draw(numpy_arrays(shape=shape)), data.draw(numpy_arrays(shape=shape))
    number = data.draw(st.floats() | st.integers(-5, 5))
    for relation in RELATIONS:
        a, wide = make(x, storage), x.astype("d")
        assert_same(relation(number, a), relation(number, wide).astype(x.dtype))
        if (x.dtype, y.dtype) != ("float32", "int64"):
            expected = relation(wide, y.astype("d")).astype(x.dtype)
            assert_same(relation(a, make(y, storage)), expected)


@pytest.mark.parametrize("kind", [list, np.array, lambda v: array.array("d", v), lambda v: [v]])
def test_integers_are_compared_with_untruncated_floats(kind):
    assert (make([1, 0]) < kind([1.5, math.nan])).tolist() == [1, 0]
    assert (make([1, 0]) == kind([1.5, math.nan])).tolist() == [0, 0]


@pytest.mark.parametrize(
    ("statement", "error", "message"),
    [
        ("f64 + [1, 2]", InternalFailure, "Shapes are not broadcast-compatible"),
        ("f64 + i64", TypeError, "expected float array; got integer array"),
        ("i64 / i64", TypeError, "expected float array; got integer array"),
        ("f32 ** i64", TypeError, "expected float array; got integer array"),
        ("f32 < i64", TypeError, "expected float array; got integer array"),
        ("i64 + np.arange(3)", TypeError, "expected float32 or float64 numpy array"),
        ("i64 < np.ones(3, 'f')", TypeError, "expected int64 or float64 numpy array"),
        ("f64 == []", ValueError, "Cannot create array from empty nested list"),
        ("f64 + 'x'", TypeError, "unsupported operand"),
        ("pow(f64, 2, 'x')", TypeError, "unsupported operand"),
        ("f64 @ [1, 2, 3]", TypeError, "unsupported operand"),
        ("[1, 2, 3] - f64", TypeError, "must be real number"),
        ("'x' ** f64", TypeError, "integer"),
        ("f32 @ f64", TypeError, "operation not supported for non-float64 arrays"),
        ("f64.dot([1, 2, 3])", TypeError, "argument 'other'"),
        ("hash(f64)", TypeError, "unhashable"),
        ("i64.abs()", TypeError, "abs not supported for integer arrays"),
        ("f32.clip(5, 1)", InternalFailure, "min > max, or either was NaN. min = 5.0, max = 1.0"),
    ],
)
def test_refusals(statement, error, message):
    operands = {name: Array.ones([3], name) for name in ("f64", "f32", "i64")}
    with pytest.raises(error, match=message):
        exec(statement, globals(), operands)


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize("dtype", FLOATS)
def test_elementwise_functions(dtype, storage):
    x = np.array([[-2, -0.0, 0.3], [1, np.inf, np.nan]], dtype)
    a = make(x, storage)
    for name in "sin cos tan exp sqrt log arcsin arccos arctan abs".split():
        result = getattr(a, name)().to_numpy()
        assert result.dtype == dtype
        assert_allclose(result, getattr(np, name)(x), rtol=4 * np.finfo(dtype).eps)
    assert_same(a.sign(), np.nan_to_num(np.sign(x)))
    assert_same(a.clip(max=0.5, min=-1), x.clip(-1, 0.5))


def test_float64_clip_takes_any_bounds():
    assert make([0.0, 3, 10]).clip(5, 1).tolist() == [5, 5, 1]
    assert make([0.0, 3]).clip(math.nan, 1).tolist() == [0, 1]
