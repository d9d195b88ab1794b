"""Kernel density, summed by the searchable indexes and approximated by the aggregate tree."""

import math

import numpy as np
import pytest
from arrays import FLOATS, make
from indexes import CLOUDS, KERNELS, METRICS, WITH_DENSITY, cloud, distances, unit_rows, weights
from numpy.testing import assert_allclose
from reference_search import decode

from tamsket._core.spatial import AggTree, BruteForce, KDTree


def density(cls, array, queries, metric, kernel, bandwidth):
    """Unnormalised, and with nothing approximated."""
    if cls is AggTree:
        return cls.from_array(array, 20, metric, kernel, bandwidth, 0).kernel_density(
            queries, False
        )
    return cls.from_array(array, metric=metric).kernel_density(queries, bandwidth, kernel)


@pytest.mark.parametrize("cls", [*WITH_DENSITY, AggTree])
@pytest.mark.parametrize("metric", METRICS)
@pytest.mark.parametrize("dtype", FLOATS)
def test_densities_match_the_direct_sum(rng, cls, metric, dtype):
    close = {"rtol": 1e-4, "atol": 1e-4} if dtype == "float32" else {"rtol": 1e-12, "atol": 1e-8}
    for kind, dim, storage in zip(CLOUDS, [2, 5, 3], ["numpy", "owned", "numpy"]):
        points = cloud(rng, kind, 800, dim, dtype)
        own_points = unit_rows(points) if metric == "cosine" else points
        queries = own_points[:30] + rng.normal(scale=0.05, size=(30, dim)).astype(dtype)
        for kernel in KERNELS:
            found = density(cls, make(points, storage), queries, metric, kernel, 0.13)
            expected = weights(kernel, distances(cls, metric, queries, points) / 0.13).sum(axis=1)
            assert_allclose(found.to_numpy(), expected, **close)


@pytest.mark.parametrize(
    ("kernel", "at_zero", "volumes"),
    [
        ("gaussian", 1, [math.tau**0.5, math.tau, math.tau**1.5]),
        ("epanechnikov", 0.75, [4 / 3, math.pi / 2, math.pi * 8 / 15]),
        ("uniform", 0.5, [2, math.pi, math.pi * 4 / 3]),
        ("TRIANGULAR", 1, [1, math.pi / 3, math.pi / 3]),
    ],
)
def test_normalisation_and_its_defaults(kernel, at_zero, volumes):
    for dim, volume in enumerate(volumes, 1):
        points, normalised = np.zeros((5, dim)), pytest.approx(5 * at_zero / (volume * 2**dim))
        exact, aggregate = KDTree(points), AggTree(points, kernel=kernel, bandwidth=2)
        assert exact.kernel_density(points[0], 2, kernel, True) == normalised
        assert aggregate.kernel_density(points[0]) == normalised
        assert exact.kernel_density(points[0], 2, kernel) == 5 * at_zero
        assert aggregate.kernel_density(points[0], None) == 5 * at_zero


@pytest.mark.parametrize("cls", WITH_DENSITY)
def test_without_queries_the_densities_are_those_of_the_rows(rng, cls):
    points = rng.normal(size=(600, 2))
    for storage in ("owned", "numpy"):
        index = cls.from_array(make(points, storage))
        assert index.kernel_density().tolist() == index.kernel_density(points, 1.0).tolist()
    assert cls(points[:1]).kernel_density() == 1.0
    assert cls(points[:0]).kernel_density().tolist() == []
    assert cls(points[:0]).kernel_density(points[:2]).tolist() == [0, 0]


@pytest.mark.parametrize("cls", WITH_DENSITY)
def test_edge_of_the_kernel_and_odd_values(cls):
    index = cls(np.arange(100.0).reshape(-1, 1))
    assert index.kernel_density([50], 2, "uniform") == 1.5
    assert index.kernel_density([math.inf]) == 0
    assert index.kernel_density([math.nan], kernel="triangular") == 0
    assert index.kernel_density([0.5], 0.0) == 0
    assert index.kernel_density([0.5], math.inf) == 100
    assert math.isnan(cls([[0.0]]).kernel_density([math.nan]))
    with pytest.raises(ValueError, match="Unknown kernel type 'cosine'"):
        index.kernel_density(kernel="cosine")


def test_a_negative_bandwidth_enters_the_formulas_unchanged():
    assert BruteForce([[0.0], [3.0]]).kernel_density([0], -1, "triangular") == 1 + 4


@pytest.mark.parametrize("kernel", KERNELS)
def test_an_approximated_leaf_is_expanded_about_its_centre(rng, kernel):
    points, h = rng.normal(scale=0.1, size=(50, 2)), 0.7
    tree = AggTree(points, kernel=kernel, bandwidth=h, atol=math.inf)
    spread = np.linalg.norm(points - points.mean(axis=0), axis=1) / h
    for v in (0.3, 0.9, 1.4):
        derivatives = {
            "gaussian": weights(kernel, v)
            * np.array([v**2 - 1, 3 * v - v**3, v**4 - 6 * v**2 + 3]),
            "epanechnikov": [-1.5 * (v < 1)],
        }
        terms = enumerate(derivatives.get(kernel, []), 2)
        expected = weights(kernel, v) + sum(d * spread**n / math.factorial(n) for n, d in terms)
        found = tree.kernel_density(points.mean(axis=0) + [v * h, 0], normalize=False)
        assert found == pytest.approx(50 * np.mean(expected), rel=1e-12)


def test_aggregate_error_shrinks_with_the_tolerance(rng):
    points, queries = rng.normal(size=(20_000, 2)), rng.normal(size=(100, 2))
    exact = BruteForce(points).kernel_density(queries, 0.3).to_numpy()

    def error(atol):
        found = AggTree(points, bandwidth=0.3, atol=atol).kernel_density(queries, False)
        return np.mean(abs(found.to_numpy() / exact - 1))

    assert error(0) < 1e-9 < error(1e-3) < error(1e-2) < 0.05


def test_aggregate_density_without_queries_stands_in_for_dropped_rows(rng):
    points = rng.normal(size=(2000, 2))
    index = AggTree(points, bandwidth=0.3)
    tree, sites = decode(index), points.copy()
    for node in tree.nodes:
        if node.max_abs_error < tree.atol:
            sites[tree.indices[node.start : node.end]] = node.center
    assert 0 < len(tree.points) < len(points)
    assert index.kernel_density().tolist() == index.kernel_density(sites).tolist()
    assert AggTree(np.ones((1_000_000, 2))).kernel_density(None, False).min() == 1_000_000
