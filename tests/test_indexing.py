"""Reading and writing the elements of an `Array` by key."""

import numpy as np
import pytest
from arrays import DTYPES, STORAGES, assert_same, make, numpy_arrays, storages
from hypothesis import given
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp
from numpy.testing import assert_equal

from tamsket import Array, InternalFailure

shapes_with_axes = hnp.array_shapes(min_dims=1, max_dims=3, min_side=0, max_side=5)


@given(numpy_arrays(shape=shapes_with_axes), storages, st.data())
def test_integers_and_slices_select_as_in_numpy(values, storage, data):
    a = make(values, storage)
    for _ in range(2):
        keys = hnp.basic_indices(values.shape, allow_ellipsis=False).filter(lambda key: key != ())
        key = data.draw(keys)
        a, values = a[key], values[key]
        if values.ndim == 0:
            assert type(a) is type(values.item())
            assert_equal(a, values.item())
            return
        assert_same(a, values)


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize("dtype", DTYPES)
def test_masks_index_arrays_get_take_and_membership(storage, dtype):
    values = np.arange(12, dtype=dtype).reshape(4, 3)
    a = make(values, storage)
    mask = np.array([True, False, False, True])
    for key in [mask, list(mask), tuple(mask.tolist()), mask.reshape(2, 2), mask.repeat(2)[::2]]:
        assert_same(a[key], values[mask])
    assert_same(a[make([[2, -1], [2, 0]], "sliced")], values[[2, -1, 2, 0]])
    assert_same(a[Array.zeros([0], "int")], values[:0])
    assert_same(a[True], values[1])
    assert_same(a[1 :: 2**62], values[1:2])
    assert_same(a.take([11, 0, 11]), values.take([11, 0, 11]))
    assert a.get([2, 1]) == 7
    assert 7 in a and 77 not in a


def test_assignment_converts_and_a_slice_is_a_snapshot():
    a = Array.zeros([2, 2], "f32")
    view = a[:, 1:]
    a[-1, 1] = 0.1
    assert a.tolist() == [[0, 0], [0, np.float32(0.1)]]
    assert view.tolist() == [[0], [0]]
    assert 0.1 in a

    scalar = Array.zeros([], "int")
    scalar[()] = 2**63 - 1
    assert scalar.item() == 2**63 - 1


@pytest.mark.parametrize(
    ("statement", "error", "message"),
    [
        ("v[-4]", ValueError, "index -4 is out of bounds for axis 0 with size 3"),
        ("m[0, 3]", ValueError, "index 3 is out of bounds for axis 1 with size 3"),
        ("v[make([0, 3])]", ValueError, "index 3 is out of bounds for axis 0 with size 3"),
        ("v[0, 0]", ValueError, "array is 1-dimensional, but 2 were indexed"),
        ("make(1.0)[0]", ValueError, "array is 0-dimensional, but 1 were indexed"),
        ("m[0, 1.5]", ValueError, "unsupported index type for axis 1"),
        ("v[[0, 1]]", ValueError, "unsupported index type for axis 0"),
        ("v[::0]", ValueError, "slice step cannot be zero"),
        ("v[v]", ValueError, "index arrays must be integer type"),
        ("v[[True]]", ValueError, "Boolean mask length 1 doesn't match first dimension 3"),
        ("make(1.0)[()]", ValueError, "Cannot apply boolean mask to scalar"),
        ("v[np.ones((3, 3), bool)[:, :1]]", TypeError, "The given array is not contiguous"),
        ("v.get([0, 0])", ValueError, "Index out of bounds"),
        ("v.take([3])", InternalFailure, "index out of range"),
        ("v[0, 0] = 1", ValueError, "cannot set item: expected 1 indices, got 2"),
        ("v[:] = 1", ValueError, "indices must be integers or tuples of integers"),
        ("m[0] = 1", ValueError, "single index assignment only supported for 1D arrays"),
        ("v[3] = 1", ValueError, "index 3 is out of bounds for axis 0 with size 3"),
        ("make([1])[0] = 2.5", TypeError, "integer"),
        ("v[:][0] = 1", InternalFailure, "setitem requires owned array"),
        ("make([1.0], 'numpy')[0,] = 1", ValueError, "^index out of bounds$"),
        ("del v[0]", NotImplementedError, "can't delete item"),
    ],
)
def test_refusals(statement, error, message):
    with pytest.raises(error, match=message):
        exec(statement, globals(), {"v": Array.zeros([3]), "m": Array.zeros([2, 3])})
