"""Forests predict held-out data about as well as scikit-learn's with the same settings."""

import math

import numpy as np
import pytest
from sklearn import datasets
from sklearn.ensemble import IsolationForest, RandomForestClassifier, RandomForestRegressor
from sklearn.metrics import accuracy_score, r2_score, roc_auc_score
from sklearn.model_selection import KFold

from tamsket import Ensemble, EnsembleConfig

N_TREES = 100
TOLERANCE = 0.03


def held_out_scores(config, peer, score, data, labels):
    """Our score and the peer's, each averaged over the same folds."""
    scores = []
    for train, test in KFold(3, shuffle=True, random_state=0).split(data):
        forest = Ensemble.fit(config, data[train], labels[train], *data[train].shape)
        ours = forest.predict(data[test], len(test))
        theirs = peer.fit(data[train], labels[train]).predict(data[test])
        scores.append([score(labels[test], ours), score(labels[test], theirs)])
    return np.mean(scores, axis=0)


@pytest.mark.parametrize("name", ["iris", "wine", "breast_cancer", "digits"])
def test_classifier_accuracy(name):
    data, classes = getattr(datasets, f"load_{name}")(return_X_y=True)
    config = EnsembleConfig.random_forest_classifier(N_TREES, classes.max() + 1)
    max_features = math.ceil(math.sqrt(data.shape[1]))
    peer = RandomForestClassifier(N_TREES, max_features=max_features, random_state=0)
    ours, theirs = held_out_scores(config, peer, accuracy_score, data, classes.astype(float))
    assert ours >= theirs - TOLERANCE


def test_regressor_r2():
    data, targets = datasets.load_diabetes(return_X_y=True)
    config = EnsembleConfig.random_forest_regressor(N_TREES)
    peer = RandomForestRegressor(N_TREES, max_features=math.ceil(data.shape[1] / 3), random_state=0)
    ours, theirs = held_out_scores(config, peer, r2_score, data, targets)
    assert ours >= theirs - TOLERANCE


def test_isolation_forest_finds_planted_outliers():
    rng = np.random.default_rng(0)
    data = np.vstack([rng.normal(size=(2000, 6)), rng.uniform(-3, 3, size=(100, 6))])
    planted = np.arange(len(data)) >= 2000
    forest = Ensemble.fit(EnsembleConfig.isolation_forest(N_TREES, 256), data, 0, *data.shape)
    peer = IsolationForest(n_estimators=N_TREES, max_samples=256, random_state=0).fit(data)
    ours = roc_auc_score(planted, forest.predict(data, len(data)))
    assert ours >= roc_auc_score(planted, -peer.score_samples(data)) - TOLERANCE
