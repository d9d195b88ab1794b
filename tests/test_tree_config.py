"""The configuration classes of the tree engine."""

import numpy as np
import pytest

from tamsket import (
    Ensemble,
    EnsembleConfig,
    SplitCriterion,
    SplitGeometry,
    TaskType,
    Tree,
    TreeConfig,
)


@pytest.mark.parametrize(
    ("cls", "names"),
    [
        (TaskType, ["classification", "regression", "anomaly_detection"]),
        (SplitCriterion, ["gini", "entropy", "mse", "random"]),
        (SplitGeometry, ["axis", "random_projection"]),
        (Tree, []),
        (Ensemble, []),
    ],
)
def test_objects_come_only_from_static_methods(cls, names):
    for name in names:
        assert repr(getattr(cls, name)()) == f"{cls.__name__}.{name.upper()}"
    assert cls.__module__ == "builtins"
    with pytest.raises(TypeError):
        cls()


def test_defaults_and_presets():
    text = (
        "TreeConfig(task_type={}, max_depth={}, min_samples_split=2, min_samples_leaf=1, "
        "max_features={}, criterion={}, split_geometry=Axis, seed=0)"
    ).format
    for config, fields in [
        (TreeConfig(TaskType.classification()), ("Classification", None, None, "Gini")),
        (TreeConfig(TaskType.regression(), criterion=None), ("Regression", None, None, "Mse")),
        (TreeConfig(TaskType.anomaly_detection()), ("AnomalyDetection", None, None, "Random")),
        (TreeConfig.classification(3), ("Classification", None, None, "Gini")),
        (TreeConfig.regression(), ("Regression", None, None, "Mse")),
        (TreeConfig.isolation(256), ("AnomalyDetection", "Some(8)", "Some(1)", "Random")),
    ]:
        assert repr(config) == text(*fields)

    depths = [TreeConfig.isolation(n).max_depth for n in (0, 1, 2, 3, 4, 257, 2**64 - 1)]
    assert depths == [0, 0, 1, 2, 2, 9, 64]

    text = "EnsembleConfig(n_trees=5, bootstrap={}, max_samples={}, seed=42)".format
    assert repr(EnsembleConfig(5, TreeConfig.regression())) == text("true", None)
    assert repr(EnsembleConfig.random_forest_classifier(5, 3)) == text("true", None)
    assert repr(EnsembleConfig.random_forest_regressor(5)) == text("true", None)
    assert repr(EnsembleConfig.isolation_forest(5, 256)) == text("false", "Some(256)")


def test_properties():
    tree, ensemble = TreeConfig.isolation(8), EnsembleConfig.isolation_forest(1, 8)
    tree.max_depth, tree.min_samples_split, tree.min_samples_leaf = None, 0, 7
    tree.max_features, tree.seed = np.int64(5), 2**64 - 1
    tree.split_geometry = SplitGeometry.random_projection()
    assert repr(tree) == (
        "TreeConfig(task_type=AnomalyDetection, max_depth=None, min_samples_split=0, "
        "min_samples_leaf=7, max_features=Some(5), criterion=Random, "
        f"split_geometry=RandomProjection, seed={2**64 - 1})"
    )
    assert (tree.max_depth, tree.min_samples_leaf, tree.max_features) == (None, 7, 5)
    assert repr(tree.split_geometry) == "SplitGeometry.RANDOM_PROJECTION"
    ensemble.n_trees, ensemble.bootstrap, ensemble.max_samples, ensemble.seed = 3, np.True_, None, 9
    assert repr(ensemble) == "EnsembleConfig(n_trees=3, bootstrap=true, max_samples=None, seed=9)"
    assert ensemble.bootstrap is True


REGRESSION = TaskType.regression()


@pytest.mark.parametrize(
    ("action", "error", "message"),
    [
        (lambda c: TreeConfig(REGRESSION, criterion="gini"), TypeError, "cast as 'SplitCriterion'"),
        (lambda c: TreeConfig(REGRESSION, projection_type=5), TypeError, "'projection_type'"),
        (lambda c: TreeConfig(REGRESSION, n_classes=None), TypeError, "'n_classes'"),
        (lambda c: TreeConfig.isolation(-1), OverflowError, None),
        (lambda c: EnsembleConfig(1, c, bootstrap=1), TypeError, "'bootstrap'"),
        (lambda c: Ensemble.fit(c, [1], [1], 1, 1), TypeError, "'config'"),
        (lambda c: setattr(c, "seed", None), TypeError, "'value'"),
        (lambda c: setattr(c, "split_geometry", None), TypeError, "'value'"),
        (lambda c: setattr(c, "n_classes", 3), AttributeError, None),
        (lambda c: delattr(c, "max_depth"), AttributeError, "can't delete attribute"),
    ],
)
def test_refusals(action, error, message):
    with pytest.raises(error, match=message):
        action(TreeConfig.regression())


def test_only_the_exact_text_sparse_with_projections_gives_sparse_directions():
    data = np.random.default_rng(0).normal(size=(50, 6))

    def paths(geometry, **options):
        config = TreeConfig(TaskType.anomaly_detection(), split_geometry=geometry, **options)
        config.split_geometry = SplitGeometry.random_projection()
        return Tree.fit(config, data, 0, *data.shape).predict_path_lengths(data, 50).tolist()

    projected = SplitGeometry.random_projection()
    dense, sparse = paths(projected), paths(projected, projection_type="sparse")
    assert dense != sparse == paths(projected, projection_type="sparse", projection_density=0.3)
    assert dense == paths(projected, projection_type="Sparse", projection_density=0.3)
    assert dense == paths(SplitGeometry.axis(), projection_type="sparse")


def test_configurations_are_copied_when_they_are_passed():
    tree_config = TreeConfig.regression()
    config = EnsembleConfig(1, tree_config, bootstrap=False)
    tree_config.max_depth = 0

    class Meddler:
        def __index__(self):
            config.n_trees = 7
            return 2

    forest = Ensemble.fit(config, [1, 2], [1, 5], Meddler(), 1)
    assert forest.n_trees == 1
    assert forest.predict([1, 2], 2).tolist() == [1, 5]
