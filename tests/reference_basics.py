"""Ordered sums and the random stream, written plainly for the other references to stand on."""

import math
from functools import reduce
from operator import add

MASK = 2**64 - 1


def total(terms):
    """Adds in order; the built-in `sum` compensates for rounding from Python 3.12 on."""
    return reduce(add, list(terms) or [-0.0])


class Random:
    """xoshiro256** seeded through SplitMix64."""

    def __init__(self, seed):
        self.state = []
        for i in range(1, 5):
            z = (seed + i * 0x9E3779B97F4A7C15) & MASK
            z = ((z ^ z >> 30) * 0xBF58476D1CE4E5B9) & MASK
            z = ((z ^ z >> 27) * 0x94D049BB133111EB) & MASK
            self.state.append(z ^ z >> 31)

    def word(self):
        def rotate(x, k):
            return (x << k | x >> (64 - k)) & MASK

        a, b, c, d = self.state
        self.state = [a ^ b ^ d, a ^ b ^ c, (a ^ c ^ b << 17) & MASK, rotate(b ^ d, 45)]
        return rotate(b * 5 & MASK, 7) * 9 & MASK

    def uniform(self):
        return (self.word() >> 11) * 2.0**-53

    def normal_pair(self):
        radius = math.sqrt(-2 * math.log(self.uniform()))
        angle = self.uniform() * math.tau
        return [radius * math.sin(angle), radius * math.cos(angle)]

    def choose(self, count, n):
        items = list(range(n))
        for i in range(count):
            j = i + self.word() % (n - i)
            items[i], items[j] = items[j], items[i]
        return items[:count]

    def direction(self, n, density):
        """A function that projects a row. Dense ones round as the engine's do only below n = 4."""
        if density is None:
            weights = dict(zip(range(n), (x for _ in range(0, n, 2) for x in self.normal_pair())))
        else:
            weights = {i: self.normal_pair()[0] for i in range(n) if density > self.uniform()}
            weights = weights or {self.word() % n: 1.0}
        norm = math.sqrt(total(w * w for w in weights.values()))
        return lambda row: total(w / norm * row[i] for i, w in weights.items())
