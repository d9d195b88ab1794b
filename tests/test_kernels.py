"""The order of additions in dot products and distances, which fixes their last bits.

A build uses either the vector order throughout or the term-by-term one, depending on the processor.
"""

import math
from fractions import Fraction

import numpy as np
import pytest
from arrays import FLOATS

from tamsket import linalg, spatial


def sum_of_products(a, b, accumulators):
    """With that many vectors of fused sums, or with none: term by term."""
    lanes = 32 // a.itemsize
    block = accumulators * lanes
    whole = len(a) - len(a) % block if block else 0
    sums = np.zeros(4 * lanes, a.dtype)
    for i in range(whole):
        x, y, z = (Fraction(value.item()) for value in (a[i], b[i], sums[i % block]))
        sums[i % block] = float(x * y + z)
    first, second, third, fourth = sums.reshape(4, lanes)
    h = np.add(*((first + second) + (third + fourth)).reshape(2, -1))
    total = h[0] + h[1] if lanes == 4 else (h[0] + h[1]) + (h[2] + h[3])
    for x, y in zip(a[whole:], b[whole:]):
        total += x * y
    return total


def expected(points, query, vectorised):
    narrow = int(vectorised)
    wide = 4 * narrow if query.nbytes >= 256 else narrow
    gaps = abs(points - query)
    return {
        "dot": [sum_of_products(point, query, narrow) for point in points],
        "euclidean": [np.sqrt(sum_of_products(gap, gap, wide)) for gap in gaps],
        "manhattan": gaps.cumsum(axis=1)[:, -1].tolist(),
        "chebyshev": gaps.max(axis=1).tolist(),
    }


def measured(points, query):
    return {"dot": linalg.dot(points, query).tolist()} | {
        metric: spatial.BruteForce(points, metric).query_radius(query, math.inf).distances.tolist()
        for metric in ("euclidean", "manhattan", "chebyshev")
    }


@pytest.mark.parametrize("dtype", FLOATS)
def test_sums_are_taken_in_their_fixed_order(rng, dtype):
    orders = {False, True}
    for dim in [*range(1, 18), 31, 32, 35, 63, 64, 95, 100]:
        points, query = rng.random((11, dim), dtype), rng.random(dim, dtype)
        results = measured(points, query)
        orders = {order for order in orders if results == expected(points, query, order)}
    assert len(orders) == 1
