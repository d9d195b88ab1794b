"""The generator: its exact stream of draws, and the distributions made of them."""

import math

import pytest
import scipy.stats
from reference_basics import MASK, Random

from tamsket import Generator, InternalFailure, random


def first(count, stream):
    return [next(stream) for _ in range(count)]


def raw_draws(seed):
    return iter(Random(seed).word, None)


def uniforms(seed):
    return iter(Random(seed).uniform, None)


def test_the_reference_streams_give_the_published_outputs():
    reference = Random(0)
    assert reference.state[:3] == [0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4, 0x06C45D188009454F]
    reference.state = [1, 2, 3, 4]
    assert [reference.word() for _ in range(4)] == [11520, 0, 1509978240, 1215971899390074240]


@pytest.mark.parametrize("seed", [0, 42, MASK])
def test_exact_draws(seed):
    draws = first(50, raw_draws(seed))
    assert list(random.seed(seed).uniform(-1, 3, [5, 10])) == [
        u * 4 - 1 for u in first(50, uniforms(seed))
    ]
    assert list(Generator.from_seed(seed).randint(-3, 7, [50])) == [d % 10 - 3 for d in draws]
    widest = random.seed(seed).randint(-(2**63), 2**63 - 1, [50])
    assert list(widest) == [float(d % MASK - 2**63) for d in draws]


def test_normals_come_in_pairs_and_an_odd_one_spends_a_pair():
    u = first(5, uniforms(1))
    radii = [math.sqrt(-2 * math.log(u[i])) for i in (0, 2)]
    angles = [math.tau * u[i] for i in (1, 3)]
    z = [radii[0] * math.sin(angles[0]), radii[0] * math.cos(angles[0])]
    z.append(radii[1] * math.sin(angles[1]))
    rng = random.seed(1)
    assert list(rng.normal(5, -2, [3])) == pytest.approx([5 - 2 * x for x in z], rel=1e-14)
    assert rng.uniform(0, 1, []).item() == u[4]


def gamma_value(k, u):
    if k < 1:
        return gamma_value(k + 1, u) * next(u) ** (1 / k)
    d = k - 1 / 3
    while True:
        x = math.sqrt(-2 * math.log(next(u))) * math.cos(math.tau * next(u))
        v = (1 + x / math.sqrt(9 * d)) ** 3
        if v > 0 and math.log(next(u)) < x * x / 2 + d * (1 - v + math.log(v)):
            return d * v


def test_gamma_and_beta_spend_their_draws_in_order():
    u, rng = uniforms(3), random.seed(3)
    assert list(rng.gamma(1, 2, [500])) == pytest.approx(
        [2 * gamma_value(1, u) for _ in range(500)]
    )
    pairs = [(gamma_value(0.5, u), gamma_value(3, u)) for _ in range(50)]
    assert list(rng.beta(0.5, 3, [50])) == pytest.approx([x / (x + y) for x, y in pairs])


@pytest.mark.parametrize(
    ("name", "parameters", "law"),
    [
        ("standard_normal", (), scipy.stats.norm()),
        ("lognormal", (1, 0.5), scipy.stats.lognorm(0.5, scale=math.e)),
        ("gamma", (0.3, 2), scipy.stats.gamma(0.3, scale=2)),
        ("beta", (2, 5), scipy.stats.beta(2, 5)),
    ],
)
def test_distributions(name, parameters, law):
    sample = getattr(random.seed(5), name)(*parameters, [20_001]).to_numpy()
    assert scipy.stats.kstest(sample, law.cdf).pvalue > 0.01


@pytest.mark.parametrize(
    ("name", "arguments", "error", "message"),
    [
        ("uniform", (0, math.nan, [1]), InternalFailure, "low must be less than high"),
        ("randint", (5, 5, [1]), InternalFailure, "low must be less than high"),
        ("gamma", (0, 0, [1]), InternalFailure, "shape parameter must be positive"),
        ("gamma", (1, 0, [1]), InternalFailure, "scale must be positive"),
        ("beta", (0, 0, [1]), InternalFailure, "alpha must be positive"),
        ("beta", (1, -1, [1]), InternalFailure, "beta must be positive"),
        ("normal", (0, 1, 5), TypeError, "'shape': 'int' object cannot be cast as 'Sequence'"),
        ("normal", (0, 1, [2**40, 2**40]), ValueError, "too big"),
        ("normal", (0, 1, [2**50]), MemoryError, None),
    ],
)
def test_a_refused_call_draws_nothing(name, arguments, error, message):
    rng = random.seed(9)
    with pytest.raises(error, match=message):
        getattr(rng, name)(*arguments)
    assert rng.uniform(0, 1, []).item() == next(uniforms(9))


def test_clock_seeds_differ():
    assert list(Generator().uniform(0, 1, [4])) != list(random.new().uniform(0, 1, [4]))
