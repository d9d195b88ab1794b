"""Every public callable, with each of its arguments in turn replaced by something hostile.

Each call must end in a result or in a Python exception, leave its receiver as it was if it fails,
and leak nothing.
"""

import contextlib
import ctypes
import functools
import gc
import inspect
import math
import pickle
import sys

import numpy as np
import pytest

import tamsket
from tamsket import (
    Array,
    Ensemble,
    EnsembleConfig,
    Generator,
    InternalFailure,
    TaskType,
    Tree,
    TreeConfig,
    spatial,
)

pytestmark = [pytest.mark.filterwarnings("ignore"), pytest.mark.usefixtures("scratch_directory")]

POINTS = np.array([[4.0, 1, 0], [1, 5, 2], [0, 2, 9]])
LABELS = [0, 1, 1]
INDEXES = [getattr(spatial, name) for name in spatial.__all__[3:]]


@pytest.fixture
def scratch_directory(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)


def receivers():
    """Objects of every class that has methods, in their ordinary and their unusual states."""
    tree_config = TreeConfig.classification(2)
    ensemble_config = EnsembleConfig(3, tree_config)
    return [
        *(Array.asarray(POINTS).astype(dtype) for dtype in ("float64", "float32", "int64")),
        Array.asarray(POINTS)[1:, ::2],
        Array.zeros([2**50, 0]),
        consumed_array(),
        Generator.from_seed(1),
        *(index(POINTS.astype(dtype)) for index in INDEXES for dtype in "df"),
        *(
            index(np.eye(40, 3), leaf_size=1)
            for index in INDEXES
            if index is not spatial.BruteForce
        ),
        *(index(np.zeros(shape)) for index in INDEXES[:2] for shape in [(0, 3), (3, 0)]),
        spatial._reconstruct(spatial.KDTree),
        spatial.KDTree(POINTS).query_radius(POINTS, 6),
        spatial.KDTree(POINTS).query_knn(POINTS[0], 0),
        spatial.ProjectionReducer(3, 2),
        tree_config,
        ensemble_config,
        Tree.fit(tree_config, POINTS, LABELS, 3, 3),
        Ensemble.fit(ensemble_config, POINTS, LABELS, 3, 3),
    ]


def consumed_array():
    a = Array.ones([2, 2])
    spatial.KDTree.from_array(a, preserve_array=False)
    return a


def sound_argument(parameter, owner):
    """A value that lets a call get as far as the argument under attack."""
    if parameter.default not in (inspect.Parameter.empty, None):
        return parameter.default
    match parameter.name:
        case "a" | "b" | "array" | "other" | "data" | "query" | "queries":
            return Array.asarray(POINTS)
        case "v" | "labels" | "weights":
            return LABELS
        case "arr":
            return POINTS
        case "arrays":
            return [Array.asarray(POINTS)]
        case "shape":
            return [3, 3]
        case "indices":
            return [0, 1]
        case "low" | "min" | "q" | "key":
            return 0
        case "dtype":
            return "float64"
        case "path":
            return "saved"
        case "state":
            with contextlib.suppress(ValueError):
                return owner.__getstate__()
        case "cls":
            return spatial.KDTree
        case "task_type":
            return TaskType.regression()
        case "config" if owner is Ensemble:
            return EnsembleConfig.random_forest_classifier(3, 2)
        case "config" | "tree_config":
            return TreeConfig.classification(2)
        case "kernel" | "normalize" | "criterion" | "split_geometry" | "projection_type":
            return None
    return 3


class Treacherous:
    """Stands for a number or an array, but first runs `action`."""

    def __init__(self, action):
        self.action = action

    def __index__(self):
        self.action()
        return 1

    def __float__(self):
        return float(self.__index__())

    def to_numpy(self, dtype):
        self.action()
        return POINTS


class LongerThanItIs(list):
    def __len__(self):
        return 2**62


def meddle_with(receiver):
    """Tries everything that changes or takes away what `receiver` holds."""
    for meddle in [
        lambda: receiver.__setstate__(type(receiver)(np.ones((1, 1))).__getstate__()),
        lambda: spatial.KDTree.from_array(receiver, preserve_array=False),
        lambda: receiver.__setitem__((0, 0), -1),
        lambda: receiver.standard_normal([1]),
    ]:
        with contextlib.suppress(AttributeError, TypeError):
            return meddle()


