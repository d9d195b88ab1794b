"""Spatial indexes over the rows of a matrix, and a reducer of their width.

A query is one point, or a matrix with a point in each row. Float32 points give a float32 index.
A metric is "euclidean", "manhattan", "chebyshev" or "cosine", and a kernel "gaussian",
"epanechnikov", "uniform" or "triangular".
"""

from typing import Any, Generic, Literal, Self, TypeVar, final, type_check_only

from tamsket._core import Array, _ArrayLike

__all__ = [
    "SpatialResult",
    "_reconstruct",
    "ProjectionReducer",
    "BallTree",
    "KDTree",
    "VPTree",
    "AggTree",
    "BruteForce",
    "RPTree",
]

_Class = TypeVar("_Class")

# The classes below derive from `object` alone. These only name the methods that they share.

@type_check_only
class _Saved(Generic[_Class]):
    @staticmethod
    def load(path: str) -> _Class:
        """Reads what `save` of this class wrote. A damaged file is a `ValueError`."""
    def save(self, path: str) -> None:
        """Writes to a file, which is replaced whole or not at all."""
    def __getstate__(self) -> bytes: ...
    def __setstate__(self, state: bytes) -> None: ...
    def __reduce__(self) -> tuple[Any, ...]: ...

@type_check_only
class _Index(_Saved[_Class]):
    @property
    def dtype(self) -> Literal["float64", "float32", "uninitialized"]:
        """The precision of the points and of the searches."""

@type_check_only
class _Searchable(_Index[_Class]):
    def query_knn(self, query: _ArrayLike, k: int) -> SpatialResult:
        """The k nearest points, nearest first."""
    def query_radius(self, query: _ArrayLike, radius: float) -> SpatialResult:
        """Every point within `radius`, inclusive, unsorted."""
    def data(self, indices: _ArrayLike | None = None) -> Array:
        """A float64 copy of the points, or of the rows `indices`, in the caller's numbering."""

@type_check_only
class _Approximate(_Searchable[_Class]):
    def query_ann(
        self,
        query: _ArrayLike,
        k: int,
        n_candidates: int | None = None,
        n_probes: int | None = None,
    ) -> SpatialResult:
        """About the k nearest points: by a best-first search, or by `n_probes` random descents."""

@type_check_only
class _Dense(_Searchable[_Class]):
    def kernel_density(
        self,
        queries: _ArrayLike | None = None,
        bandwidth: float | None = None,
        kernel: str | None = None,
        normalize: bool | None = None,
    ) -> Any:
        """The sum of the kernel over the points: a float for one query, and else an `Array`.

        By default: at the index's own points, bandwidth 1, Gaussian, not normalised. It is never
        divided by the number of points.
        """

@final
class KDTree(_Approximate[KDTree], _Dense[KDTree]):
    """Splits along the axes. The first choice in few dimensions."""

    def __new__(
        cls,
        array: _ArrayLike,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        copy: bool = True,
    ) -> Self:
        """With `copy` false, C-contiguous float64 points are shared with the caller."""
    @staticmethod
    def from_array(
        array: Array,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        preserve_array: bool = True,
    ) -> KDTree:
        """With `preserve_array` false, `array` is consumed."""

@final
class BallTree(_Approximate[BallTree], _Dense[BallTree]):
    """Nests the points in balls."""

    def __new__(
        cls,
        array: _ArrayLike,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        copy: bool = True,
    ) -> Self:
        """With `copy` false, C-contiguous float64 points are shared with the caller."""
    @staticmethod
    def from_array(
        array: Array,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        preserve_array: bool = True,
    ) -> BallTree:
        """With `preserve_array` false, `array` is consumed."""

@final
class VPTree(_Dense[VPTree]):
    """Splits by the distance from a vantage point."""

    def __new__(
        cls,
        array: _ArrayLike,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        selection: str | None = "variance",
        copy: bool = True,
    ) -> Self:
        """`selection` of the vantage points is "variance", "random" or "first"."""
    @staticmethod
    def from_array(
        array: Array,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        selection: str | None = "variance",
        preserve_array: bool = True,
    ) -> VPTree:
        """With `preserve_array` false, `array` is consumed."""

