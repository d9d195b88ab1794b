"""Products, factorisations and least squares. The last two always work in float64."""

from tamsket._core import Array, _ArrayLike

__all__ = [
    "matmul",
    "dot",
    "transpose",
    "cholesky",
    "qr",
    "eig",
    "eig_with_params",
    "eigvals",
    "diagonal",
    "outer",
    "lstsq",
    "weighted_lstsq",
]

def matmul(a: _ArrayLike, b: _ArrayLike) -> Array:
    """The product of vectors and matrices: float32 if both are, and else float64."""

def dot(a: _ArrayLike, b: _ArrayLike) -> Array:
    """The same as `matmul`: two vectors give the shape [1]."""

def transpose(a: _ArrayLike) -> Array:
    """A transposed copy of a matrix."""

def cholesky(a: _ArrayLike) -> Array:
    """The lower-triangular factor of a positive definite matrix."""

def qr(a: _ArrayLike) -> tuple[Array, Array]:
    """The full factors (Q, R) of an m x n matrix: Q is m x m."""

def eig(a: _ArrayLike) -> tuple[Array, Array]:
    """(values, vectors), by descending magnitude. The vectors suit a symmetric matrix only."""

def eig_with_params(a: _ArrayLike, max_iter: int = 1000, tol: float = 1e-10) -> tuple[Array, Array]:
    """`eig` with its stopping rule. Below 1000 iterations, convergence is not checked."""

def eigvals(a: _ArrayLike) -> Array:
    """The values of `eig`."""

def diagonal(a: _ArrayLike, k: int | None = None) -> Array:
    """The k-th diagonal of a matrix: above the main one for k > 0."""

def outer(a: _ArrayLike, b: _ArrayLike) -> Array:
    """The matrix of every a[i] * b[j]: float32 if both are, and else float64."""

def lstsq(a: _ArrayLike, b: _ArrayLike) -> tuple[Array, Array]:
    """(x, b - a x) for the x that minimises the second. `a` must have full column rank."""

def weighted_lstsq(a: _ArrayLike, b: _ArrayLike, weights: _ArrayLike) -> tuple[Array, Array]:
    """`lstsq` with each row, and its residual, scaled by the square root of its weight."""
