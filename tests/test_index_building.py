"""Building the indexes: the trees that come out, who owns the points, and what is refused."""

import inspect
import math
import sys

import numpy as np
import pytest
from arrays import FLOATS, STORAGES, assert_same, make
from indexes import (
    CLOUDS,
    INDEXES,
    KERNELS,
    METRICS,
    SEARCHABLE,
    build,
    cloud,
    distances,
    unit_rows,
)
from numpy.testing import assert_allclose
from reference_basics import Random
from reference_search import decode, project

from tamsket import InternalFailure, _core, ndutils, spatial
from tamsket._core.spatial import AggTree, BallTree, BruteForce, KDTree, RPTree, VPTree

TREES = [KDTree, BallTree, VPTree, RPTree]


def nodes_of(cls, points, **options):
    """Each node with its points and the size of its left child, checked for shape on the way."""
    tree = decode(cls(points, 5, **options))
    stored = unit_rows(points) if options.get("metric") == "cosine" else points
    assert_allclose(tree.points, stored[tree.indices], rtol=1e-12)
    for number, node in enumerate(tree.nodes):
        size, half = node.end - node.start, None
        assert (node.left is None) == (size <= 5)
        if node.left is not None:
            half = (size + 1) // 2 if cls is VPTree else size // 2
            left, right = tree.nodes[node.left], tree.nodes[node.right]
            assert node.left == number + 1
            assert (left.start, right.end) == (node.start, node.end)
            assert left.end == right.start == node.start + half
        yield node, tree.points[node.start : node.end], half


@pytest.mark.parametrize("kind", CLOUDS)
def test_kd_tree_splits_its_widest_axis_at_the_median(rng, kind):
    for node, points, half in nodes_of(KDTree, cloud(rng, kind, 1001, 3)):
        assert (node.bbox_min, node.bbox_max) == (points.min(0).tolist(), points.max(0).tolist())
        assert node.axis == np.ptp(points, axis=0).argmax()
        keys = points[:, node.axis]
        assert keys[:half].max() <= node.split == keys[half:].min() if half else node.split == 0


def test_keys_in_awkward_orders():
    rising = np.arange(20_000.0)
    for keys in [
        rising,
        -rising,
        abs(rising - 10_000),
        rising % 141,
        np.where(rising % 3, 1, np.inf),
    ]:
        assert decode(KDTree(keys.reshape(-1, 1), 10_000)).nodes[0].split == np.sort(keys)[10_000]


@pytest.mark.parametrize("metric", METRICS)
def test_ball_tree_splits_along_the_line_between_two_far_points(rng, metric):
    for node, points, half in nodes_of(BallTree, cloud(rng, "uniform", 300, 5), metric=metric):

        def reach(origin, points=points):
            return distances(BallTree, metric, [origin], points)[0]

        assert_allclose(node.center, points.mean(0), atol=1e-14)
        assert node.radius == pytest.approx(reach(node.center).max() * 1.00000001, rel=1e-12)
        if half:
            first = points[reach(node.center).argmax()]
            keys = points @ (points[reach(first).argmax()] - first)
            assert keys[:half].max() < keys[half:].min()


def test_of_equally_far_poles_the_later_one_is_taken():
    tree = decode(BallTree(np.array([[0, 0], [2, 0], [4, 0], [6, 0]], "float32"), 1))
    assert set(tree.indices[:2]) == {2, 3}
    assert tree.nodes[0].radius == 3


@pytest.mark.parametrize("metric", METRICS)
@pytest.mark.parametrize("selection", ["first", "random", "variance"])
def test_vp_tree_splits_at_the_median_distance_from_one_of_its_points(rng, metric, selection):
    rows = cloud(rng, "uniform", 200, 5)
    for node, points, half in nodes_of(VPTree, rows, metric=metric, selection=selection):
        reach = distances(VPTree, metric, [points.mean(0)], points).max()
        assert node.bounding_radius == pytest.approx(reach)
        if half:
            candidates = distances(
                VPTree, metric, points[: 1 if selection == "first" else half], points
            )
            assert any(
                d[:half].max() < d[half:].min()
                and np.median(np.sort(d)[1:]) == pytest.approx(node.radius)
                for d in candidates
            )


