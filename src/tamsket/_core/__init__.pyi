"""The extension module. Import its names from `tamsket`."""

from collections.abc import Sequence
from typing import (
    Any,
    ClassVar,
    Literal,
    Protocol,
    Self,
    SupportsFloat,
    SupportsIndex,
    TypeAlias,
    final,
    overload,
    type_check_only,
)

import numpy as np
from numpy.typing import DTypeLike, NDArray
from typing_extensions import Buffer

from tamsket._core.spatial import BallTree as BallTree
from tamsket._core.spatial import KDTree as KDTree

@type_check_only
class _HasToNumpy(Protocol):
    def to_numpy(self, dtype: Any, /) -> Any: ...

_Arrays: TypeAlias = (
    Array
    | NDArray[Any]
    | _HasToNumpy
    | Buffer
    | Sequence[float]
    | Sequence[Sequence[float] | NDArray[Any] | Array]
)
_ArrayLike: TypeAlias = _Arrays | float
_Shape: TypeAlias = Sequence[SupportsIndex]
_Dtype: TypeAlias = Literal["float", "float64", "f64", "float32", "f32", "int", "int64", "i64"]
_Slices: TypeAlias = slice | Array | Sequence[bool] | NDArray[np.bool_]

@final
class Array:
    """An N-dimensional array of float64, float32 or int64."""

    def __new__(
        cls, shape: _Shape, data: Sequence[float] | NDArray[Any], dtype: _Dtype | None = None
    ) -> Self:
        """An array of `shape` from a flat sequence of its elements in row-major order."""
    @staticmethod
    def zeros(shape: _Shape, dtype: _Dtype | None = None) -> Array:
        """An array of zeros."""
    @staticmethod
    def ones(shape: _Shape, dtype: _Dtype | None = None) -> Array:
        """An array of ones."""
    @staticmethod
    def full(shape: _Shape, fill_value: float, dtype: _Dtype | None = None) -> Array:
        """An array whose every element is `fill_value`."""
    @staticmethod
    def asarray(
        data: _ArrayLike, shape: _Shape | None = None, dtype: _Dtype | None = None
    ) -> Array:
        """`data` as an `Array`. A C-contiguous float64 NumPy array is shared, not copied."""
    @staticmethod
    def eye(
        n: int, m: int | None = None, k: int | None = None, dtype: _Dtype | None = None
    ) -> Array:
        """An n x m matrix with ones on its k-th diagonal."""
    @staticmethod
    def diag(v: _ArrayLike, k: int | None = None) -> Array:
        """The square matrix with the vector `v` on its k-th diagonal."""
    @property
    def shape(self) -> list[int]:
        """The size of each axis."""
    @property
    def ndim(self) -> int:
        """The number of axes."""
    @property
    def dtype(self) -> Literal["float64", "float32", "int64"]:
        """The name of the element type."""
    @property
    def alive(self) -> bool:
        """False once an index has taken the contents."""
    def diagonal(self, k: int | None = None) -> Array:
        """The k-th diagonal of a matrix: above the main one for k > 0."""
    def get(self, indices: _Shape) -> float:
        """The element at one non-negative position on each axis."""
    def tolist(self) -> Any:
        """The elements as nested lists; for no axes, the one element."""
    def sin(self) -> Array:
        """The sine of each element."""
    def cos(self) -> Array:
        """The cosine of each element."""
    def exp(self) -> Array:
        """The exponential of each element."""
    def sqrt(self) -> Array:
        """The square root of each element."""
    def clip(self, min: float, max: float) -> Array:
        """Each element, limited to the range from `min` to `max`."""
    def tan(self) -> Array:
        """The tangent of each element."""
    def arcsin(self) -> Array:
        """The inverse sine of each element."""
    def arccos(self) -> Array:
        """The inverse cosine of each element."""
    def arctan(self) -> Array:
        """The inverse tangent of each element."""
    def log(self) -> Array:
        """The natural logarithm of each element."""
    def abs(self) -> Array:
        """The absolute value of each element."""
    def sign(self) -> Array:
        """1, -1 or 0 for each element; 0 for NaN."""
    def sum(self) -> float:
        """The sum of all the elements."""
    def mean(self) -> float:
        """The mean of all the elements."""
    def mode(self) -> float:
        """The most frequent element; among equally frequent ones, the first."""
    def var(self) -> float:
        """The population variance (the divisor is n)."""
    def std(self) -> float:
        """The square root of the population variance."""
    def median(self) -> float:
        """The median, with NaN sorted last."""
    def max(self) -> float:
        """The largest element, passing over NaN."""
    def min(self) -> float:
        """The smallest element, passing over NaN."""
    @overload
    def quantile(self, q: float) -> float:
        """The quantile at the level `q` in [0, 1], interpolated linearly."""
    @overload
    def quantile(self, q: _Arrays) -> Array:
        """A vector with the quantile at each level in `q`."""
    def any(self) -> bool:
        """Whether some element is not zero."""
    def all(self) -> bool:
        """Whether no element is zero."""
    def matmul(self, other: Array) -> Array:
        """The product with a vector or matrix of the same float type."""
    def dot(self, other: Array) -> Array:
        """The same as `matmul`: two vectors give the shape [1]."""
    def transpose(self) -> Array:
        """A transposed copy of a matrix."""
    def t(self) -> Array:
        """The same as `transpose`."""
    def ravel(self) -> Array:
        """A copy of the elements as a vector."""
    def take(self, indices: _Shape) -> Array:
        """A vector of the elements at these positions of the row-major order."""
    def reshape(self, shape: _Shape) -> Array:
        """A copy of the elements under another shape. No size may be -1."""
    def item(self) -> float:
        """The only element."""
    def to_numpy(self) -> NDArray[Any]:
        """A copy as a NumPy array. `numpy.asarray` shares the memory instead."""
    def astype(self, dtype: _Dtype) -> Array:
        """A copy with another element type."""
    def __array__(self, dtype: DTypeLike | None = None) -> NDArray[Any]: ...
    def __buffer__(self, flags: int, /) -> memoryview: ...
    def __release_buffer__(self, view: memoryview, /) -> None: ...
    def __len__(self) -> int:
        """The number of elements, not the length of the first axis."""
    def __iter__(self) -> PyArrayIter | PyIntArrayIter:
        """Yields every element in row-major order."""
    def __contains__(self, value: float, /) -> bool: ...
    @overload
    def __getitem__(self, key: SupportsIndex | tuple[SupportsIndex | slice, ...], /) -> Any: ...
    @overload
    def __getitem__(self, key: _Slices, /) -> Array: ...
    def __setitem__(
        self, key: SupportsIndex | tuple[SupportsIndex, ...], value: float, /
    ) -> None: ...
    def __neg__(self) -> Array: ...
    def __add__(self, other: _ArrayLike, /) -> Array: ...
    def __sub__(self, other: _ArrayLike, /) -> Array: ...
    def __mul__(self, other: _ArrayLike, /) -> Array: ...
    def __truediv__(self, other: _ArrayLike, /) -> Array: ...
    def __pow__(self, other: _ArrayLike, modulo: int | None = None, /) -> Array: ...
    def __matmul__(self, other: Array, /) -> Array: ...
    def __radd__(self, other: float, /) -> Array: ...
    def __rsub__(self, other: float, /) -> Array: ...
    def __rmul__(self, other: float, /) -> Array: ...
    def __rtruediv__(self, other: float, /) -> Array: ...
    def __rpow__(self, other: float, modulo: int | None = None, /) -> Array: ...
    def __lt__(self, other: _ArrayLike, /) -> Array: ...
    def __le__(self, other: _ArrayLike, /) -> Array: ...
    def __gt__(self, other: _ArrayLike, /) -> Array: ...
    def __ge__(self, other: _ArrayLike, /) -> Array: ...
    def __eq__(self, other: _ArrayLike, /) -> Array: ...  # type: ignore[override]
    def __ne__(self, other: _ArrayLike, /) -> Array: ...  # type: ignore[override]
    __hash__: ClassVar[None]  # type: ignore[assignment]

