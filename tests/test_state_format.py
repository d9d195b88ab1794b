"""The bytes of a state, the other forms that are read, and the reader's messages."""

import math
import struct

import msgpack
import numpy as np
import pytest
from arrays import FLOATS
from msgpack import ExtType, packb
from states import CLASS_NAMES, INDEX_NAMES, answers, repack, restore, specimen, unpack

from tamsket import spatial


def doubles(*values):
    return "".join("cb" + struct.pack(">d", value).hex() for value in values)


def test_exact_bytes():
    euclidean = "a9" + b"Euclidean".hex()
    assert spatial.BruteForce([[1, 2], [3, 4]]).__getstate__() == bytes.fromhex(
        f"00 98 91920002 920001 93 91920202 920201 94{doubles(1, 2, 3, 4)} 020202 {euclidean} c3"
    )
    kd_tree = spatial.KDTree(np.float32([[1, 2], [3, 4], [5, 0]]))
    assert kd_tree.__getstate__().startswith(
        bytes.fromhex(
            "01 98 91 98 0003c0c0 00 ca00000000 92ca3f800000ca00000000 92ca40a00000ca4080"
        )
    )
    reducer = spatial.ProjectionReducer(3, 2)
    assert reducer.__getstate__().startswith(b"\x91\x94\x03\x02\xa8Gaussian\x93")
    assert specimen("VPTree").__getstate__().endswith(b"\x81\xa8Variance\x91\x0a\xc3")
    assert (
        specimen("AggTree")
        .__getstate__()
        .endswith(b"\xa8Gaussian" + bytes.fromhex(doubles(1, 0.01)))
    )


@pytest.mark.parametrize(
    ("name", "dtype", "field", "value", "expected"),
    [
        (
            "RPTree",
            "f4",
            "rng",
            [[5, 300, 70000, 2**40]],
            "9194 05 cd012c ce00011170 cf0000010000000000",
        ),
        ("RPTree", "f4", "projection_type", {1: 0.5}, f"81a6537061727365 {doubles(0.5)}"),
        (
            "RPTree",
            "f4",
            "nodes",
            [[0, 2, None, None, {"Sparse": [[0, 1], [0.6, -0.8], 2]}, 3]],
            f"96 0002c0c0 81a6537061727365 93 920001 92{doubles(0.6, -0.8)} 02 {doubles(3)}",
        ),
        (
            "VPTree",
            "f4",
            "nodes",
            [[0, 2, None, None, 0, [1, 2], 0.5]],
            "97 0002c0c0 ca00000000 92ca3f800000ca40000000 ca3f000000",
        ),
        (
            "BallTree",
            "f8",
            "nodes",
            [[[0.5, 1.5], 2, 0, 2, None, None]],
            f"96 92{doubles(0.5, 1.5, 2)} 0002c0c0",
        ),
        (
            "AggTree",
            "f4",
            "nodes",
            [[[1, 2], 0.5, 0.25, 0.125, 0.5, 3, 0, 2, None, None]],
            f"9a 92ca3f800000ca40000000 ca3f000000 {doubles(0.25, 0.125, 0.5, 3)} 0002c0c0",
        ),
    ],
)
def test_each_field_is_written_in_its_own_type(name, dtype, field, value, expected):
    index = specimen(name, np.array([[0, 0], [9, 9]], dtype))
    assert bytes.fromhex(expected) in repack(index, unpack(index) | {field: value}).__getstate__()


@pytest.mark.parametrize("n", [15, 16, 129, 257, 65535, 65537])
def test_lengths_and_integers_take_their_shortest_form(n):
    record = spatial.KDTree(np.arange(float(n))[:, None], 2**32).__getstate__()[1:]
    assert packb(msgpack.unpackb(record)) == record


def test_the_fields_hold_what_their_names_say(rng):
    points = rng.normal(size=(9, 2))
    for copy in (True, False):
        tree = unpack(specimen("KDTree", points, metric="manhattan", copy=copy))
        by_position = points[tree["indices"]]
        storage = (by_position if copy else points).ravel().tolist()
        assert tree["data"] == {"shape": {"dims": [9, 2]}, "strides": [2, 1], "storage": storage}
        assert list(tree.values())[3:] == [9, 2, 2, "Manhattan", copy]
        for node in tree["nodes"]:
            held = by_position[node["start"] : node["end"]]
            assert [node["bbox_min"], node["bbox_max"]] == [[*held.min(0)], [*held.max(0)]]
            assert node["axis"] == np.ptp(held, axis=0).argmax()

    distances = np.linalg.norm(points - points.mean(0), axis=1)
    moments = {"variance": 2, "moment3": 3, "moment4": 4}
    for name, expected in {
        "BallTree": {"radius": distances.max()},
        "VPTree": {"bounding_radius": distances.max()},
        "AggTree": {field: np.mean(distances**power) for field, power in moments.items()},
    }.items():
        root = unpack(specimen(name, points))["nodes"][0]
        assert root["center"] == pytest.approx(points.mean(0))
        assert {field: root[field] for field in expected} == pytest.approx(expected)