def test_variance_selection_prefers_a_point_far_from_the_others():
    points = np.array([[0.0]] * 9 + [[1.0]])
    chosen = {
        selection: sum(
            decode(VPTree(points, 9, selection=selection)).indices[0] == 9 for _ in range(300)
        )
        for selection in ("random", "variance")
    }
    assert 0 < chosen["random"] < 100 < chosen["variance"]


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize("projection", ["gaussian", "sparse"])
def test_rp_tree_splits_on_directions_drawn_in_order_from_its_seed(rng, dtype, projection):
    random = Random(9)
    rows = cloud(rng, "uniform", 200, 2, dtype)
    for node, points, half in nodes_of(RPTree, rows, projection=projection, seed=9):
        if not half:
            assert (node.direction, node.split) == ("Empty", 0)
            continue
        keys = [project(node.direction, point) for point in points]
        assert max(keys[:half]) <= node.split == min(keys[half:])
        if projection == "gaussian":
            assert node.direction["Dense"] == pytest.approx(unit_rows([random.normal_pair()])[0])


@pytest.mark.parametrize("kernel", KERNELS)
def test_aggregate_tree_keeps_the_moments_and_only_the_rows_that_it_needs(rng, kernel):
    points = np.vstack([cloud(rng, "uniform", 300, 2), 5 + rng.normal(scale=1e-4, size=(300, 2))])
    tree = decode(AggTree(points, 10, kernel=kernel, bandwidth=0.2, atol=0.05))
    position, kept = 0, []
    for node in tree.nodes:
        n = node.end - node.start
        own = points[tree.indices[position : position + n]]
        d = np.linalg.norm(own - own.mean(0), axis=1)
        f = d.max() / 0.2
        bound = n * dict(zip(KERNELS, [2.5221 / 120 * f**5, 0.75 * f, 0.5 * f, f]))[kernel]
        saved = [node.radius, node.variance, node.moment3, node.moment4, node.max_abs_error]
        assert saved == pytest.approx(
            [d.max(), np.mean(d**2), np.mean(d**3), np.mean(d**4), bound], rel=1e-6, abs=0
        )
        assert (node.left is None) == (n <= 10 or bound < 0.05)
        if node.left is None:
            position += n
            if bound >= 0.05:
                assert node.start == len(kept)
                kept += own.tolist()
    assert tree.points.tolist() == kept and 0 < len(kept) < 600


def test_what_omitted_and_none_arguments_mean():
    points = np.eye(100)
    array = make(points)
    variance = {"Variance": {"sample_size": 10}}
    assert decode(VPTree(points)).selection_method == variance
    assert decode(VPTree(points, None, None, None)).selection_method == "Random"
    assert decode(VPTree.from_array(array, None, None, None)).selection_method == variance
    for dtype, density in [("float64", 1 / math.sqrt(2)), ("float32", 0.1)]:
        tree = decode(RPTree(points.astype(dtype), projection="Sparse"))
        assert tree.projection_type == {"Sparse": density}
    tree = decode(AggTree(points, None, None, None, None, None))
    assert (tree.leaf_size, tree.metric) == (20, "Euclidean")
    assert (tree.kernel, tree.bandwidth, tree.atol) == ("Gaussian", 1, 0.01)
    for name in ("seed", "copy"):
        with pytest.raises(TypeError, match=f"argument '{name}'"):
            RPTree(points, **{name: None})


@pytest.mark.parametrize("cls", SEARCHABLE)
def test_who_owns_the_points(rng, cls):
    def shares(make_index, dtype="float64"):
        points = rng.normal(size=(100, 3)).astype(dtype)
        before, references = points.copy(), sys.getrefcount(points)
        index = make_index(points)
        assert index.dtype == dtype and (points == before).all()
        points[:] = 7
        shared = index.data().min() == 7
        assert (sys.getrefcount(points) > references) == shared
        return shared

    no_copy = {} if cls is BruteForce else {"copy": False}
    assert shares(cls) == (cls is BruteForce)
    assert shares(lambda points: cls(points, **no_copy))
    assert shares(lambda points: cls(memoryview(points), **no_copy))
    assert not shares(lambda points: cls(points, metric="cosine", **no_copy))
    assert not shares(lambda points: cls(points, **no_copy), "float32")
    assert not shares(lambda points: cls(ndutils.from_numpy(points), **no_copy))
    assert shares(lambda points: cls.from_array(ndutils.from_numpy(points)))
    assert not shares(lambda points: cls.from_array(ndutils.from_numpy(points)[::2]))
    if cls is not BruteForce:
        taken = {"preserve_array": False}
        assert shares(lambda points: cls.from_array(ndutils.from_numpy(points), **taken))
        assert not shares(
            lambda points: cls.from_array(ndutils.from_numpy(points), metric="cosine", **taken)
        )


