"""Making `Array`s of every element type and storage kind, and holding them against NumPy."""

import numpy as np
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp
from numpy.testing import assert_array_equal

from tamsket import Array, ndutils

FLOATS = ["float64", "float32"]
DTYPES = [*FLOATS, "int64"]
STORAGES = ["owned", "numpy", "buffer", "sliced"]


def make(values, storage="owned", dtype=None):
    """An `Array` with the elements of `values`, kept in the given kind of storage."""
    values = np.array(values, dtype=dtype, order="C")
    name = values.dtype.name
    if storage == "numpy":
        return ndutils.from_numpy(values)
    if storage == "buffer":
        return Array.asarray(memoryview(values), dtype=name)
    if storage == "sliced" and values.ndim > 0:
        window = (slice(1, None, 2),) * values.ndim
        padded = np.full([2 * n + 1 for n in values.shape], 77, values.dtype)
        padded[window] = values
        return ndutils.from_numpy(padded)[window]
    return ndutils.from_numpy(values).astype(name)


def assert_same(array, expected):
    """Shape, element type and values all agree exactly."""
    assert_array_equal(array.to_numpy(), expected, strict=True)


storages = st.sampled_from(STORAGES)
shapes = hnp.array_shapes(min_dims=0, max_dims=3, min_side=0, max_side=4)


def numpy_arrays(dtypes=DTYPES, shape=shapes):
    return hnp.arrays(st.sampled_from(dtypes), shape)
