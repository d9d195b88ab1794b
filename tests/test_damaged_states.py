"""A state that does not describe a sound index is refused before anything can search it."""

import contextlib
import functools
import operator
import resource
import sys
from pathlib import Path

import numpy as np
import pytest
from states import CLASS_NAMES, INDEX_NAMES, answers, repack, restore, specimen, unpack

from tamsket import InternalFailure

TREES = [name for name in INDEX_NAMES if name != "BruteForce"]
NO_CHILD = 2**64 - 1


def matrix(*dims):
    zeros = np.zeros(dims, np.uint8)
    return [[zeros.shape], zeros.strides, zeros.ravel().tolist()]


# The classes, the place in the record, what is put there, and the field that the message names.
# Each tree has nine points of two coordinates, and node 2 is a leaf.
DAMAGE = [
    (INDEX_NAMES, ["nodes"], [], "nodes"),
    (INDEX_NAMES, ["nodes", 0, "end"], 10, "end"),
    (INDEX_NAMES, ["nodes", 0, "start"], 1, "start"),
    (INDEX_NAMES, ["indices"], list(range(8)), "indices"),
    (INDEX_NAMES, ["indices"], [*range(8), 9], "indices"),
    (INDEX_NAMES, ["indices"], [*range(8), 0], "indices"),
    (INDEX_NAMES, ["n_points"], 2**62, "n_points"),
    (INDEX_NAMES, ["dim"], 3, "dim"),
    (INDEX_NAMES, ["data"], matrix(18), "data"),
    (INDEX_NAMES, ["data"], matrix(8, 2), "data"),
    (INDEX_NAMES, ["data", "storage"], [0.0] * 17, "storage"),
    (INDEX_NAMES, ["data", "strides"], [1, 9], "strides"),
    (INDEX_NAMES, ["data", "shape", "dims"], [2**63 + 9, 2], "shape"),  # The product wraps to 18.
    (TREES, ["nodes", 0, "left"], 0, "left"),
    (TREES, ["nodes", 0, "left"], None, "left"),
    (TREES, ["nodes", 0, "right"], None, "right"),
    (TREES, ["nodes", 0, "right"], 1, "right"),
    (TREES, ["nodes", 1, "right"], 1000, "right"),
    (TREES, ["nodes", 2, "left"], NO_CHILD, "left"),
    (TREES, ["nodes", 1, "end"], 9, "end"),
    (TREES, ["nodes", -1, "end"], 10, "end"),
    (["KDTree"], ["nodes", 0, "axis"], 2, "axis"),
    (["KDTree"], ["nodes", 2, "bbox_max"], [0.0], "bbox_max"),
    (["BallTree", "VPTree", "AggTree"], ["nodes", 0, "center"], [0.0] * 3, "center"),
    (["RPTree"], ["nodes", 0, "direction"], "Empty", "direction"),
    (["RPTree"], ["nodes", 0, "direction"], {"Dense": [1.0] * 3}, "direction"),
    (["RPTree"], ["nodes", 0, "direction"], {"Sparse": [[2], [1.0], 2]}, "direction"),
    (["RPTree"], ["nodes", 0, "direction"], {"Sparse": [[2], [1.0], 3]}, "direction"),
    (["RPTree"], ["nodes", 0, "direction"], {"Sparse": [[0], [0.6, 0.8], 2]}, "direction"),
    (["AggTree"], ["atol"], 1e300, "data"),  # No leaf is live any more.
    (["ProjectionReducer"], ["projection", "matrix"], matrix(3, 2), "matrix"),
    (["ProjectionReducer"], ["projection", "output_dim"], 4, "matrix"),
]


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_each_inconsistency_is_refused_by_name(name):
    original = specimen(name, **({"atol": 0} if name == "AggTree" else {}))
    for names, (*parents, key), value, field in DAMAGE:
        if name in names:
            record = unpack(original)
            functools.reduce(operator.getitem, parents, record)[key] = value
            with pytest.raises(ValueError, match=f"^Invalid state: .*`{field}`"):
                repack(original, record)