@pytest.mark.parametrize("cls", TREES)
def test_a_taken_numpy_array_is_still_read_in_row_order(rng, cls):
    points = rng.normal(size=(200, 3))
    array = ndutils.from_numpy(points)
    tree = cls.from_array(array, 5, preserve_array=False)
    assert not array.alive and not decode(tree).data_is_reordered
    points[7] = 9
    assert tree.data([7]).tolist() == [[9, 9, 9]]


@pytest.mark.parametrize("cls", [KDTree, BallTree, RPTree, AggTree])
def test_shared_and_copied_points_give_the_same_tree(rng, cls):
    points = cloud(rng, "duplicated", 500, 3)
    shared, copied = decode(cls(points, copy=False)), decode(cls(points))
    assert (shared.nodes, shared.indices) == (copied.nodes, copied.indices)


@pytest.mark.parametrize("cls", [*TREES, AggTree])
@pytest.mark.parametrize("dtype", FLOATS)
def test_an_array_is_consumed_only_by_a_build_that_succeeds(rng, cls, dtype):
    points = cloud(rng, "uniform", 50, 2, dtype)
    for storage in STORAGES:
        flat, array = make(points[0], storage), make(points, storage)
        with pytest.raises(InternalFailure, match=r"Expected 2D array \(n_points, dim\)"):
            cls.from_array(flat, preserve_array=False)
        with pytest.raises(ValueError, match="leaf_size"):
            cls.from_array(array, 0, preserve_array=False)
        assert_same(flat, points[0])
        cls.from_array(array)
        assert_same(array, points)

        assert cls.from_array(array, preserve_array=False).dtype == dtype
        with pytest.raises(RuntimeError, match="Array consumed by tree"):
            cls.from_array(array)


@pytest.mark.parametrize("cls", [KDTree, BallTree, RPTree, AggTree])
@pytest.mark.parametrize("metric", ["euclidean", "cosine"])
@pytest.mark.parametrize("dtype", FLOATS)
def test_a_build_that_fails_gives_back_what_it_took(rng, cls, metric, dtype):
    # Far wider than high, so that a k-d tree meets the NaN only when most rows have moved.
    points = (rng.uniform(size=(3000, 2)) * [100, 1]).astype(dtype)
    points[1234, 1] = math.nan
    for storage in STORAGES:
        array = make(points, storage)
        with pytest.raises(InternalFailure, match="NaN"):
            cls.from_array(array, 5, metric=metric, preserve_array=False)
        assert array.alive
        assert_same(array, points)


@pytest.mark.parametrize(
    ("call", "error", "message"),
    [
        (lambda: KDTree.from_array(np.eye(2)), TypeError, "argument 'array'.*cast as 'Array'"),
        (lambda: KDTree.from_array(make([[1]])), TypeError, "not supported for non-float64"),
        (lambda: RPTree.from_array(make([[1]]), projection="?"), TypeError, "non-float64"),
        (lambda: VPTree([1.0], 1, "?", "?"), ValueError, "Unknown distance metric"),
        (lambda: RPTree(np.ones(2), projection="?"), ValueError, "Unknown projection type"),
        (lambda: RPTree(np.ones(2, "float32"), projection="?"), InternalFailure, "Expected 2D"),
        (lambda: BruteForce(np.ones((2, 2, 2))), InternalFailure, "Expected 2D"),
        (lambda: AggTree(np.empty((0, 2))), InternalFailure, "at least one point"),
        (lambda: AggTree([[1]], bandwidth=0), ValueError, "bandwidth"),
        (lambda: AggTree([[1]], bandwidth=math.inf), ValueError, "bandwidth"),
        (lambda: AggTree([[1]], bandwidth=math.nan), ValueError, "bandwidth"),
        (lambda: AggTree([[1]], atol=-1), ValueError, "atol"),
        (lambda: AggTree([[1]], atol=math.nan), ValueError, "atol"),
        (lambda: KDTree(np.empty((21, 0))), InternalFailure, "no coordinates"),
        (lambda: RPTree(np.empty((21, 0)), projection="sparse"), InternalFailure, "dimension"),
    ],
)
def test_refusals(call, error, message):
    with pytest.raises(error, match=message):
        call()


