"""Points to index, and the distances between them as NumPy and SciPy see them."""

import numpy as np
from scipy.spatial.distance import cdist

from tamsket._core.spatial import AggTree, BallTree, BruteForce, KDTree, RPTree, VPTree

SEARCHABLE = [KDTree, BallTree, VPTree, RPTree, BruteForce]
APPROXIMATE = [KDTree, BallTree, RPTree]
WITH_DENSITY = [KDTree, BallTree, VPTree, BruteForce]
INDEXES = [*SEARCHABLE, AggTree]
METRICS = ["euclidean", "manhattan", "chebyshev", "cosine"]
KERNELS = ["gaussian", "epanechnikov", "uniform", "triangular"]
CLOUDS = ["uniform", "clustered", "duplicated"]


def cloud(rng, kind, n, dim, dtype="float64"):
    if kind == "uniform":
        points = rng.uniform(-1, 1, (n, dim))
    elif kind == "clustered":
        points = rng.normal(size=(5, dim))[rng.integers(5, size=n)]
        points += rng.normal(scale=0.05, size=(n, dim))
    else:
        points = rng.integers(-2, 3, (n // 8 + 1, dim))[rng.integers(n // 8 + 1, size=n)]
    return points.astype(dtype)


def build(cls, points, leaf_size=20, **options):
    """The brute-force index has no leaves to size."""
    return cls(points, **options) if cls is BruteForce else cls(points, leaf_size, **options)


def unit_rows(points):
    lengths = np.linalg.norm(points, axis=1, keepdims=True)
    return points / np.where(lengths == 0, 1, lengths)


def distances(cls, metric, queries, points):
    """What the nearest-neighbour search of `cls` reports, for each query and point."""
    if metric != "cosine":
        return cdist(queries, points, metric.replace("manhattan", "cityblock"))
    chords = cdist(queries, unit_rows(points))
    return chords if cls is VPTree else chords**2 / 2


def weights(kernel, u):
    if kernel == "gaussian":
        return np.exp(-0.5 * u * u)
    inside = {"epanechnikov": 0.75 * (1 - u * u), "uniform": 0.5, "triangular": 1 - u}
    return np.where(u < 1, inside[kernel], 0)


def pairs(result):
    """The (row, distance) pairs of each query."""
    return [list(zip(one.indices.tolist(), one.distances.tolist())) for one in result.split()]