def hostile_values():
    unaligned = np.frombuffer(bytes(1) + POINTS.tobytes(), offset=1).reshape(3, 3)
    specials = np.array([[math.nan, math.inf, 0], [-math.inf, 1e308, 5e-324], [1, -1e308, 1]])
    numbers = [0, -1, math.nan, math.inf, -math.inf, 1e308, 2**50, 2**63 - 1, -(2**63), 2**64 - 1]
    shapes = [(), (0,), (0, 3), (3, 0), (0, 0), (2**50, 0), (0, 2**50), (3, 3, 3), (2, 3000)]
    return [
        *numbers,
        *([number] * 3 for number in numbers),
        *(np.ones(shape) for shape in shapes),
        *(Array.ones(shape) for shape in [*shapes, [1] * 3000]),
        *(
            kind(x)
            for x in (specials, unaligned)
            for kind in (np.asarray, memoryview, Array.asarray)
        ),
        np.tile(specials, (30, 1)),
        specials.astype("f"),
        POINTS.astype(">d"),
        np.broadcast_to(1.0, (3, 3)),
        np.broadcast_to(1.0, (2**50, 3)),
        Array.asarray(POINTS)[::2],
        consumed_array(),
        *["", "\0", "\ud800", b"", b"\0\x90"],
        *[None, 2**1024, [], [[]], [[1], []], {}, object(), int],
        *[range(2**60), LongerThanItIs([1, 1]), slice(2**70, None, -(2**70))],
        Treacherous(lambda: 1 / 0),
        [Treacherous(lambda: 1 / 0)],
    ]


def public_callables(owner):
    hooks = ("__getstate__", "__setstate__", "__reduce__", "__array__")
    for name in vars(owner if inspect.ismodule(owner) or inspect.isclass(owner) else type(owner)):
        member = inspect.getattr_static(owner, name)
        if inspect.isclass(owner) != isinstance(member, staticmethod) or name.endswith("buffer__"):
            continue
        if inspect.isgetsetdescriptor(member):
            yield functools.partial(setattr, owner, name)
        elif inspect.ismethodwrapper(getattr(owner, name)) or name in (*hooks, "_reconstruct"):
            yield getattr(owner, name)
        elif inspect.isbuiltin(getattr(owner, name)) and name != "__new__":
            yield getattr(owner, name)
    if inspect.isclass(owner) and owner.__text_signature__:
        yield owner


def fingerprint(owner):
    with contextlib.suppress(TypeError, ValueError, pickle.PicklingError):
        return pickle.dumps(owner)
    with contextlib.suppress(RuntimeError):
        return repr(owner)


def planned_calls(owner, values):
    for function in public_callables(owner):
        parameters = inspect.signature(function).parameters.values()
        sound = [sound_argument(parameter, owner) for parameter in parameters]
        yield function, sound
        for i, parameter in enumerate(parameters):
            for value in values:
                # Probes take time but no memory, so a huge number of them is simply carried out.
                if not (parameter.name == "n_probes" and isinstance(value, int) and value > 1):
                    yield function, [*sound[:i], value, *sound[i + 1 :]]


def succeeds(function, arguments):
    try:
        function(*arguments)
    except SystemError:
        raise
    except (Exception, InternalFailure):
        return False
    return True


MODULES = [tamsket.ndutils, tamsket.linalg, tamsket.stats, tamsket.random, spatial]
CLASSES = {
    member
    for module in (tamsket, spatial)
    for member in map(vars(module).get, module.__all__)
    if inspect.isclass(member) and member is not InternalFailure
}
OWNERS = [*MODULES, *sorted(CLASSES, key=repr), *receivers()]
every_owner = pytest.mark.parametrize(
    "owner", OWNERS, ids=lambda owner: getattr(owner, "__name__", f"a {type(owner).__name__}")
)


@every_owner
def test_a_result_or_an_exception_and_nothing_half_changed(owner):
    meddler = Treacherous(lambda: meddle_with(owner))
    row, rows = [], []
    emptier = Treacherous(lambda: (row.clear(), rows.clear()))
    for function, arguments in planned_calls(
        owner, [*hostile_values(), meddler, [meddler], row, rows]
    ):
        row[:], rows[:] = [1, emptier, 1], [row] * 3
        before = fingerprint(owner)
        if not succeeds(function, arguments):
            assert fingerprint(owner) == before, (function, arguments)


class HeapFigures(ctypes.Structure):
    _fields_ = [("figures", ctypes.c_size_t * 10)]


def bytes_in_use():
    """What the C library's allocator has handed out, where it tells; and else 0."""
    mallinfo = getattr(ctypes.CDLL(None), "mallinfo2", None)
    if mallinfo is None:
        return 0
    mallinfo.restype = HeapFigures
    _, _, _, _, mapped, _, _, on_heap, _, _ = mallinfo().figures
    return mapped + on_heap


@pytest.mark.skipif(sys.getallocatedblocks() == 0, reason="a sanitizer has taken over the heap")
@every_owner
def test_repeated_calls_leak_nothing(owner):
    values = [math.nan, 2**64, [[1], []], POINTS.copy(), memoryview(POINTS), Treacherous(int), "?"]
    calls = list(planned_calls(owner, values))
    watched = [owner, type(owner), Array, *(a for _, row in calls for a in row if gc.is_tracked(a))]
    watched += values

    def after(rounds):
        for function, arguments in calls * rounds:
            succeeds(function, arguments)
        gc.collect()
        sys._clear_type_cache()  # It holds on to the attribute names that NumPy makes.
        return [sys.getrefcount(x) for x in watched], sys.getallocatedblocks(), bytes_in_use()

    rounds = 200
    references, blocks, size = after(5)
    references_now, blocks_now, size_now = after(rounds)
    assert references_now == references
    assert blocks_now - blocks < rounds
    assert size_now - size < rounds * 32
