"""The nearest-neighbour, radius and approximate searches."""

import math

import numpy as np
import pytest
from arrays import FLOATS, make
from indexes import APPROXIMATE, CLOUDS, METRICS, SEARCHABLE, build, cloud, distances, pairs
from numpy.testing import assert_allclose
from processes import run_python
from reference_search import Search, decode

from tamsket import InternalFailure
from tamsket._core.spatial import BallTree, BruteForce, KDTree, RPTree, VPTree

each_index = pytest.mark.parametrize("cls", SEARCHABLE)
each_metric = pytest.mark.parametrize("metric", METRICS)
each_dtype = pytest.mark.parametrize("dtype", FLOATS)


@each_index
@each_metric
@each_dtype
def test_exact_searches_agree_with_an_exhaustive_one(rng, cls, metric, dtype):
    close = {"rtol": 0, "atol": 1e-4 if dtype == "float32" else 1e-12}
    for kind, dim in zip(CLOUDS * 2, [2, 3, 9, 37, 6, 1]):
        points = cloud(rng, kind, 600, dim, dtype)
        queries = np.vstack([points[:10], cloud(rng, "uniform", 10, dim, dtype)])
        expected = distances(cls, metric, queries, points)
        radius_units = 2 if metric == "cosine" and cls is not VPTree else 1
        radius = np.quantile(expected, 0.05)
        for storage in ("owned", "numpy"):
            index = cls.from_array(make(points, storage), metric=metric)

            nearest = index.query_knn(queries, 25)
            rows, found = nearest.indices.to_numpy(), nearest.distances.to_numpy()
            assert_allclose(found, np.sort(expected)[:, :25], **close)
            assert_allclose(found, np.take_along_axis(expected, rows, 1), **close)
            assert all(len(set(row)) == 25 for row in rows)

            for one, truth in zip(
                index.query_radius(queries, radius * radius_units).split(), expected
            ):
                rows, found = one.indices.to_numpy(), one.distances.to_numpy() / radius_units
                assert_allclose(found, truth[rows], **close)
                assert len(set(rows)) == len(rows) and all(found <= radius + close["atol"])
                assert set(rows) >= set(np.flatnonzero(truth < radius - close["atol"]))


@each_index
@each_metric
@each_dtype
def test_every_search_matches_the_plain_one_in_order_and_to_the_bit(rng, cls, metric, dtype):
    for kind, selection in [("uniform", "first"), ("duplicated", "variance")]:
        options = {VPTree: {"selection": selection}, RPTree: {"seed": 5}}.get(cls, {})
        index = build(cls, cloud(rng, kind, 300, 3, dtype), 3, metric=metric, **options)
        tree = decode(index)
        queries = cloud(rng, kind, 4, 3, dtype)
        assert pairs(index.query_knn(queries, 13)) == [Search(tree, q).knn(13) for q in queries]
        assert pairs(index.query_radius(queries, 1)) == [Search(tree, q).radius(1) for q in queries]
        if cls is not RPTree:
            densities = [Search(tree, q).gaussian_density(0.1) for q in queries]
            assert index.kernel_density(queries, 0.1).tolist() == densities
        if cls not in APPROXIMATE:
            continue
        for k, n_candidates, n_probes in [(5, None, 4), (12, 7, 0), (3, 40, 9), (60, 60, 3)]:
            held = n_candidates or 2 * k
            assert pairs(index.query_ann(queries, k, n_candidates)) == [
                Search(tree, q).best_first(k, held) for q in queries
            ]
            assert pairs(index.query_ann(queries, k, n_candidates, n_probes)) == [
                Search(tree, q).stochastic(k, held, n_probes) for q in queries
            ]


@pytest.mark.parametrize("cls", [KDTree, BallTree, VPTree, RPTree])
@each_metric
@each_dtype
def test_rounding_in_a_bound_loses_no_point_at_exactly_the_radius(rng, cls, metric, dtype):
    for dim, offset in [(1, 0), (2, 1e5), (5, 0)]:
        points = (cloud(rng, "duplicated", 300, dim) / 10 + offset).astype(dtype)
        tree, flat = cls(points, 3, metric), build(cls, points, len(points), metric=metric)
        for query in points[:10] + 0.1:
            for radius in set(flat.query_radius(query, math.inf).distances.tolist()):
                assert (
                    tree.query_radius(query, radius).count()
                    == flat.query_radius(query, radius).count()
                )


