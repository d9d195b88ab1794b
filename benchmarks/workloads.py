"""The work on which Tamsket and a peer are compared.

Each function here prepares one piece of work and returns a `Contest`. The data is seeded, the peers
keep their defaults, and NumPy arrays go in and come out unless the work is on `Array`s.
"""

import itertools
import math
import operator
import pickle
from collections.abc import Callable
from functools import partial
from typing import NamedTuple

import numpy as np
import pykdtree.kdtree
from numpy.testing import assert_allclose, assert_array_equal, assert_array_less
from scipy.spatial import cKDTree
from scipy.spatial.distance import cdist
from sklearn import ensemble, metrics, neighbors

from tamsket import Ensemble, EnsembleConfig, SplitCriterion, TaskType, TreeConfig, linalg, ndutils
from tamsket._core.spatial import BallTree, BruteForce, KDTree, VPTree

K = 10
N_TREES = 20
QUALITY_MARGIN = 0.03


class Contest(NamedTuple):
    ours: Callable
    peer: Callable
    check: Callable
    """Given the two answers, raises unless they agree."""


class Workload(NamedTuple):
    name: str
    work: str
    peer: str
    prepare: Callable[[], Contest]
    target: float | None = None
    """The most that our time divided by the peer's should be."""


def uniform(n, dim, seed=0, dtype=np.float64):
    return np.random.default_rng(seed).random((n, dim), dtype)


def normal(n, dim, seed=0):
    return np.random.default_rng(seed).normal(size=(n, dim))


def nearest(index, queries):
    """Distances and indices, as the peers give them."""
    result = index.query_knn(queries, K)
    return np.asarray(result.distances), np.asarray(result.indices)


def same_neighbours(ours, theirs, rtol=1e-9):
    assert_allclose(ours[0], theirs[0], rtol=rtol)
    assert np.mean(ours[1] == theirs[1]) > 0.999  # Equally distant points may change places.


# A peer search takes the points and a metric, and returns a function of the queries.


def scipy_search(points, metric):
    power = {"euclidean": 2, "manhattan": 1, "chebyshev": np.inf}[metric]
    return partial(cKDTree(points).query, k=K, p=power)


def pykdtree_search(points, _metric):
    return partial(pykdtree.kdtree.KDTree(points).query, k=K)


def sklearn_ball_search(points, metric):
    return partial(neighbors.BallTree(points, metric=metric).query, k=K)


def sklearn_brute_search(points, metric):
    model = neighbors.NearestNeighbors(n_neighbors=K, algorithm="brute", metric=metric)
    return model.fit(points).kneighbors


def cdist_search(points, metric):
    def search(queries):
        distances = cdist(queries, points, metric)
        indices = np.argpartition(distances, K)[:, :K]
        distances = np.take_along_axis(distances, indices, axis=1)
        order = np.argsort(distances)
        return [np.take_along_axis(array, order, axis=1) for array in (distances, indices)]

    return search


def build(peer_tree, n, dim):
    points, queries = uniform(n, dim), uniform(100, dim, seed=1)
    return Contest(
        lambda: KDTree(points),
        lambda: peer_tree(points),
        lambda ours, theirs: same_neighbours(nearest(ours, queries), theirs.query(queries, K)),
    )


def knn(index_class, peer_search, n, dim, n_queries, metric="euclidean", dtype=np.float64):
    points, queries = uniform(n, dim, 0, dtype), uniform(n_queries, dim, 1, dtype)
    index, search = index_class(points, metric=metric), peer_search(points, metric)
    check = partial(same_neighbours, rtol=1e-9 if dtype == np.float64 else 1e-5)
    return Contest(lambda: nearest(index, queries), lambda: search(queries), check)


def knn_one_by_one():
    points, queries = uniform(500_000, 3), list(uniform(10_000, 3, seed=1))
    index, peer = KDTree(points), cKDTree(points)
    ours, theirs = itertools.cycle(queries), itertools.cycle(queries)
    return Contest(
        lambda: nearest(index, next(ours)), lambda: peer.query(next(theirs), K), same_neighbours
    )


def radius():
    points, queries = uniform(500_000, 3), uniform(20_000, 3, seed=1)
    reach = (30 / len(points) / (4 / 3 * math.pi)) ** (1 / 3)
    index, peer = KDTree(points), cKDTree(points)

    def search():
        result = index.query_radius(queries, reach)
        return result.indices.to_numpy(), result.counts.to_numpy()

    def check(ours, theirs):
        hits = np.split(ours[0], np.cumsum(ours[1])[:-1])
        assert [sorted(row) for row in hits] == [sorted(row) for row in theirs]

    return Contest(search, lambda: peer.query_ball_point(queries, reach), check)


def density():
    points, queries = normal(50_000, 3), normal(1000, 3, seed=1)
    index, peer = KDTree(points), neighbors.KDTree(points)
    return Contest(
        lambda: index.kernel_density(queries, 0.2, "gaussian", normalize=True).to_numpy(),
        lambda: peer.kernel_density(queries, 0.2, rtol=1e-8),
        partial(assert_allclose, rtol=1e-7, atol=1e-6),
    )


