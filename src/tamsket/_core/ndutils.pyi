"""Making arrays, and moving them to and from NumPy."""

from collections.abc import Sequence
from typing import Any

from numpy.typing import NDArray

from tamsket._core import Array, _ArrayLike, _Dtype, _Shape

__all__ = [
    "outer",
    "from_numpy",
    "to_numpy",
    "zeros",
    "ones",
    "full",
    "asarray",
    "eye",
    "diag",
    "column_stack",
    "linspace",
]

def outer(a: _ArrayLike, b: _ArrayLike) -> Array:
    """The matrix of every a[i] * b[j], always in float64."""

def from_numpy(arr: NDArray[Any]) -> Array:
    """A float64, float32 or int64 NumPy array as an `Array`, shared if it is C-contiguous."""

def to_numpy(arr: Array) -> NDArray[Any]:
    """A copy of `arr` as a NumPy array."""

def zeros(shape: _Shape, dtype: _Dtype | None = None) -> Array:
    """An array of zeros."""

def ones(shape: _Shape, dtype: _Dtype | None = None) -> Array:
    """An array of ones."""

def full(shape: _Shape, fill_value: float, dtype: _Dtype | None = None) -> Array:
    """An array whose every element is `fill_value`."""

def asarray(data: _ArrayLike, shape: _Shape | None = None, dtype: _Dtype | None = None) -> Array:
    """`data` as an `Array`. A C-contiguous float64 NumPy array is shared, not copied."""

def eye(n: int, m: int | None = None, k: int | None = None, dtype: _Dtype | None = None) -> Array:
    """An n x m matrix with ones on its k-th diagonal."""

def diag(v: _ArrayLike, k: int | None = None) -> Array:
    """The square matrix with the vector `v` on its k-th diagonal."""

def column_stack(arrays: Sequence[Array]) -> Array:
    """Float64 vectors and matrices of one height, side by side."""

def linspace(start: _ArrayLike, stop: _ArrayLike, num: int) -> Array:
    """`num` evenly spaced values from `start` to `stop`, both included, along a new first axis."""
