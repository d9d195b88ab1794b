"""The reductions, as methods of `Array` and as functions, and the correlations."""

from collections import Counter
from math import inf, nan

import numpy as np
import pytest
import scipy.stats
from arrays import DTYPES, FLOATS, STORAGES, make, storages
from hypothesis import given
from hypothesis import strategies as st

from tamsket import Array, InternalFailure, stats

REDUCTIONS = "sum mean var std median max min any all".split()


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize("shape", [(), (6,), (5, 7, 3)])
def test_reductions_agree_with_numpy(rng, storage, dtype, shape):
    a = make(rng.normal(size=shape), storage, dtype)
    wide = a.to_numpy().astype("d")
    for name in REDUCTIONS:
        assert getattr(a, name)() == getattr(stats, name)(a)
        assert getattr(a, name)() == pytest.approx(getattr(np, name)(wide).item(), rel=1e-12)
    assert a.sum() == wide.cumsum()[-1]
    levels = [0.9, 0, 0.25, 1]
    assert a.quantile([levels]).tolist() == [a.quantile(level) for level in levels]
    assert stats.quantile(make(wide, storage), levels).tolist() == pytest.approx(
        np.quantile(wide, levels), rel=1e-12
    )


@pytest.mark.parametrize(
    ("values", "dtype", "expected"),
    [
        ([], "float64", [-0.0, nan, nan, nan, nan, nan, nan, False, True]),
        ([], "float32", [-0.0, nan, nan, nan, nan, -inf, inf, False, True]),
        ([nan], "float64", [nan, nan, nan, nan, nan, -inf, inf, True, True]),
        ([nan, 3, 1], "float64", [nan, nan, nan, nan, 3.0, 3.0, 1.0, True, True]),
        ([0, -0.0, 0], "float64", [0.0, 0.0, 0.0, 0.0, -0.0, 0.0, 0.0, False, False]),
    ],
)
def test_nothing_nan_and_zeros(values, dtype, expected):
    a = make(values, dtype=dtype)
    assert repr([getattr(a, name)() for name in REDUCTIONS]) == repr(expected)


@given(st.lists(st.sampled_from([nan, -0.0, 0.0, 1.0, -2.0, 7.0]), min_size=1, max_size=65))
def test_order_statistics_are_those_of_a_stable_sort_with_nan_last(values):
    values += [nan] * (65 - len(values))
    selected = [make(values).quantile(rank / 64) for rank in range(65)]
    assert repr(selected) == repr(np.sort(values, kind="stable").tolist())


@given(st.lists(st.integers(-3, 3), min_size=1), st.sampled_from(DTYPES), storages)
def test_mode_is_the_first_of_the_most_frequent(values, dtype, storage):
    assert make(values, storage, dtype).mode() == Counter(values).most_common(1)[0][0]


def test_mode_of_nan_zeros_and_many_values():
    modes = [make(values).mode() for values in ([nan, nan, 1], [nan, nan], [1, -0.0, 0])]
    assert repr(modes) == "[1.0, nan, -0.0]"
    assert make(np.append(np.arange(300_000), 17)).mode() == 17


@pytest.mark.parametrize("storage", STORAGES)
@pytest.mark.parametrize("dtype", FLOATS)
def test_correlations_agree_with_scipy(rng, storage, dtype):
    x = rng.integers(9, size=99).astype("d")
    y = x + rng.integers(9, size=99)
    a, b = make(x, storage, dtype), make(y, storage, dtype)
    assert stats.pearson(a, b) == pytest.approx(scipy.stats.pearsonr(x, y)[0], rel=1e-13)
    assert stats.spearman(a, b) == pytest.approx(scipy.stats.spearmanr(x, y)[0], rel=1e-13)
    assert stats.spearman([nan, 1, 2], [3, 1, 2]) == pytest.approx(1)


def test_a_constant_correlates_with_nothing_even_if_its_mean_is_rounded():
    tenths = [0.1] * 3
    assert stats.mean(tenths) != 0.1
    for other in (tenths, [1, 2, 4]):
        assert stats.pearson(tenths, other) == stats.pearson(other, tenths) == 0
    assert np.isnan(stats.pearson([inf] * 3, [1, 2, 4]))


@pytest.mark.parametrize(
    ("call", "error", "message"),
    [
        (lambda: make([1]).median(), TypeError, "median not supported for integer arrays"),
        (lambda: stats.sum(make([1])), TypeError, "expected float array; got integer array"),
        (lambda: stats.quantile([1], 0), TypeError, "argument 'a': 'list' object cannot be cast"),
        (lambda: stats.quantile(Array.ones([1], "f32"), 0), TypeError, "non-float64 arrays"),
        (lambda: Array.zeros([0]).quantile(nan), InternalFailure, "must be between 0 and 1"),
        (lambda: make([1.0]).quantile([0, 2]), InternalFailure, "must be between 0 and 1"),
        (lambda: Array.zeros([0]).mode(), InternalFailure, r"mode\(\) called on empty array"),
        (lambda: stats.pearson([[1]], [1, 2]), InternalFailure, "Arrays must have same length"),
        (lambda: stats.spearman([[1]], [1, 2]), InternalFailure, "Array must be 1d"),
    ],
)
def test_refusals(call, error, message):
    with pytest.raises(error, match=message):
        call()
