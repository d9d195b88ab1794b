"""Writes the fuzzer's first inputs, small saved states of every kind, into the given directory."""

import hashlib
import itertools
import sys
from pathlib import Path

import msgpack
import numpy as np

from tamsket import spatial

METRICS = ["euclidean", "manhattan", "chebyshev", "cosine"]

# The first byte of an input is its class's place in this table, with the reducer last.
OPTIONS = {
    spatial.KDTree: [{"leaf_size": 2}, {"leaf_size": 1, "copy": False}],
    spatial.BallTree: [{"leaf_size": 2}, {"leaf_size": 1, "copy": False}],
    spatial.VPTree: [{"leaf_size": 2, "selection": s} for s in ("first", "random", "variance")],
    spatial.RPTree: [{"leaf_size": 2, "projection": p} for p in ("gaussian", "sparse")],
    spatial.AggTree: [
        {"leaf_size": 2, "kernel": kernel, "atol": atol}
        for kernel, atol in [("gaussian", 0.01), ("epanechnikov", 0), ("uniform", 1)]
    ],
    spatial.BruteForce: [{}],
}


def as_map(record):
    """The record keyed by position, after an entry that a reader must skip."""
    unknown = [{"é": b"bytes", -1: msgpack.ExtType(1, b"1234")}, None, -300, 0.5]
    return msgpack.packb({"unknown": unknown, **dict(enumerate(msgpack.unpackb(record)))})


def seeds():
    rng = np.random.default_rng(0)
    # The wider points reach the vector kernels.
    shapes = [(0, 2), (1, 0), (7, 2), (3, 9)]
    for number, (cls, option_sets) in enumerate(OPTIONS.items()):
        cases = itertools.product(option_sets, METRICS, shapes, ["float64", "float32"])
        for options, metric, shape, dtype in cases:
            if cls is spatial.AggTree and shape[0] == 0:
                continue
            points = rng.normal(size=shape).astype(dtype)
            state = cls(points, metric=metric, **options).__getstate__()
            yield bytes([number]) + state
            if metric == "euclidean":
                yield bytes([number]) + state[:1] + as_map(state[1:])
    for dims in [(3, 2), (0, 2), (2, 0)]:
        state = spatial.ProjectionReducer(*dims, seed=0).__getstate__()
        yield from (bytes([len(OPTIONS)]) + form for form in (state, as_map(state)))


if __name__ == "__main__":
    corpus = Path(sys.argv[1])
    corpus.mkdir(parents=True, exist_ok=True)
    for seed in seeds():
        (corpus / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