@final
class PyArrayIter:
    """An iterator over a snapshot of a float array."""

    def __iter__(self) -> Self: ...
    def __next__(self) -> float: ...

@final
class PyIntArrayIter:
    """An iterator over a snapshot of an int64 array."""

    def __iter__(self) -> Self: ...
    def __next__(self) -> int: ...

@final
class Generator:
    """A xoshiro256** random generator. Every method returns a float64 `Array`."""

    def __new__(cls) -> Self:
        """A generator seeded from the clock."""
    @staticmethod
    def from_seed(seed: int) -> Generator:
        """A generator whose draws are fixed by `seed`, from 0 to 2**64 - 1."""
    def uniform(self, low: float, high: float, shape: _Shape) -> Array:
        """Uniform values from `low` up to, but not including, `high`."""
    def standard_normal(self, shape: _Shape) -> Array:
        """Normal values with mean 0 and standard deviation 1."""
    def normal(self, mu: float, sigma: float, shape: _Shape) -> Array:
        """Normal values with mean `mu` and standard deviation `sigma`."""
    def randint(self, low: int, high: int, shape: _Shape) -> Array:
        """Whole numbers from `low` up to, but not including, `high`."""
    def gamma(self, shape_param: float, scale: float, shape: _Shape) -> Array:
        """Gamma-distributed values."""
    def beta(self, alpha: float, beta_param: float, shape: _Shape) -> Array:
        """Beta-distributed values."""
    def lognormal(self, mu: float, sigma: float, shape: _Shape) -> Array:
        """The exponentials of normal values with mean `mu` and standard deviation `sigma`."""