@final
class RPTree(_Approximate[RPTree]):
    """Splits along random directions."""

    def __new__(
        cls,
        array: _ArrayLike,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        projection: str | None = "gaussian",
        seed: int = 0,
        copy: bool = True,
    ) -> Self:
        """`projection` is "gaussian" or "sparse"."""
    @staticmethod
    def from_array(
        array: Array,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        projection: str | None = "gaussian",
        seed: int = 0,
        preserve_array: bool = True,
    ) -> RPTree:
        """With `preserve_array` false, `array` is consumed."""

@final
class AggTree(_Index[AggTree]):
    """Approximate densities for one kernel and bandwidth: tight clusters are kept as moments."""

    def __new__(
        cls,
        array: _ArrayLike,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        kernel: str | None = "gaussian",
        bandwidth: float | None = 1.0,
        atol: float | None = 0.01,
        copy: bool = True,
    ) -> Self:
        """`atol` limits the estimated error of each cluster, not that of their sum."""
    @staticmethod
    def from_array(
        array: Array,
        leaf_size: int | None = 20,
        metric: str | None = "euclidean",
        kernel: str | None = "gaussian",
        bandwidth: float | None = 1.0,
        atol: float | None = 0.01,
        preserve_array: bool = True,
    ) -> AggTree:
        """With `preserve_array` false, `array` is consumed."""
    def kernel_density(
        self, queries: _ArrayLike | None = None, normalize: bool | None = True
    ) -> Any:
        """A float for one query, and else an `Array`. By default, at each point of the input."""

@final
class BruteForce(_Dense[BruteForce]):
    """Measures every point. The first choice in many dimensions."""

    def __new__(cls, array: _ArrayLike, metric: str | None = "euclidean") -> Self:
        """C-contiguous float64 points are shared with the caller."""
    @staticmethod
    def from_array(array: Array, metric: str | None = "euclidean") -> BruteForce:
        """Never consumes `array`."""

@final
class SpatialResult:
    """The neighbours of one query or of a batch.

    Each statistic is of the distances of each query: a float for one query, and else an `Array`.
    """

    @property
    def indices(self) -> Array:
        """Row numbers: a row for each query of a nearest-neighbour batch, and else flat."""
    @property
    def distances(self) -> Array:
        """The distance that goes with each of `indices`."""
    @property
    def counts(self) -> Array | None:
        """For a batch of radius queries, how many of `indices` belong to each."""
    def count(self) -> Any:
        """The number of neighbours."""
    def split(self) -> list[SpatialResult]:
        """One result for each query."""
    def is_empty(self) -> bool:
        """Whether no query found anything."""
    def min(self) -> Any:
        """The least distance."""
    def max(self) -> Any:
        """The greatest distance."""
    def radius(self) -> Any:
        """The same as `max`."""
    def mean(self) -> Any:
        """The mean distance."""
    def median(self) -> Any:
        """The median distance."""
    def var(self) -> Any:
        """The population variance of the distances."""
    def std(self) -> Any:
        """The square root of `var`."""
    def quantile(self, q: float) -> Any:
        """The quantile of the distances at the level `q` in [0, 1]."""
    def centroid(self, data: Array) -> Array:
        """The mean of the neighbours' rows in the float64 matrix `data`."""

@final
class ProjectionReducer(_Saved[ProjectionReducer]):
    """Multiplies rows by a random matrix, which narrows them and roughly keeps their distances."""

    def __new__(
        cls,
        input_dim: int,
        output_dim: int,
        projection_type: str = "gaussian",
        density: float = 0.1,
        seed: int | None = None,
    ) -> Self:
        """Only the "gaussian" type is supported."""
    @staticmethod
    def fit_transform(
        data: _ArrayLike,
        output_dim: int,
        projection_type: str = "gaussian",
        density: float = 0.1,
        seed: int | None = None,
    ) -> tuple[ProjectionReducer, Array]:
        """A reducer for rows as wide as those of `data`, and `data` reduced."""
    def transform(self, data: _ArrayLike) -> Array:
        """One row, or each row of a matrix, reduced."""
    @property
    def input_dim(self) -> int:
        """The width of the rows that it takes."""
    @property
    def output_dim(self) -> int:
        """The width of the rows that it gives."""

def _reconstruct(cls: type[_Class]) -> _Class:
    """An uninitialized object, which `pickle` then fills."""
