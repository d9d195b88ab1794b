"""Statistics over all the elements of an array, in float64."""

from typing import overload

from tamsket._core import Array, _ArrayLike, _Arrays

__all__ = [
    "sum",
    "mean",
    "var",
    "std",
    "median",
    "max",
    "min",
    "quantile",
    "any",
    "all",
    "pearson",
    "spearman",
]

def sum(a: _ArrayLike) -> float:
    """The sum."""

def mean(a: _ArrayLike) -> float:
    """The mean."""

def var(a: _ArrayLike) -> float:
    """The population variance (the divisor is n)."""

def std(a: _ArrayLike) -> float:
    """The square root of the population variance."""

def median(a: _ArrayLike) -> float:
    """The median, with NaN sorted last."""

def max(a: _ArrayLike) -> float:
    """The largest element, passing over NaN."""

def min(a: _ArrayLike) -> float:
    """The smallest element, passing over NaN."""

@overload
def quantile(a: Array, q: float) -> float:
    """The quantile of a float64 `Array` at the level `q` in [0, 1], interpolated linearly."""

@overload
def quantile(a: Array, q: _Arrays) -> Array:
    """A vector with the quantile at each level in `q`."""

def any(a: _ArrayLike) -> bool:
    """Whether some element is not zero."""

def all(a: _ArrayLike) -> bool:
    """Whether no element is zero."""

def pearson(a: _ArrayLike, b: _ArrayLike) -> float:
    """Pearson's correlation of two vectors; 0 if either is constant."""

def spearman(a: _ArrayLike, b: _ArrayLike) -> float:
    """Pearson's correlation of their ranks."""
