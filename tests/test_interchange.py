"""What stands for an array, and memory shared with NumPy and through buffers."""

import array
import ctypes
import sys

import numpy as np
import pytest
from arrays import DTYPES, assert_same, make

from tamsket import Array, ndutils

MATRIX = np.arange(6.0).reshape(2, 3)


class Table:
    def to_numpy(self, dtype):
        return MATRIX.astype(dtype)


class Row(list):
    pass


def unaligned(values):
    memory = np.zeros(values.nbytes + 1, np.uint8)[1:].view(values.dtype).reshape(values.shape)
    memory[...] = values
    return memory


@pytest.mark.parametrize(
    ("data", "dtype", "expected"),
    [
        (5, None, np.array([5])),
        (5, "f32", np.float32(5)),
        (5.7, None, np.float64(5.7)),
        (-5.7, "int", np.array([-5])),
        (2**70, None, np.float64(2**70)),
        (range(3), None, MATRIX[0]),
        ([(0, 1, 2), make([3, 4, 5])], None, MATRIX),
        ([[], []], None, np.zeros((2, 0))),
        (Table(), None, MATRIX),
        (Row([0, True, 2]), None, MATRIX[0]),
        (Row([2**53 + 1]), "int", np.array([2**53 + 1])),
        (b"\0\1\2", None, MATRIX[0]),
        (array.array("f", [0, 1, 2]), None, MATRIX[0]),
        ((ctypes.c_double * 3)(0, 1, 2), None, MATRIX[0]),
        (np.float64(2), None, np.float64(2)),
        (MATRIX[::-1, ::2], None, MATRIX[::-1, ::2]),
        (MATRIX.astype("f").T, None, MATRIX.T.astype("f")),
        (MATRIX.astype("f")[:, ::2], "f64", MATRIX[:, ::2]),
        (MATRIX.astype("q"), "int", MATRIX.astype("int64")),
        (memoryview(MATRIX.T), "int", MATRIX.T.astype("int64")),
        (memoryview(MATRIX), "f32", MATRIX.astype("f")),
    ],
)
def test_array_likes(data, dtype, expected):
    assert_same(Array.asarray(data, dtype=dtype), expected)


@pytest.mark.parametrize(
    ("data", "dtype", "error", "message"),
    [
        ("12", None, ValueError, "^Expected Array, NumPy array, list, or scalar$"),
        ([[[1]]], None, ValueError, "Expected Array"),
        ([[1], 2], None, ValueError, "Expected Array"),
        ([], None, ValueError, "Cannot create array from empty nested list"),
        ([[1, 2], [3]], None, ValueError, "Nested lists must have consistent dimensions"),
        (np.arange(3), None, TypeError, "expected float32 or float64 numpy array"),
        (MATRIX.astype(">d"), None, TypeError, "expected float32 or float64 numpy array"),
        (MATRIX[:, 0], "f32", TypeError, "The given array is not contiguous"),
        (Row([[1]]), None, TypeError, "buffer contents are not compatible with f64"),
        (Row([[1]]), "f32", TypeError, "buffer not compatible with f32 or f64"),
        (Row([[1]]), "int", TypeError, "buffer contents are not compatible with i64 or f64"),
    ],
)
def test_refused_array_likes(data, dtype, error, message):
    with pytest.raises(error, match=message):
        Array.asarray(data, dtype=dtype)


@pytest.mark.parametrize(
    ("dtype", "message"),
    [
        ("int32", "expected int64 numpy array"),
        ("uint64", "expected int64 numpy array"),
        ("float16", "expected float64 numpy array"),
        (">f4", "expected float32 numpy array"),
        ("bool", "unsupported numpy dtype kind: 'b'"),
    ],
)
def test_from_numpy_converts_nothing(dtype, message):
    with pytest.raises(TypeError, match=message):
        ndutils.from_numpy(np.zeros(2, dtype))


@pytest.mark.parametrize(
    ("source", "convert", "shared"),
    [
        (MATRIX.copy(), Array.asarray, True),
        (MATRIX.copy(), lambda x: Array.asarray(memoryview(x)), True),
        (MATRIX.astype("f"), ndutils.from_numpy, True),
        (MATRIX.astype("f"), Array.asarray, False),
        (MATRIX.copy(), lambda x: Array.asarray(x, [6]), False),
        (MATRIX.copy(), lambda x: Array.asarray(ndutils.from_numpy(x)), False),
        (MATRIX.copy(), lambda x: ndutils.from_numpy(x).to_numpy(), False),
        (MATRIX.copy("F"), ndutils.from_numpy, False),
        (unaligned(MATRIX), ndutils.from_numpy, False),
        (unaligned(MATRIX), lambda x: Array.asarray(memoryview(x)), False),
    ],
)
def test_what_is_shared_and_that_it_is_let_go(source, convert, shared):
    references = sys.getrefcount(source)
    converted = convert(source)
    source += 1
    assert converted.ravel().tolist() == (MATRIX.ravel() + shared).tolist()
    del converted
    assert sys.getrefcount(source) == references


def test_a_long_chain_of_views_is_released_without_recursion():
    a = Array.ones([1])
    for _ in range(200_000):
        a = Array.asarray(np.asarray(a))
    assert a.item() == 1
    del a


@pytest.mark.parametrize(("dtype", "code"), list(zip(DTYPES, "dfq")))
def test_buffer_export(dtype, code):
    a = make(MATRIX, dtype=dtype)
    view = memoryview(a)
    assert (view.format, view.shape, view.readonly) == (code, (2, 3), False)
    view[1, 2] = 9
    assert a[1, 2] == 9
    sliced = memoryview(a[:, ::2])
    assert (sliced.strides, sliced.readonly) == ((3 * view.itemsize, 2 * view.itemsize), True)
    assert sliced.tolist() == [[0, 2], [3, 9]]
    assert a.__array__("float16").dtype == np.float16


def test_more_axes_than_a_buffer_may_have_are_not_exported():
    assert memoryview(Array.zeros([1] * 64)).ndim == 64
    with pytest.raises(BufferError, match="too many dimensions"):
        bytes(Array.zeros([4] + [1] * 1_000_000)[::2])


WRITABLE, ND, STRIDES, C_ORDER, F_ORDER, ANY_ORDER = 0x1, 0x8, 0x18, 0x38, 0x58, 0x98


@pytest.mark.parametrize(
    ("a", "granted"),
    [
        (make(MATRIX), {WRITABLE, ND, STRIDES, C_ORDER, ANY_ORDER}),
        (make(MATRIX[0], "numpy"), {ND, STRIDES, C_ORDER, F_ORDER, ANY_ORDER}),
        (make(MATRIX)[:], {STRIDES, C_ORDER, ANY_ORDER}),
        (make(MATRIX)[:, 1:], {STRIDES}),
    ],
)
def test_buffer_requests_that_the_layout_does_not_meet_are_refused(a, granted):
    view = (ctypes.c_void_p * 16)()
    for flags in (WRITABLE, ND, STRIDES, C_ORDER, F_ORDER, ANY_ORDER):
        if flags in granted:
            ctypes.pythonapi.PyObject_GetBuffer(ctypes.py_object(a), view, flags)
            ctypes.pythonapi.PyBuffer_Release(view)
        else:
            with pytest.raises(BufferError):
                ctypes.pythonapi.PyObject_GetBuffer(ctypes.py_object(a), view, flags)