def rekey(value, key_of):
    """Every record backwards, with other keys, without its nil fields and with unknown ones."""
    if isinstance(value, list):
        return [rekey(item, key_of) for item in value]
    if not isinstance(value, dict):
        return value
    entries = [(key, rekey(item, key_of)) for key, item in value.items()]
    if entries[0][0].istitle():  # A variant, not a record.
        return dict(entries)
    known = [(key_of(i, key), item) for i, (key, item) in enumerate(entries) if item is not None]
    return {"Start": [{-1: ExtType(1, b"abc")}, "é" * 40, 0.5], **dict(reversed(known)), 99: b"x"}


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize(
    ("name", "options"),
    [*((name, {}) for name in CLASS_NAMES), ("RPTree", {"projection": "sparse"})],
)
def test_records_load_from_maps(name, options, dtype, rng):
    points = rng.normal(size=(20, 3)).astype(dtype)
    original = specimen(name, points, **options)
    for key_of in (lambda i, key: key, lambda i, key: i, lambda i, key: key.encode()):
        loaded = repack(original, rekey(unpack(original), key_of))
        assert loaded.__getstate__() == original.__getstate__()
        assert answers(loaded, points) == answers(original, points)


class Raw(bytes):
    """Goes into a state as it is."""


def with_field(name, field, value):
    """An object loaded from a map that ends with `field`, so that its value may be cut short."""
    record = unpack(specimen(name, np.array([[1.0, 2.0], [9.0, 9.0]])))
    record.pop(field, None)
    head = packb(record | {field: None})[:-1]
    tag = b"\0" if name in INDEX_NAMES else b""
    return restore(name, tag + head + (value if isinstance(value, Raw) else packb(value)))


@pytest.mark.parametrize(
    ("name", "field", "given", "read_as"),
    [
        ("KDTree", "leaf_size", Raw(b"\xd0\x05"), 5),
        ("KDTree", "leaf_size", Raw(b"\xd3" + bytes(7) + b"\x80"), 128),
        ("KDTree", "indices", b"\1\0", [1, 0]),
        ("KDTree", "metric", 3, "Cosine"),
        ("KDTree", "metric", b"Cosine", "Cosine"),
        ("KDTree", "metric", Raw(b"\xde\0\1\xd9\6Cosine\xc0"), "Cosine"),
        ("BruteForce", "nodes", [b"\0\2\xff"], [{"start": 0, "end": 2}]),
        ("AggTree", "bandwidth", 2**64 - 1, 2.0**64),
        ("AggTree", "bandwidth", -129, -129.0),
        ("AggTree", "bandwidth", Raw(b"\xca\x3d\xcc\xcc\xcd"), float(np.float32(0.1))),
        ("VPTree", "selection_method", {"First": None}, "First"),
        ("VPTree", "selection_method", {2: b"\5\xff"}, {"Variance": {"sample_size": 5}}),
        ("RPTree", "projection_type", {"Sparse": 1}, {"Sparse": 1.0}),
        ("RPTree", "rng", [b"\1\2\3\4"], {"state": [1, 2, 3, 4]}),
        ("KDTree", "unknown", Raw(b"\x91" * 1022 + b"\xa1\xff"), None),
    ],
)
def test_other_accepted_forms(name, field, given, read_as):
    assert unpack(with_field(name, field, given)).get(field) == read_as


