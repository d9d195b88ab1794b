"""The one way in which everything is timed."""

import math
import statistics
from timeit import timeit

ROUNDS = 5
MIN_ROUND_SECONDS = 0.1


def median_seconds(*functions, rounds=ROUNDS):
    """The median time of a call, for each function.

    The functions take turns, so that a change in the machine's pace slows them alike. A quick one
    is repeated within its round. The first call of each only warms it up and gauges it.
    """
    repeats = [math.ceil(MIN_ROUND_SECONDS / timeit(function, number=1)) for function in functions]
    times = [[timeit(f, number=n) / n for f, n in zip(functions, repeats)] for _ in range(rounds)]
    return [statistics.median(column) for column in zip(*times)]


def duration(seconds):
    """Three significant digits in a unit that suits them."""
    seconds = float(f"{seconds:.3g}")
    for unit, scale in (("s", 1), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds * 1e9:.3g} ns"
