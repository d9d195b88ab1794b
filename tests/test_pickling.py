"""What is saved, pickled or copied comes back the same."""

import copy
import multiprocessing
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest
from arrays import FLOATS
from indexes import METRICS
from states import CLASS_NAMES, INDEX_NAMES, answers, restore, specimen

from tamsket import spatial

VARIATIONS = [
    *((name, {}) for name in CLASS_NAMES),
    ("KDTree", {"copy": False}),
    ("VPTree", {"selection": "first", "copy": False}),
    ("VPTree", {"selection": "random"}),
    ("RPTree", {"projection": "sparse", "seed": 7}),
    ("AggTree", {"kernel": "triangular", "bandwidth": 2.0, "atol": 0.7}),
]


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize(("name", "options"), VARIATIONS)
def test_round_trips(name, options, dtype, rng, tmp_path):
    points, queries = rng.normal(size=(2, 70, 5)).astype(dtype)
    path = tmp_path / "saved"
    for metric in METRICS:
        original = specimen(name, points, metric=metric, **options)
        original.save(str(path))
        loaded = type(original).load(path=str(path))
        for twin in (loaded, pickle.loads(pickle.dumps(original)), copy.deepcopy(original)):
            assert type(twin) is type(original)
            assert twin.__getstate__() == original.__getstate__() == path.read_bytes()
            assert answers(twin, queries) == answers(original, queries)


@pytest.mark.parametrize("name", INDEX_NAMES)
def test_every_state_that_can_be_written_loads(name, rng):
    signalling_nan = np.array([[0x7F800001, 0xFFC00123]], np.uint32).view(np.float32)
    cases = [rng.normal(size=(n, 1)) for n in range(1, 35)]
    cases += [np.ones((33, 2)), np.empty((1, 0)), np.array([[np.inf, -np.inf]]), signalling_nan]
    if name != "AggTree":
        cases += [np.empty((0, 3)), np.empty((0, 0))]
    if name != "KDTree":
        cases.append(np.empty((5, 0)))
    if name in ("VPTree", "BruteForce"):
        cases.append(rng.choice([np.nan, np.inf, 1.0], size=(20, 2)))
    options = {} if name == "BruteForce" else {"leaf_size": 1}
    for points in cases:
        state = specimen(name, points, **options).__getstate__()
        assert restore(name, state).__getstate__() == state


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize("name", ["KDTree", "RPTree"])
def test_lists_longer_than_the_room_made_for_them_in_advance(name, dtype, rng):
    # Nodes, indices, points and boxes each pass the first mebibyte; in float64 the points and the
    # boxes also pass 8 MiB. The nodes of a random-projection tree hold lists of their own.
    points = rng.normal(size=(150_000, 8)).astype(dtype)
    state = getattr(spatial, name)(points, leaf_size=4).__getstate__()
    assert restore(name, state).__getstate__() == state


def test_a_restored_index_owns_its_points_and_replaces_all_that_was_there(rng):
    points = rng.normal(size=(9, 2))
    expected = points.tolist()
    index = specimen("KDTree", np.float32(points[:5]))
    index.data([0])
    index.__setstate__(state=specimen("KDTree", points, copy=False).__getstate__())
    points[:] = 0
    assert (index.dtype, index.data(range(9)).tolist()) == ("float64", expected)


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_indexes_answer_in_other_processes(method, rng):
    originals = [specimen(name) for name in CLASS_NAMES]
    queries = rng.normal(size=(600, 2))  # Enough for the worker threads, here and there.
    expected = [answers(original, queries) for original in originals]
    with ProcessPoolExecutor(2, multiprocessing.get_context(method)) as pool:
        assert list(pool.map(answers, originals, [queries] * len(originals))) == expected


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_an_object_holds_nothing_until_it_is_given_a_state(name, tmp_path):
    original = specimen(name)
    function, arguments, state = original.__reduce__()
    assert (function, arguments) == (spatial._reconstruct, (type(original),))
    blank = function(cls=type(original))
    with pytest.raises(ValueError):
        blank.__setstate__(state[:-1])
    with pytest.raises(TypeError, match="argument 'state'"):
        blank.__setstate__(bytearray(state))
    for call in (
        blank.__getstate__,
        blank.__reduce__,
        lambda: blank.save(str(tmp_path / "saved")),
        lambda: answers(blank, [0, 0]),
    ):
        with pytest.raises(ValueError, match="^Tree is uninitialized$"):
            call()
    assert not any(tmp_path.iterdir())


def test_reconstruct_compares_with_each_class_in_turn():
    compared = []

    class Unequal:
        def __eq__(self, other):
            compared.append(other.__name__)

    for stranger in (Unequal(), spatial.SpatialResult, "KDTree"):
        with pytest.raises(ValueError, match="^Unknown spatial type for reconstruction$"):
            spatial._reconstruct(stranger)
    assert " ".join(compared) == (
        "KDTree BallTree VPTree BruteForce RPTree AggTree ProjectionReducer"
    )


def test_an_index_cannot_be_replaced_while_it_is_being_searched():
    index = specimen("KDTree")

    class Saboteur:
        def __index__(self):
            index.__setstate__(index.__getstate__())

    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        index.query_knn([0, 0], Saboteur())
