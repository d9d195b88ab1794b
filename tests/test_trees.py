"""Growing single trees and ensembles, and predicting with them."""

import itertools
import math

import numpy as np
import pytest
import reference_trees as reference
from numpy.testing import assert_array_equal
from reference_trees import Settings

from tamsket import (
    Ensemble,
    EnsembleConfig,
    InternalFailure,
    SplitCriterion,
    SplitGeometry,
    TaskType,
    Tree,
    TreeConfig,
)

NAN, INF = math.nan, math.inf


def tree_config(settings):
    options = dict(vars(settings))
    task, criterion = options.pop("task"), options.pop("criterion")
    projected, density = options.pop("projected"), options.pop("density")
    return TreeConfig(
        getattr(TaskType, task)(),
        criterion=getattr(SplitCriterion, criterion)(),
        split_geometry=SplitGeometry.random_projection() if projected else None,
        projection_type=None if density is None else "sparse",
        projection_density=density,
        **options,
    )


def fit(config, data, labels):
    """Fits on rows, or on the values of a single feature."""
    data = np.array(data, dtype=float).reshape(len(data), -1)
    model = Tree if isinstance(config, TreeConfig) else Ensemble
    return model.fit(config, data, np.array(labels, dtype=float), *data.shape)


def predict(model, data):
    return model.predict(np.array(data, dtype=float), len(data)).tolist()


def make_rows(kind, rng, n, width):
    if kind == "smooth":
        return rng.normal(size=(n, width))
    if kind == "tied":
        return rng.integers(-1, [1, 4, 1, 2, 12][:width], size=(n, width)).astype(float)
    if kind == "close":  # Chains of values, each too near the next to be told from it.
        return rng.integers(0, 3, size=(n, width)) + rng.integers(0, 40, size=(n, width)) * 4e-13
    wild = [NAN, -NAN, INF, -INF, 0.0, -0.0, 1.7e308, 1.6e308, -1.7e308, 1e9, 1e9 + 2**-23]
    return np.where(rng.random((n, width)) < 0.3, rng.choice(wild, (n, width)), rng.random((n, 1)))


def make_problem(kind, settings, n):
    """Training rows, their labels, and rows to predict that begin with the training rows."""
    rng = np.random.default_rng(settings.seed)
    rows = make_rows(kind, rng, n + 30, 3 if settings.projected and not settings.density else 5)
    if settings.task == "regression":  # Repeated labels leave it to rounding whether a node splits.
        labels = rng.choice([0.1, 0.7, 1e3 / 3], n) + rng.normal(size=n) * (kind == "smooth")
    else:
        labels = (rng.integers(0, 3, n) + (rows[:n, 1] > 0.5)).astype(float)
    return rows[:n], labels, rows


SEARCHES = [
    Settings(task, criterion, n_classes=5, projected=projected, density=density)
    for task, criterion in [
        ("classification", "gini"),
        ("classification", "entropy"),
        ("classification", "random"),
        ("regression", "mse"),
        ("regression", "random"),
        ("anomaly_detection", "random"),
        ("anomaly_detection", "gini"),
    ]
    for projected, density in [(False, None), (True, None), (True, 0.3)]
]
LIMITS = [
    {},
    {"max_features": 2, "min_samples_split": 0, "min_samples_leaf": 0},
    {"max_features": 0, "min_samples_split": 9, "max_depth": 5},
    {"max_features": 99, "min_samples_leaf": 4},
]


def search_name(settings):
    geometry = "axis" if not settings.projected else "sparse" if settings.density else "dense"
    return f"{settings.task}-{settings.criterion}-{geometry}"


@pytest.mark.parametrize("search", SEARCHES, ids=search_name)
def test_tree_matches_the_reference_to_the_bit(search):
    cases = itertools.product(["smooth", "tied", "close", "wild"], LIMITS)
    for seed, (kind, limits) in enumerate(cases):
        settings = Settings(**vars(search) | limits | {"seed": seed})
        data, labels, rows = make_problem(kind, settings, 70)
        tree = fit(tree_config(settings), data, labels)
        expected = reference.Tree(settings, list(zip(data.tolist(), labels.tolist())))
        values, lengths = zip(*map(expected.route, rows.tolist()))

        case = f"{kind} rows, {limits}"
        assert (tree.n_nodes, tree.max_depth_reached) == (expected.n_nodes, expected.depth), case
        assert_array_equal(tree.predict(rows, len(rows)), values, case)
        assert_array_equal(tree.predict_path_lengths(rows, len(rows)), lengths, case)
        scores = [reference.anomaly_score(length, len(data)) for length in lengths]
        assert_array_equal(tree.predict_anomaly_scores(rows, len(rows)), scores, case)