METRICS = "one of `Euclidean`, `Manhattan`, `Chebyshev`, `Cosine`"
VARIANCE = "struct variant VantagePointSelection::Variance"
BAD_UTF8 = "string found to be invalid utf8: "
REFUSALS = {
    ("KDTree", "dim"): [
        (-3, "invalid value: integer `-3`, expected usize"),
        (5.0, "invalid type: floating point `5.0`, expected usize"),
        (None, "invalid type: unit value, expected usize"),
        (True, "invalid type: boolean `true`, expected usize"),
        ("abc", "wrong msgpack marker FixStr(3)"),
        (b"", "wrong msgpack marker Bin8"),
        ([0] * 16, "wrong msgpack marker Array16"),
        (Raw(b""), "IO error while reading marker: failed to fill whole buffer"),
        (Raw(b"\xcd\0"), "IO error while reading data: failed to fill whole buffer"),
    ],
    ("KDTree", "data_is_reordered"): [(1, "invalid type: integer `1`, expected a boolean")],
    ("AggTree", "atol"): [(False, "invalid type: boolean `false`, expected f64")],
    ("KDTree", "nodes"): [
        ({}, "invalid type: map, expected a sequence"),
        (b"\7ab", "invalid type: integer `7`, expected struct KDNode"),
        ([[0, 2, None]], "invalid length 3, expected struct KDNode with 8 elements"),
        ([[0, 2, "x"]], "wrong msgpack marker FixStr(1)"),
        ([{"Start": 0, 8: 0, "end": 2}], "missing field `start`"),
        ([{"left": None, 2: "unread"}], "duplicate field `left`"),
        ([{-1: 0}], "invalid type: integer `-1`, expected field identifier"),
        (Raw(b"\x91\x81\xd0\1\0"), "invalid type: integer `1`, expected field identifier"),
        ([{(): 0}], "invalid type: sequence, expected field identifier"),
    ],
    ("BruteForce", "nodes"): [
        ([[0, 2, 5]], "array had incorrect length, expected 2"),
        ([[0, None, 5]], "invalid type: unit value, expected usize"),
        ([b"\0"], "invalid length 1, expected struct BFNode with 2 elements"),
    ],
    ("KDTree", "data"): [
        ({"storage": []}, "missing field `shape`"),
        ([[]], "invalid length 0, expected struct Shape with 1 element"),
        (b"\5", "invalid type: integer `5`, expected struct Shape"),
        ('é"\n\1', r'invalid type: string "é\"\n\u{1}", expected struct NdArray'),
        (ExtType(1, b"abc"), "invalid type: newtype struct, expected struct NdArray"),
        (Raw(b"\xc1"), "wrong msgpack marker Reserved"),
        (Raw(b"\xa3ab"), "IO error while reading data: unexpected end of file"),
        (Raw(b"\xa3a\xe2\x82"), BAD_UTF8 + "incomplete utf-8 byte sequence from index 1"),
        (Raw(b"\xa3\xe2\x82a"), BAD_UTF8 + "invalid utf-8 sequence of 2 bytes from index 0"),
    ],
    ("KDTree", "metric"): [
        ("euclidean", f"unknown variant `euclidean`, expected {METRICS}"),
        (b"\0\xed\xa0a", f"unknown variant `\0\ufffd\ufffda`, expected {METRICS}"),
        (Raw(b"\xa1\xff"), BAD_UTF8 + "invalid utf-8 sequence of 1 bytes from index 0"),
        (4, "invalid value: integer `4`, expected variant index 0 <= i < 4"),
        (None, "invalid type: unit value, expected variant identifier"),
        ({"Cosine": -3}, "wrong msgpack marker FixNeg(-3)"),
        ({0: None, 1: None}, "array had incorrect length, expected 1"),
    ],
    ("VPTree", "selection_method"): [
        ("Variance", "invalid type: unit variant, expected struct variant"),
        ({"Variance": []}, f"invalid length 0, expected {VARIANCE} with 1 element"),
        ({"Variance": 1e300}, f"invalid type: floating point `1e300`, expected {VARIANCE}"),
    ],
    ("RPTree", "projection_type"): [
        (1, "invalid type: unit variant, expected newtype variant"),
        ("gaussian", "unknown variant `gaussian`, expected `Gaussian` or `Sparse`"),
    ],
    ("RPTree", "rng"): [
        ([[1, 2, 3]], "invalid length 3, expected an array of length 4"),
        ([[1, 2, 3, 4, 5]], "array had incorrect length, expected 4"),
        ([[-1]], "invalid value: integer `-1`, expected u64"),
    ],
    ("ProjectionReducer", "projection"): [
        (b"\1\2\0", "invalid type: integer `0`, expected enum ProjectionType")
    ],
    ("KDTree", "unknown"): [
        (Raw(b"\x91" * 1023 + b"\0"), "depth limit exceeded"),
        (Raw(b"\x91" * 1022 + b"\xd4\0\0"), "depth limit exceeded"),
    ],
    # The node list and the node are open too.
    ("BallTree", "nodes"): [(Raw(b"\x91\x81\x63" + b"\x91" * 1021), "depth limit exceeded")],
}


@pytest.mark.parametrize(("name", "field"), REFUSALS)
def test_refusals(name, field):
    for given, message in REFUSALS[name, field]:
        with pytest.raises(ValueError) as raised:
            with_field(name, field, given)
        assert str(raised.value) == message


@pytest.mark.parametrize(
    ("name", "state", "message"),
    [
        ("KDTree", b"", "Empty state"),
        ("KDTree", b"\xff", "Unknown dtype tag: 255"),
        ("KDTree", b"\1", "IO error while reading marker: failed to fill whole buffer"),
        ("BallTree", b"\0\x90", "invalid length 0, expected struct BallTree with 8 elements"),
        ("ProjectionReducer", b"", "IO error while reading marker: failed to fill whole buffer"),
    ],
)
def test_refusals_of_the_whole_state(name, state, message):
    with pytest.raises(ValueError) as raised:
        restore(name, state)
    assert str(raised.value) == message


def test_the_tag_decides_the_element_type_and_trailing_bytes_are_ignored():
    points = [[0.1, -math.inf], [1e300, 2.0]]
    state = spatial.BruteForce(points).__getstate__()
    narrowed = restore("BruteForce", b"\1" + state[1:] + b"\xc1")
    assert narrowed.dtype == "float32"
    assert narrowed.data().tolist() == [[float(np.float32(0.1)), -math.inf], [math.inf, 2.0]]