SEARCH_ALL = """
import hashlib
import numpy as np
from tamsket._core.spatial import *

rng = np.random.default_rng(1)
points, queries = rng.normal(size=(1000, 4)).round(1), rng.normal(size=(1200, 4))
indexes = [KDTree(points), BallTree(points), RPTree(points), BruteForce(points)]
indexes += [VPTree(points, selection="first"), AggTree(points, bandwidth=0.5)]
digest = hashlib.sha256()
for index in indexes:
    for name, args in [
        ("query_knn", [7]),
        ("query_radius", [0.5]),
        ("query_ann", [7]),
        ("query_ann", [7, 9, 3]),
        ("kernel_density", []),
    ]:
        if not hasattr(index, name):
            continue

        def answers(rows):
            result = getattr(index, name)(queries[rows], *args)
            if name == "kernel_density":
                return np.atleast_1d(result).tolist()
            return [(r.indices.tolist(), r.distances.tolist()) for r in result.split()]

        everything = answers(slice(None))
        assert answers(slice(511)) == everything[:511] and answers(slice(512)) == everything[:512]
        assert answers(510) == answers(slice(510, 511)) == everything[510:511]
        digest.update(repr(everything).encode())
print(digest.hexdigest())
"""


def test_an_answer_depends_neither_on_its_batch_nor_on_the_workers():
    alone, shared = (run_python("-c", SEARCH_ALL, TAMSKET_NUM_THREADS=n) for n in ("1", "5"))
    assert alone == shared


@pytest.mark.parametrize("cls", [KDTree, BallTree, VPTree, RPTree])
def test_a_batch_that_is_answered_region_by_region_comes_back_in_row_order(rng, cls):
    index, queries = cls(rng.uniform(size=(100_000, 2))), rng.uniform(size=(1001, 2))
    for search, size in [(index.query_knn, 3), (index.query_radius, 0.003)]:
        assert pairs(search(queries, size)) == [pairs(search(q, size))[0] for q in queries]
    if cls is not RPTree:
        densities = [index.kernel_density(q, 0.001) for q in queries]
        assert index.kernel_density(queries, 0.001).tolist() == densities


@pytest.mark.parametrize("cls", APPROXIMATE)
def test_approximate_searches_find_most_neighbours_and_more_with_more_probes(rng, cls):
    points, queries = rng.normal(size=(5000, 8)), rng.normal(size=(100, 8))
    index = cls(points)
    truth = np.argsort(distances(cls, "euclidean", queries, points))[:, :10]

    def recall(**options):
        rows = index.query_ann(queries, 10, **options).indices.to_numpy()
        return np.mean([len(set(a) & set(b)) for a, b in zip(rows, truth)]) / 10

    assert recall() == 1
    assert 0.3 < recall(n_probes=1) < recall(n_probes=8)


@each_index
def test_shapes_of_results(rng, cls):
    points = rng.normal(size=(30, 2))
    index, empty = cls(points), cls(np.empty((0, 2)))
    searches = [cls.query_knn]
    if cls in APPROXIMATE:
        searches += [cls.query_ann, lambda self, *args: self.query_ann(*args, n_probes=2)]
    for search in searches:
        for tree, queries, k, shape in [
            (index, points[0], 3, (3,)),
            (index, points[:1], 3, (3,)),
            (index, points[:4].tolist(), True, (4, 1)),
            (index, make(points[:4], "sliced"), 3, (4, 3)),
            (index, points[:0], 3, (0, 3)),
            (index, points[0], 0, (0,)),
            (index, points[:4], 0, (4, 0)),
            (index, points[0], 2**63, (30,)),
            (index, points[:4], 2**64 - 1, (4, 30)),
            (empty, points[0], 3, (0,)),
            (empty, points[:4], 3, (4, 0)),
        ]:
            result = search(tree, queries, k)
            assert result.indices.to_numpy().shape == result.distances.to_numpy().shape == shape
            assert result.counts is None

    assert index.query_radius(points[:1], 0).counts is None
    assert index.query_radius(points[:0], 1).counts.tolist() == []
    assert index.query_radius([[9, 9], points[3]], 0).counts.tolist() == [0, 1]
    assert empty.query_radius(points[:2], 1).counts.tolist() == [0, 0]