def unpickle():
    points, queries = uniform(500_000, 3), uniform(100, 3, seed=1)
    state = pickle.dumps(KDTree(points))
    return Contest(
        lambda: pickle.loads(state),
        lambda: KDTree(points),
        lambda loaded, built: assert_array_equal(nearest(loaded, queries), nearest(built, queries)),
    )


def labelled(n, width, n_classes, binary=False, seed=0):
    """Rows with a noisy, nonlinear target; or with classes that are equal ranges of its ranks."""
    rows = normal(n, width + 1, seed)
    a, b, c, d, e, *_, noise = rows.T
    target = a + b * c + np.sin(2 * d) + (e + noise) / 2
    if n_classes:
        target = (target.argsort().argsort() * n_classes // n).astype(float)
    features = rows[:, :width]
    return np.ascontiguousarray(features > 0.8 if binary else features, float), target


class Forests:
    """Our forest and scikit-learn's with the same settings. No classes means regression."""

    def __init__(
        self, max_features, n_classes=0, criterion="gini", n=20_000, width=20, binary=False
    ):
        self.training = labelled(n, width, n_classes, binary)
        self.rows, self.labels = labelled(20_000, width, n_classes, binary, seed=1)
        options = {"max_features": max_features}
        if n_classes:
            split = getattr(SplitCriterion, criterion)()
            tree = TreeConfig(TaskType.classification(), n_classes, criterion=split, **options)
            self.peer = ensemble.RandomForestClassifier(N_TREES, criterion=criterion, **options)
            self.score = metrics.accuracy_score
        else:
            tree = TreeConfig(TaskType.regression(), **options)
            self.peer = ensemble.RandomForestRegressor(N_TREES, **options)
            self.score = metrics.r2_score
        self.peer.random_state = 0
        self.config = EnsembleConfig(N_TREES, tree)

    def fit_ours(self):
        return Ensemble.fit(self.config, *self.training, *self.training[0].shape)

    def fit_peer(self):
        return self.peer.fit(*self.training)

    def check(self, ours, theirs):
        """Two random forests differ, so they are held to the same score on unseen rows."""
        our_score = self.score(self.labels, ours.predict(self.rows, len(self.rows)))
        their_score = self.score(self.labels, theirs.predict(self.rows))
        assert_array_less(their_score - QUALITY_MARGIN, our_score)


def forest_fit(*settings, **options):
    forests = Forests(*settings, **options)
    return Contest(forests.fit_ours, forests.fit_peer, forests.check)


def forest_predict(n_rows, *settings):
    forests = Forests(*settings)
    ours, theirs, rows = forests.fit_ours(), forests.fit_peer(), forests.rows[:n_rows]
    return Contest(
        lambda: ours.predict(rows, n_rows),
        lambda: theirs.predict(rows),
        lambda *_: forests.check(ours, theirs),
    )


def isolation():
    rows = np.vstack([normal(99_000, 10), uniform(1000, 10) * 6 - 3])
    planted = np.arange(len(rows)) >= 99_000
    config = EnsembleConfig.isolation_forest(100, 256)

    def check(*scores):
        ours, theirs = (metrics.roc_auc_score(planted, score) for score in scores)
        assert_array_less(theirs - QUALITY_MARGIN, ours)

    return Contest(
        lambda: Ensemble.fit(config, rows, 0, *rows.shape).predict(rows, len(rows)),
        lambda: -ensemble.IsolationForest(random_state=0).fit(rows).score_samples(rows),
        check,
    )


def arithmetic(operation, rows, columns):
    a, b = uniform(rows, columns), uniform(rows, columns, seed=1)
    own_a, own_b = ndutils.from_numpy(a), ndutils.from_numpy(b)
    return Contest(
        lambda: operation(own_a, own_b),
        lambda: operation(a, b),
        lambda ours, theirs: assert_allclose(ours.to_numpy(), theirs, rtol=1e-12),
    )


def least_squares():
    a, b = labelled(200_000, 10, n_classes=0)
    return Contest(
        lambda: linalg.lstsq(a, b)[0].to_numpy(),
        lambda: np.linalg.lstsq(a, b)[0],
        partial(assert_allclose, atol=1e-10),
    )


SCIPY, SKLEARN_BALL, SKLEARN_BRUTE = "SciPy cKDTree", "sklearn BallTree", "sklearn brute force"
CLASSIFIER, REGRESSOR = "sklearn RandomForestClassifier", "sklearn RandomForestRegressor"

# fmt: off
TARGETS = [
    Workload("kd-build", "KDTree build, 500,000 × 3", SCIPY,
             partial(build, cKDTree, 500_000, 3), 0.75),
    Workload("kd-knn", "KDTree, 50,000 queries, 500,000 × 3", SCIPY,
             partial(knn, KDTree, scipy_search, 500_000, 3, 50_000), 0.65),
    Workload("kd-knn-pykdtree", "KDTree, 50,000 queries, 500,000 × 3", "pykdtree",
             partial(knn, KDTree, pykdtree_search, 500_000, 3, 50_000), 0.85),
    Workload("kd-knn-8d", "KDTree, 5,000 queries, 100,000 × 8", SCIPY,
             partial(knn, KDTree, scipy_search, 100_000, 8, 5000), 0.65),
    Workload("kd-knn-single", "KDTree, one query a call, 500,000 × 3", SCIPY,
             knn_one_by_one, 0.25),
    Workload("kd-radius", "KDTree, 20,000 radius queries of about 30 hits", SCIPY,
             radius, 0.6),
    Workload("ball-knn", "BallTree, 1,000 queries, 100,000 × 8", SKLEARN_BALL,
             partial(knn, BallTree, sklearn_ball_search, 100_000, 8, 1000), 0.7),
    Workload("vp-knn", "VPTree, 1,000 queries, 100,000 × 8", SKLEARN_BALL,
             partial(knn, VPTree, sklearn_ball_search, 100_000, 8, 1000), 1.0),
    Workload("brute-knn", "BruteForce, 500 queries, 20,000 × 64", "cdist and argpartition",
             partial(knn, BruteForce, cdist_search, 20_000, 64, 500), 0.5),
    Workload("density", "Gaussian density, 1,000 queries, 50,000 × 3", "sklearn KDTree",
             density, 0.35),
    Workload("classifier-fit", "Forest classifier fit, 20,000 × 20", CLASSIFIER,
             partial(forest_fit, 5, 2), 0.35),
    Workload("regressor-fit", "Forest regressor fit, 20,000 × 20", REGRESSOR,
             partial(forest_fit, 7), 0.5),
    Workload("classifier-predict", "Forest classifier predict, 20,000 rows", CLASSIFIER,
             partial(forest_predict, 20_000, 5, 2), 0.8),
    Workload("regressor-predict", "Forest regressor predict, 20,000 rows", REGRESSOR,
             partial(forest_predict, 20_000, 7), 0.8),
    Workload("classifier-predict-single", "Forest classifier predict, one row", CLASSIFIER,
             partial(forest_predict, 1, 5, 2), 0.05),
    Workload("isolation", "Isolation forest fit and score, 100,000 × 10", "sklearn IsolationForest",
             isolation, 0.7),
    Workload("add", "a + b, a million elements", "NumPy",
             partial(arithmetic, operator.add, 1000, 1000), 1.5),
    Workload("matmul", "a @ b, 512 × 512", "NumPy",
             partial(arithmetic, operator.matmul, 512, 512), 4),
    Workload("lstsq", "lstsq, 200,000 × 10", "NumPy",
             least_squares, 2),
    Workload("unpickle", "Unpickling a KDTree, 500,000 × 3", "building it",
             unpickle, 0.5),
]

# Other sizes, metrics and precisions, and the peers at what they do best.
OTHERS = [
    Workload("kd-build-pykdtree", "KDTree build, 500,000 × 3", "pykdtree",
             partial(build, pykdtree.kdtree.KDTree, 500_000, 3)),
    Workload("kd-build-small", "KDTree build, 10,000 × 16", SCIPY,
             partial(build, cKDTree, 10_000, 16)),
    Workload("kd-knn-2d", "KDTree, 50,000 queries, 10,000 × 2", SCIPY,
             partial(knn, KDTree, scipy_search, 10_000, 2, 50_000)),
    Workload("kd-knn-16d", "KDTree, 500 queries, 50,000 × 16", SCIPY,
             partial(knn, KDTree, scipy_search, 50_000, 16, 500)),
    Workload("kd-knn-manhattan", "KDTree, Manhattan, 10,000 queries, 100,000 × 5", SCIPY,
             partial(knn, KDTree, scipy_search, 100_000, 5, 10_000, "manhattan")),
    Workload("kd-knn-chebyshev", "KDTree, Chebyshev, 10,000 queries, 100,000 × 5", SCIPY,
             partial(knn, KDTree, scipy_search, 100_000, 5, 10_000, "chebyshev")),
    Workload("kd-knn-float32", "KDTree, float32, 50,000 queries, 500,000 × 3", "pykdtree",
             partial(knn, KDTree, pykdtree_search, 500_000, 3, 50_000, dtype=np.float32)),
    Workload("brute-knn-sklearn", "BruteForce, 500 queries, 20,000 × 64", SKLEARN_BRUTE,
             partial(knn, BruteForce, sklearn_brute_search, 20_000, 64, 500)),
    Workload("brute-knn-512d", "BruteForce, 500 queries, 10,000 × 512", SKLEARN_BRUTE,
             partial(knn, BruteForce, sklearn_brute_search, 10_000, 512, 500)),
    Workload("classifier-fit-entropy", "Forest fit, entropy, 10 classes, 10,000 × 20", CLASSIFIER,
             partial(forest_fit, 5, 10, "entropy", n=10_000)),
    Workload("classifier-fit-binary", "Forest classifier fit, 20,000 × 100 of 0 or 1", CLASSIFIER,
             partial(forest_fit, 10, 2, width=100, binary=True)),
    Workload("regressor-fit-wide", "Forest regressor fit, 1,000 × 300", REGRESSOR,
             partial(forest_fit, 100, n=1000, width=300)),
]
# fmt: on
