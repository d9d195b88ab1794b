"""What a `SpatialResult` tells about the neighbours that it holds."""

import math

import numpy as np
import pytest
from arrays import STORAGES, assert_same, make
from numpy.testing import assert_allclose

from tamsket import InternalFailure, spatial

POINTS = np.random.default_rng(1).normal(size=(30, 3))
INDEX = spatial.BruteForce(POINTS)
# The second is too far away for a radius search to find anything.
QUERIES = np.array([[0, 0, 0], [50, 0, 0], [1, 1, 0]], float)
DISTANCES = np.linalg.norm(QUERIES[:, None] - POINTS, axis=2)

STATISTICS = {
    "min": np.min,
    "max": np.max,
    "radius": np.max,
    "mean": np.mean,
    "median": np.median,
    "var": np.var,
    "std": np.std,
    "quantile": np.quantile,
}
SEARCHES = {
    "knn": (lambda queries: INDEX.query_knn(queries, 4), np.argsort(DISTANCES)[:, :4]),
    "radius": (
        lambda queries: INDEX.query_radius(queries, 1.5),
        [np.flatnonzero(row <= 1.5) for row in DISTANCES],
    ),
}


@pytest.mark.parametrize(("search", "rows"), SEARCHES.values(), ids=SEARCHES)
def test_statistics_are_per_query(search, rows):
    distances = [DISTANCES[query, found] for query, found in enumerate(rows)]
    batch = search(QUERIES)
    parts = batch.split()
    assert [part.indices.tolist() for part in parts] == [list(found) for found in rows]
    assert [part.is_empty() for part in parts] == [len(found) == 0 for found in rows]
    assert not batch.is_empty()
    assert_same(batch.count(), np.float64([len(found) for found in rows]))
    for name, oracle in STATISTICS.items():
        arguments = [0.3] if name == "quantile" else []
        expected = [oracle(d, *arguments) if len(d) else math.nan for d in distances]
        singles = [getattr(part, name)(*arguments) for part in parts]
        assert {type(value) for value in singles} == {float}
        assert_allclose(singles, expected, rtol=1e-9)
        assert_same(getattr(batch, name)(*arguments), np.array(singles))


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize(("search", "rows"), SEARCHES.values(), ids=SEARCHES)
def test_centroid(search, rows, storage):
    data = make(POINTS, storage)
    expected = np.array([POINTS[found].mean(0) if len(found) else [np.nan] * 3 for found in rows])
    assert_allclose(search(QUERIES).centroid(data).to_numpy(), expected)
    assert search(QUERIES[0]).centroid(data).tolist() == pytest.approx(list(expected[0]))


def test_attributes_are_copies():
    result = INDEX.query_radius(QUERIES, 1.5)
    for name in ("indices", "distances", "counts"):
        before = getattr(result, name).tolist()
        getattr(result, name)[0] = 99
        assert getattr(result, name).tolist() == before
    assert INDEX.query_knn(QUERIES, 2).counts is None
    assert result.split()[0].counts is None


def test_results_without_elements():
    none = INDEX.query_knn(np.empty((0, 3)), 2)
    assert (none.is_empty(), none.split(), none.mean().tolist()) == (True, [], [])
    assert none.centroid(make(POINTS)).to_numpy().shape == (0, 3)

    flat = np.empty((1, 0))
    countless = spatial.BruteForce(flat).query_knn(np.empty((2**58, 0)), 0)
    assert countless.centroid(make(flat)).to_numpy().shape == (2**58, 0)


def test_refusals():
    result = INDEX.query_knn(QUERIES, 30)
    for q in (-0.1, 1.5, math.nan):
        with pytest.raises(ValueError, match="^quantile must be between 0 and 1$"):
            result.quantile(q)
    consumed = make(POINTS)
    spatial.KDTree.from_array(consumed, preserve_array=False)
    for data, error, message in [
        (POINTS, TypeError, "argument 'data'"),
        (make(POINTS, dtype="float32"), TypeError, "non-float64 arrays"),
        (consumed, RuntimeError, "Array consumed by tree"),
        (make(POINTS.ravel()), InternalFailure, "Expected 2D"),
        (make(POINTS[:29]), InternalFailure, "neighbour 29 is not among the 29 rows"),
    ]:
        with pytest.raises(error, match=message):
            result.centroid(data)