@each_index
@each_metric
def test_radius_extremes(rng, cls, metric):
    points = np.vstack([np.eye(3)[:1], rng.normal(size=(99, 3))]).astype("float32")
    index = cls(points, metric=metric)
    for radius, count in [
        (-1, 0),
        (-1e-30, 0),
        (-1e-60, 0),
        (math.nan, 0),
        (-0.0, 1),
        (1e300, 100),
    ]:
        assert index.query_radius(points[0], radius).count() == count


@each_index
def test_a_million_identical_points(cls):
    index = cls(np.full((1_000_000, 2), 0.1))
    assert index.query_knn([0.1, 0.1], 5).distances.tolist() == [0] * 5
    assert index.query_knn([3.1, 0.1], 5).distances.tolist() == [3] * 5
    assert index.query_radius([0.1, 0.1], 0).count() == 1_000_000


@each_index
def test_nan_and_infinite_queries(rng, cls):
    points = rng.normal(size=(200, 2))
    index = cls(points)
    assert np.isnan(index.query_knn([math.nan, 0], 4).distances.to_numpy()).tolist() == [True] * 4
    assert index.query_knn([math.inf, 0], 4).distances.tolist() == [math.inf] * 4
    assert index.query_radius([math.nan, 0], math.inf).is_empty()
    assert index.query_radius([math.inf, -math.inf], math.inf).count() == 200

    # Chebyshev passes over a NaN coordinate.
    found = cls(points, metric="chebyshev").query_knn([math.nan, 0], 4)
    assert found.distances.tolist() == sorted(abs(points[:, 1]))[:4]


def test_shortcuts_change_no_answer_among_nan_points():
    # The NaN hides 6 in the heap, so the worst candidate goes from 3 up to 6, and lets 5 in.
    line = BruteForce(np.c_[[3, math.nan, 1, 6] + [99] * 64 + [2, 5]])
    assert sorted(line.query_knn([0], 4).indices) == [1, 2, 68, 69]
    # Row 1 is at distance 1, in a box at distance 2, which ties with row 0.
    tree = KDTree([[2, 1], [math.nan, 2], [2, 3]], 2, "chebyshev")
    assert pairs(tree.query_knn([0, 1], 1)) == [[(1, 1)]]


def test_the_order_of_a_vantage_point_tree_decides_a_tie_for_the_last_place(rng):
    grid = np.indices((12, 12), float).reshape(2, -1).T
    index = VPTree(rng.permutation(grid), 1)
    tree = decode(index)
    for query in grid + [0.5, 0]:
        assert pairs(index.query_knn(query, 1)) == [Search(tree, query).knn(1)]


@pytest.mark.parametrize("cls", APPROXIMATE)
def test_approximate_searches_refuse_what_they_cannot_order(rng, cls):
    index, queries = cls(rng.normal(size=(200, 2))), rng.normal(size=(1000, 2))
    queries[700, 0] = math.nan
    assert math.isnan(index.query_ann(queries[700], 1, 1).mean())
    for n_probes in (None, 2):
        with pytest.raises(InternalFailure, match="NaN"):
            index.query_ann(queries, 2, n_probes=n_probes)
    with pytest.raises(ValueError, match="n_candidates"):
        index.query_ann(queries[0], 2, n_candidates=0, n_probes=1)


@each_index
def test_shared_points_may_be_overwritten_with_anything(rng, cls):
    points = rng.normal(size=(500, 5))
    index = cls(points) if cls is BruteForce else cls(points, copy=False)
    points[:] = rng.choice([math.nan, math.inf, -math.inf, 1e308, 0.0], points.shape)
    for rows in index.query_knn(rng.normal(size=(20, 5)), 50).indices.tolist():
        assert len(set(rows)) == 50
    index.query_radius(points, 1.0)


@pytest.mark.parametrize(
    ("query", "k", "error", "message"),
    [
        ([1, 2, 3], 1, ValueError, "Query dimension 3 doesn't match expected dimension 2"),
        (np.zeros((4, 1)), 1, ValueError, "Query dimension 1 doesn't match expected dimension 2"),
        (1.0, 1, ValueError, "queries must be 1D or 2D array"),
        ("ab", 1, ValueError, "Expected Array, NumPy array, list, or scalar"),
        ([1, 2], 2.0, TypeError, "argument 'k'"),
        ([1, 2], -1, OverflowError, "negative"),
    ],
)
def test_bad_queries(query, k, error, message):
    with pytest.raises(error, match=message):
        KDTree([[0, 0]]).query_knn(query, k)