@pytest.mark.parametrize("cls", INDEXES)
def test_too_many_points_are_a_memory_error(cls):
    with pytest.raises(MemoryError):
        cls(np.empty((2**56, 0)), metric="cosine")


@pytest.mark.parametrize("cls", [BallTree, VPTree, RPTree, BruteForce])
def test_points_without_coordinates_all_coincide(cls):
    index = cls(np.empty((50, 0)))
    assert index.query_radius(np.empty(0), 0).count() == 50
    assert index.query_knn(np.empty((2**40, 0)), 0).is_empty()


@pytest.mark.parametrize("cls", INDEXES)
@pytest.mark.parametrize("metric", METRICS)
def test_nan_points_fail_the_builds_that_have_to_order_them(rng, cls, metric):
    points = rng.normal(size=(100, 2))
    points[40] = math.nan
    if cls in (VPTree, BruteForce):
        found = cls(points, metric=metric).query_radius([0, 0], math.inf)
        assert found.count() == (100 if metric == "chebyshev" else 99)
    else:
        with pytest.raises(InternalFailure, match="NaN"):
            cls(points, metric=metric)
    build(cls, points[40:41], metric=metric)


@pytest.mark.parametrize("cls", [KDTree, VPTree, RPTree, BruteForce])
def test_an_infinite_point_is_the_farthest(rng, cls):
    points = rng.normal(size=(100, 2))
    points[40, 0] = math.inf
    found = cls(points).query_knn([0, 0], 100)
    assert found.indices.tolist() == np.argsort(np.hypot(*points.T)).tolist()


@pytest.mark.parametrize("cls", SEARCHABLE)
@pytest.mark.parametrize("storage", ["owned", "numpy"])
def test_data_gives_back_the_rows(rng, cls, storage):
    points = cloud(rng, "uniform", 100, 3, "float32")
    index, wide = cls.from_array(make(points, storage)), points.astype(float)
    assert_same(index.data(), wide)
    for rows in ([2, 0, 2], [1.7], 3, np.array([[5, 6], [99, 0]]), np.empty(0, int)):
        assert_same(index.data(rows), wide[np.ravel(rows).astype(int)])
    for row in (-1, 100):
        with pytest.raises(ValueError, match=f"Index {row} out of bounds for tree with 100 points"):
            index.data([0, row])
    assert cls([[3, 4], [0, 0]], metric="cosine").data().tolist() == [[0.6, 0.8], [0, 0]]


def test_the_classes_and_their_members():
    assert spatial.__all__ == [
        *["SpatialResult", "_reconstruct", "ProjectionReducer", "BallTree", "KDTree"],
        *["VPTree", "AggTree", "BruteForce", "RPTree"],
    ]
    assert _core.KDTree is KDTree and _core.BallTree is BallTree
    assert str(inspect.signature(BruteForce)) == "(array, metric='euclidean')"
    offered = {
        name: {cls for cls in INDEXES if hasattr(cls, name)}
        for name in ("query_ann", "kernel_density", "data")
    }
    assert offered == {
        "query_ann": {KDTree, BallTree, RPTree},
        "kernel_density": set(INDEXES) - {RPTree},
        "data": set(SEARCHABLE),
    }


def test_an_uninitialized_index_is_refused_after_the_arguments_are_read():
    index = spatial._reconstruct(KDTree)
    assert index.dtype == "uninitialized"
    for call in (index.data, index.kernel_density, lambda: index.query_ann([1], 1)):
        with pytest.raises(ValueError, match="Tree is uninitialized"):
            call()
    with pytest.raises(ValueError, match="Unknown kernel type"):
        index.kernel_density(kernel="?")
