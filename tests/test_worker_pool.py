"""The worker pool. Its size is settled once, so each case runs in a process of its own."""

import os
import sys

import pytest
from processes import run_python

FIT = """
import hashlib, os
import numpy as np
from tamsket import Ensemble, EnsembleConfig

data = np.random.default_rng(0).normal(size=(600, 5))

def fit():
    digest = hashlib.sha256()
    for config in (
        EnsembleConfig.random_forest_classifier(16, 9),
        EnsembleConfig.random_forest_regressor(16),
        EnsembleConfig.isolation_forest(16, 32),
    ):
        forest = Ensemble.fit(config, data, data[:, 0] * data[:, 1], *data.shape)
        digest.update(forest.predict(data + 0.1, len(data)))
    return digest.hexdigest()
"""


def run(script, **settings):
    """The words that `script` prints, after FIT."""
    return run_python("-c", FIT + script, **settings).split()


def test_results_do_not_depend_on_the_number_of_workers():
    results = [run("print(fit())", TAMSKET_NUM_THREADS=count) for count in ("1", "3", "1000000")]
    assert results[0] == results[1] == results[2]


PROCESSORS = "as many as the usable processors"
TREES = 16  # in each forest that FIT makes, and so the most threads that it can use


@pytest.mark.skipif(sys.platform != "linux", reason="counts threads in /proc")
@pytest.mark.parametrize(
    ("settings", "expected"),
    [
        ({"TAMSKET_NUM_THREADS": "3", "OMP_NUM_THREADS": "5"}, 3),
        ({"TAMSKET_NUM_THREADS": "0", "OMP_NUM_THREADS": "5,2"}, PROCESSORS),
        ({"TAMSKET_NUM_THREADS": "4 or so", "OMP_NUM_THREADS": "-2"}, PROCESSORS),
        ({"TAMSKET_NUM_THREADS": "0", "OMP_NUM_THREADS": "2"}, PROCESSORS),
        ({"TAMSKET_NUM_THREADS": "-2", "OMP_NUM_THREADS": "2"}, PROCESSORS),
        ({"TAMSKET_NUM_THREADS": "3,5", "OMP_NUM_THREADS": "2"}, 2),
        ({"TAMSKET_NUM_THREADS": "+3", "OMP_NUM_THREADS": "2"}, 3),
        ({"TAMSKET_NUM_THREADS": "", "OMP_NUM_THREADS": "2"}, 2),
        ({"TAMSKET_NUM_THREADS": "9" * 30, "OMP_NUM_THREADS": "2"}, TREES),
        ({"OMP_NUM_THREADS": "2,5"}, PROCESSORS),
        ({}, PROCESSORS),
    ],
)
def test_size_comes_from_the_environment_and_then_the_usable_processors(settings, expected):
    # Three processors, where there are so many, tell the processors from every other count here.
    script = """
os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:3])
others = len(os.listdir("/proc/self/task")) - 1
fit()
print(len(os.listdir("/proc/self/task")) - others, len(os.sched_getaffinity(0)))
"""
    threads, processors = map(int, run(script, **settings))
    assert threads == (processors if expected is PROCESSORS else expected)


def test_a_child_forked_after_first_use_works_and_exits():
    script = """
before = fit()
if os.fork() == 0:
    raise SystemExit(fit() != before)
print(os.wait()[1], fit() == before)
"""
    assert run(script, TAMSKET_NUM_THREADS="4") == ["0", "True"]


@pytest.mark.skipif(
    sys.platform != "linux" or "LD_PRELOAD" in os.environ,
    reason="limits the address space, which a sanitizer reserves beforehand, by /proc",
)
@pytest.mark.parametrize("megabytes", [30, 60, 100])
def test_new_workers_that_run_out_of_memory_raise(megabytes):
    script = f"""
import resource
from tamsket import spatial

points = np.random.default_rng(0).random((200_000, 2))
tree = spatial.KDTree(points)
in_use = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, [in_use + ({megabytes} << 20)] * 2)
try:
    tree.query_radius(points, 0.01)
except MemoryError:
    print("raised")
"""
    assert run(script, TAMSKET_NUM_THREADS="8") == ["raised"]