@pytest.mark.parametrize("search", SEARCHES[::3] + SEARCHES[1::9], ids=search_name)
@pytest.mark.parametrize(
    ("bootstrap", "max_samples"),
    [(True, None), (True, 9), (False, None), (False, 9), (False, 40), (False, 500)],
)
def test_ensemble_matches_the_reference_to_the_bit(search, bootstrap, max_samples):
    options = {"n_trees": 4, "bootstrap": bootstrap, "max_samples": max_samples, "seed": 2**64 - 2}
    data, labels, rows = make_problem("tied" if bootstrap else "smooth", search, 50)
    ensemble = fit(EnsembleConfig(tree_config=tree_config(search), **options), data, labels)
    samples = list(zip(data.tolist(), labels.tolist()))
    expected = reference.ensemble_predictions(search, samples, rows.tolist(), **options)
    # Enough copies of the rows to take prediction through more than one block.
    assert predict(ensemble, np.tile(rows, (60, 1))) == expected * 60


CLASSIFIER = TreeConfig.classification(3)
STUMP = TreeConfig(TaskType.classification(), max_depth=1)


@pytest.mark.parametrize(
    ("config", "data", "labels", "n_nodes", "depth", "probes", "expected"),
    [
        (CLASSIFIER, [1, 2, 3, 4], [0, 0, 1, 1], 3, 1, [2.5, 2.6, NAN], [0, 1, 1]),
        (TreeConfig.regression(), [1, 2, 3, 4], [1, 1, 3, 3], 3, 1, [2.5, 2.6], [1, 3]),
        # Of two equal gains the lower cut wins, and of two equal votes the higher class.
        (STUMP, [1, 2, 3], [0, 1, 0], 3, 1, [1, 2, 3], [0, 1, 1]),
        # No cut of an exclusive-or gains anything.
        (CLASSIFIER, [[0, 0], [0, 1], [1, 0], [1, 1]], [0, 1, 1, 0], 1, 0, [[0, 0]], [1]),
        (CLASSIFIER, [0, 5e-13], [1, 0], 1, 0, [0], [1]),
        # Labels are truncated, and negative ones and NaN mean class 0.
        (CLASSIFIER, [1, 2, 3, 4], [NAN, -7, 1.2, 1.9], 3, 1, [1, 4], [0, 1]),
        (TreeConfig.classification(2**64 - 1), [1, 2], [3, 2**60], 3, 1, [1, 2], [3, 2**60]),
    ],
)
def test_trees_worked_out_by_hand(config, data, labels, n_nodes, depth, probes, expected):
    tree = fit(config, data, labels)
    assert (tree.n_nodes, tree.max_depth_reached) == (n_nodes, depth)
    assert predict(tree, probes) == expected


@pytest.mark.parametrize("min_samples_leaf", [0, 1])
@pytest.mark.parametrize(
    "pair",
    [(2.0**53 - 1, 2.0**53), (1.6e308, 1.7e308), (-1.7e308, -1.6e308), (-INF, INF), (0, NAN)],
)
def test_threshold_separates_values_whose_midpoint_does_not(pair, min_samples_leaf):
    config = TreeConfig(TaskType.classification(), min_samples_leaf=min_samples_leaf)
    assert predict(fit(config, pair, [0, 1]), pair) == [0, 1]


@pytest.mark.parametrize("filler", [NAN, INF, -INF])
def test_a_constant_feature_that_is_not_finite_does_not_stop_growth(filler):
    data = [[filler, value] for value in (1, 3, 2, 4)]
    assert predict(fit(TreeConfig.classification(2), data, [0, 0, 1, 1]), data) == [0, 0, 1, 1]


@pytest.mark.parametrize("n", [256, 257, 65_536, 65_537])
def test_the_greatest_of_many_distinct_values_is_told_from_the_least(n):
    data = np.random.default_rng(0).permutation(n)
    tree = fit(CLASSIFIER, data, data == n - 1)
    assert (tree.n_nodes, predict(tree, [0, n - 1.5, n - 1.4])) == (3, [0, 0, 1])


def test_anomaly_detection_splits_on_projections():
    rows = np.random.default_rng(0).normal(size=(300, 9))
    rows[0] += 8
    config = TreeConfig.isolation(256)
    config.split_geometry = SplitGeometry.random_projection()
    scores = predict(fit(EnsembleConfig(50, config, False, 256), rows, []), rows)
    assert scores[0] > 0.7 > max(scores[1:])


