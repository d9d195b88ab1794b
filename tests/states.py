"""A second reader and writer of saved states, made of `msgpack` and docs/file-format.md."""

import msgpack
import numpy as np

from tamsket import spatial

INDEX_NAMES = ["KDTree", "BallTree", "VPTree", "RPTree", "AggTree", "BruteForce"]
CLASS_NAMES = [*INDEX_NAMES, "ProjectionReducer"]

COMMON = "nodes indices data n_points dim leaf_size metric"
FIELDS = {
    "KDTree": f"{COMMON} data_is_reordered",
    "BallTree": f"{COMMON} data_is_reordered",
    "VPTree": f"{COMMON} selection_method data_is_reordered",
    "RPTree": f"{COMMON} projection_type rng data_is_reordered",
    "AggTree": f"{COMMON} kernel bandwidth atol",
    "BruteForce": f"{COMMON} data_is_reordered",
    "ProjectionReducer": "projection",
}
NODE_FIELDS = {
    "KDTree": "start end left right axis split bbox_min bbox_max",
    "BallTree": "center radius start end left right",
    "VPTree": "start end left right radius center bounding_radius",
    "RPTree": "start end left right direction split",
    "AggTree": "center radius variance moment3 moment4 max_abs_error start end left right",
    "BruteForce": "start end",
}
# The other records, by the name of the field or variant that holds them.
INNER_FIELDS = {
    "data": "shape strides storage",
    "matrix": "shape strides storage",
    "shape": "dims",
    "rng": "state",
    "projection": "input_dim output_dim projection_type matrix",
    "Sparse": "indices values dim",
    "Variance": "sample_size",
}


def unpack(saved):
    """The state of an index or a reducer, with every record as a dict."""
    name = type(saved).__name__

    def record(fields, values):
        return {key: field(key, value) for key, value in zip(fields.split(), values, strict=True)}

    def field(key, value):
        if key == "nodes":
            return [record(NODE_FIELDS[name], node) for node in value]
        if isinstance(value, dict):
            return {variant: field(variant, content) for variant, content in value.items()}
        is_record = key in INNER_FIELDS and isinstance(value, list)
        return record(INNER_FIELDS[key], value) if is_record else value

    state = saved.__getstate__()
    return record(FIELDS[name], msgpack.unpackb(state[1:] if name in INDEX_NAMES else state))


def restore(name, state):
    restored = spatial._reconstruct(getattr(spatial, name))
    restored.__setstate__(state)
    return restored


def repack(like, record):
    """An object of the class and dtype of `like`, loaded from `record`."""
    name = type(like).__name__
    tag = like.__getstate__()[:1] if name in INDEX_NAMES else b""
    return restore(name, tag + msgpack.packb(record))


def specimen(name, points=None, **options):
    """A small object of any of the seven classes, with several levels if it is a tree."""
    if points is None:
        points = np.random.default_rng(5).normal(size=(9, 2))
    if name == "ProjectionReducer":
        return spatial.ProjectionReducer(points.shape[1], 3, seed=1)
    if name != "BruteForce":
        options = {"leaf_size": 2, **options}
    return getattr(spatial, name)(points, **options)


def answers(saved, queries):
    """The bytes of all that `saved` says about `queries`."""
    calls = {
        "query_knn": (queries, 3),
        "query_ann": (queries, 3, 4, 2),
        "query_radius": (queries, 1.0),
        "kernel_density": (queries,),
        "transform": (queries,),
        "data": (),
    }
    arrays = []
    for method, arguments in calls.items():
        if hasattr(saved, method):
            answer = getattr(saved, method)(*arguments)
            is_result = isinstance(answer, spatial.SpatialResult)
            arrays += [answer.indices, answer.distances] if is_result else [answer]
    return [np.asarray(array).tobytes() for array in arrays]