@final
class TaskType:
    """What a tree predicts."""

    @staticmethod
    def classification() -> TaskType:
        """A class index."""
    @staticmethod
    def regression() -> TaskType:
        """A mean value."""
    @staticmethod
    def anomaly_detection() -> TaskType:
        """How quickly random splits isolate a row."""

@final
class SplitCriterion:
    """How a node chooses its threshold."""

    @staticmethod
    def gini() -> SplitCriterion:
        """By the least Gini impurity."""
    @staticmethod
    def entropy() -> SplitCriterion:
        """By the least entropy."""
    @staticmethod
    def mse() -> SplitCriterion:
        """By the least variance."""
    @staticmethod
    def random() -> SplitCriterion:
        """At random."""

@final
class SplitGeometry:
    """What a node compares with its threshold."""

    @staticmethod
    def axis() -> SplitGeometry:
        """One feature."""
    @staticmethod
    def random_projection() -> SplitGeometry:
        """The row's projection on a random direction."""

@final
class TreeConfig:
    """How to grow one tree. No value is validated."""

    max_depth: int | None
    min_samples_split: int
    min_samples_leaf: int
    max_features: int | None
    seed: int
    split_geometry: SplitGeometry
    def __new__(
        cls,
        task_type: TaskType,
        n_classes: int = 2,
        max_depth: int | None = None,
        min_samples_split: int = 2,
        min_samples_leaf: int = 1,
        max_features: int | None = None,
        criterion: SplitCriterion | None = None,
        seed: int = 0,
        split_geometry: SplitGeometry | None = None,
        projection_type: str | None = None,
        projection_density: SupportsFloat | None = None,
    ) -> Self:
        """The criterion defaults by task. Directions are Gaussian unless the type is "sparse"."""
    @staticmethod
    def classification(n_classes: int) -> TreeConfig:
        """A Gini tree for the labels 0 to `n_classes` - 1."""
    @staticmethod
    def regression() -> TreeConfig:
        """A variance-reducing tree."""
    @staticmethod
    def isolation(max_samples: int) -> TreeConfig:
        """An isolation tree, as deep as a balanced tree over `max_samples` rows."""

@final
class Tree:
    """A fitted decision tree. Data is read as a flat run of rows, whatever its shape."""

    @staticmethod
    def fit(
        config: TreeConfig, data: _ArrayLike, labels: _ArrayLike, n_samples: int, n_features: int
    ) -> Tree:
        """Grows a tree on `n_samples` rows of `n_features` values."""
    def predict(self, data: _ArrayLike, n_samples: int) -> NDArray[np.float64]:
        """The value of the leaf that each row reaches."""
    def predict_path_lengths(self, data: _ArrayLike, n_samples: int) -> NDArray[np.float64]:
        """The depth of each row's leaf, plus the expected depth of the rows left in it."""
    def predict_anomaly_scores(self, data: _ArrayLike, n_samples: int) -> NDArray[np.float64]:
        """A score up to 1 for each row; the higher, the more anomalous."""
    @property
    def n_nodes(self) -> int:
        """The number of nodes, leaves included."""
    @property
    def n_features(self) -> int:
        """The width of a row."""
    @property
    def max_depth_reached(self) -> int:
        """The depth of the deepest leaf."""
    @property
    def n_training_samples(self) -> int:
        """The number of rows that it was grown on."""

@final
class EnsembleConfig:
    """How many trees to grow, on which rows and from which seeds. No value is validated."""

    n_trees: int
    bootstrap: bool
    max_samples: int | None
    seed: int
    def __new__(
        cls,
        n_trees: int,
        tree_config: TreeConfig,
        bootstrap: bool = True,
        max_samples: int | None = None,
        seed: int = 42,
    ) -> Self:
        """Takes a copy of `tree_config`. Tree t is grown from `seed` + t."""
    @staticmethod
    def random_forest_classifier(n_trees: int, n_classes: int) -> EnsembleConfig:
        """A random forest for the labels 0 to `n_classes` - 1."""
    @staticmethod
    def random_forest_regressor(n_trees: int) -> EnsembleConfig:
        """A random forest for real targets."""
    @staticmethod
    def isolation_forest(n_trees: int, max_samples: int) -> EnsembleConfig:
        """An isolation forest whose trees each see `max_samples` rows."""

@final
class Ensemble:
    """A fitted forest. Data is read as a flat run of rows, whatever its shape."""

    @staticmethod
    def fit(
        config: EnsembleConfig,
        data: _ArrayLike,
        labels: _ArrayLike,
        n_samples: int,
        n_features: int,
    ) -> Ensemble:
        """Grows the trees, on the worker pool, on `n_samples` rows of `n_features` values."""
    def predict(self, data: _ArrayLike, n_samples: int) -> NDArray[np.float64]:
        """For each row, the class with the most votes, the mean value or the anomaly score."""
    @property
    def n_trees(self) -> int:
        """The number of trees."""
    @property
    def n_training_samples(self) -> int:
        """The number of rows given to `fit`."""