def test_trees_thousands_of_levels_deep():
    # With alternating labels, every best cut takes one sample off an end.
    data = np.arange(5000.0)
    labels = (data % 2).tolist()
    tree = fit(TreeConfig.classification(2), data, labels)
    assert tree.max_depth_reached == 4999
    assert predict(tree, data) == labels
    forest = fit(EnsembleConfig(3, TreeConfig.classification(2), bootstrap=False), data, labels)
    assert predict(forest, data) == labels


@pytest.mark.parametrize(
    ("config", "expected"),
    [
        (EnsembleConfig.random_forest_classifier(0, 4), 3),
        (EnsembleConfig.random_forest_classifier(0, 0), 0),
        (EnsembleConfig.random_forest_regressor(0), NAN),
        (EnsembleConfig.isolation_forest(0, 4), NAN),
        (EnsembleConfig(2, TreeConfig.classification(4), max_samples=0), 3),
        (EnsembleConfig(2, TreeConfig.regression(), max_samples=0), 0),
        (EnsembleConfig.isolation_forest(2, 0), 0.5),
        (EnsembleConfig.isolation_forest(2, 1), 0.5),
    ],
)
def test_ensembles_without_trees_or_samples(config, expected):
    assert_array_equal(predict(fit(config, [1, 2, 3], [0, 1, 1]), [1, 9]), [expected] * 2)


def test_empty_shapes():
    nothing = np.empty(0)
    config = TreeConfig(TaskType.regression(), min_samples_split=0)
    assert Tree.fit(config, nothing, nothing, 0, 2**40).n_nodes == 1
    assert Tree.fit(config, nothing, [1, 2], 2, 0).predict(nothing, 3).tolist() == [1.5] * 3
    with pytest.raises(InternalFailure, match="0 features"):
        Ensemble.fit(EnsembleConfig.random_forest_regressor(3), nothing, [1, 2], 2, 0)


@pytest.mark.parametrize(
    ("model", "config"),
    [
        (Tree, TreeConfig.classification(2)),
        (Ensemble, EnsembleConfig(20, TreeConfig.classification(2), bootstrap=False)),
    ],
)
def test_false_sizes_and_labels_are_refused(model, config):
    data, labels, nothing = np.arange(6.0), [0, 1, 1], np.empty(0)
    with pytest.raises(
        ValueError, match=r"^Data size 6 doesn't match n_samples \* n_features \(4\)$"
    ):
        model.fit(config, data, labels, 2, 2)
    with pytest.raises(ValueError, match="^Data size 6 doesn't match"):
        model.fit(config, data, labels, 2**63 + 3, 2)  # The product wraps around to 6.
    with pytest.raises(InternalFailure, match="a label for each"):
        model.fit(config, data, labels[:2], 3, 2)
    with pytest.raises(InternalFailure, match="a label for each"):
        model.fit(config, nothing, labels, 2**40, 0)
    for label in (2, INF):
        with pytest.raises(InternalFailure, match="out of range"):
            model.fit(config, data, [0, 1, label], 3, 2)

    fitted = model.fit(config, data.reshape(2, 3), [*labels, 99], 3, 2)
    assert fitted.predict(data, 2).tolist() == labels[:2]
    assert fitted.predict(nothing, 0).shape == (0,)
    for n_samples in (4, 2**40, 2**63 + 1):
        with pytest.raises(InternalFailure, match="too small"):
            fitted.predict(data, n_samples)


def test_counts_beyond_memory_are_a_memory_error():
    with pytest.raises(MemoryError):
        Tree.fit(TreeConfig.isolation(256), np.empty(0), 0, 2**40, 0)
    with pytest.raises(MemoryError):
        fit(EnsembleConfig.random_forest_regressor(2**62), [1, 2], [1, 2])


def test_fitted_models_describe_themselves():
    tree = fit(TreeConfig.classification(2), [[1, 0], [2, 0], [3, 0]], [0, 1, 1])
    assert repr(tree) == "Tree(n_nodes=3, n_features=2, max_depth=1, task_type=Classification)"
    assert (tree.n_features, tree.n_training_samples) == (2, 3)
    forest = fit(EnsembleConfig.isolation_forest(5, 2), [1, 2, 3], [])
    assert repr(forest) == "Ensemble(n_trees=5, n_training_samples=3)"
    assert (forest.n_trees, forest.n_training_samples) == (5, 3)

    scores = forest.predict([[1], [2]], n_samples=2)
    assert (type(scores), scores.dtype, scores.flags.writeable) == (np.ndarray, np.float64, True)