def test_faults_that_cancel_out_or_concern_every_node():
    original = specimen("BallTree")
    unreachable, too_wide, uneven = (unpack(original) for _ in range(3))
    unreachable["nodes"].append(unreachable["nodes"][-1])
    for node in too_wide["nodes"]:
        node["center"].append(0.0)
    uneven["nodes"][1]["center"].append(uneven["nodes"][2]["center"].pop())
    for record, field in [(unreachable, "nodes"), (too_wide, "center"), (uneven, "center")]:
        with pytest.raises(ValueError, match=f"`{field}`"):
            repack(original, record)


def test_a_tree_too_deep_for_the_stack_is_refused():
    n = 100_000
    original = specimen("BallTree", np.zeros((n, 1)), leaf_size=n)
    chain = []
    for i in range(n - 1):
        chain += [[[0], 0, i, n, 2 * i + 1, 2 * i + 2], [[0], 0, i, i + 1, None, None]]
    chain.append([[0], 0, n - 1, n, None, None])
    with pytest.raises(ValueError, match="`nodes` must nest no deeper"):
        repack(original, unpack(original) | {"nodes": chain})


def test_a_fault_of_the_encoding_is_reported_before_one_of_the_structure():
    original = specimen("KDTree")
    record = unpack(original) | {"metric": 4}
    record["data"]["storage"].pop()
    record["nodes"][1]["bbox_min"].pop()
    with pytest.raises(ValueError, match="variant index"):
        repack(original, record)


@pytest.mark.parametrize("name", CLASS_NAMES)
def test_truncated_and_mutated_states(name, rng):
    victim = specimen(name)
    state = victim.__getstate__()
    for length in range(len(state)):
        with pytest.raises(ValueError):
            victim.__setstate__(state[:length])
    assert victim.__getstate__() == state

    queries = rng.normal(size=(2, 2))
    for position in range(len(state)):
        for byte in (0, 0xC0, 0xDD, 0xFF, state[position] ^ 1):
            try:
                loaded = restore(name, state[:position] + bytes([byte]) + state[position + 1 :])
            except ValueError:
                continue
            try:
                answers(loaded, queries)
            except InternalFailure as failure:
                assert "NaN" in str(failure)


@contextlib.contextmanager
def address_space_to_spare(size):
    in_use = int(Path("/proc/self/statm").read_text().split()[0]) * resource.getpagesize()
    limits = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (in_use + size, limits[1]))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_AS, limits)


# An array of 2 ^ 32 - 1 elements, and what stands before and after that length in a KDTree's state.
FORGED_LENGTH = b"\xdd\xff\xff\xff\xff"
FORGED_LISTS = {
    "nodes": (b"\x98", b""),
    "pool of boxes": (b"\x98", b"\x98\0\0\xc0\xc0\0\0\x91\0\x91\0"),  # after one node
    "bbox_min": (b"\x98\x91\x98\0\0\xc0\xc0\0\0", b""),
    "indices": (b"\x98\x90", b""),
    "storage": (b"\x98\x90\x90\x93\x91\x90\x90", b""),
}


@pytest.mark.skipif(sys.platform != "linux", reason="measures the address space through /proc")
@pytest.mark.parametrize("tag", [b"\0", b"\1"], ids=["float64", "float32"])
@pytest.mark.parametrize("where", FORGED_LISTS)
@pytest.mark.parametrize(
    ("filler", "message"),
    # Nil is no element of any of these lists, so the reader stops at the first byte of the filler.
    [(b"", "IO error"), (b"\xc0" * 2**26, "invalid type: unit value")],
    ids=["nothing", "filler"],
)
def test_a_forged_length_allocates_nothing_large(tag, where, filler, message):
    # Four thousand million elements would take 32 GB and more, and room for an element to each byte
    # of the filler as much as 512 MiB.
    before, after = FORGED_LISTS[where]
    state = tag + before + FORGED_LENGTH + after + filler
    with address_space_to_spare(32 * 2**20), pytest.raises(ValueError, match=message):
        restore("KDTree", state)


@pytest.mark.skipif(sys.platform != "linux", reason="measures the address space through /proc")
def test_elements_that_arrive_may_still_take_more_memory_than_there_is():
    # Zero is a float64 of one byte, so 64 MiB of them would be 512 MiB of points.
    before, _ = FORGED_LISTS["storage"]
    state = b"\0" + before + FORGED_LENGTH + b"\0" * 2**26
    with address_space_to_spare(200 * 2**20), pytest.raises(MemoryError):
        restore("KDTree", state)
