"""How Tamsket's own cost moves with threads, with size, and with the accuracy asked for."""

import math
import multiprocessing
import os
import resource
import sys
from concurrent.futures import ProcessPoolExecutor
from functools import partial

import numpy as np

from tamsket import Ensemble, EnsembleConfig
from tamsket._core.spatial import AggTree, BallTree, BruteForce, KDTree, RPTree, VPTree

from .report import print_table
from .timing import duration, median_seconds
from .workloads import K, labelled, nearest, normal, uniform

SIZES = [10**4, 10**5, 10**6, 10**7]


def in_new_process(function, *arguments):
    """For what a process settles once or never lowers: its pool's size and its peak memory."""
    with ProcessPoolExecutor(1, multiprocessing.get_context("forkserver")) as executor:
        return executor.submit(function, *arguments).result()


def time_parallel_work(n_workers):
    os.environ["TAMSKET_NUM_THREADS"] = str(n_workers)
    index, queries = KDTree(uniform(500_000, 3)), uniform(500_000, 3, seed=1)
    rows, classes = labelled(20_000, 20, n_classes=2)
    config = EnsembleConfig.random_forest_classifier(96, 2)
    return median_seconds(
        lambda: nearest(index, queries), lambda: Ensemble.fit(config, rows, classes, *rows.shape)
    )


def threads():
    def rows():
        usable = len(os.sched_getaffinity(0)) if sys.platform == "linux" else os.cpu_count()
        times = {}
        for n in (2**power for power in range(usable.bit_length())):
            times[n] = in_new_process(time_parallel_work, n)
            yield n, *(f"{duration(t)}, {alone / t:.1f}×" for t, alone in zip(times[n], times[1]))

    columns = ["Workers", "500,000 KDTree queries", "Fitting 96 trees to 20,000 × 20"]
    print_table("Time and speed-up against threads", columns, rows())


def sizes():
    indexes = [KDTree, BallTree, VPTree, RPTree, AggTree]

    def row(n):
        points = uniform(n, 3)
        times = median_seconds(*(partial(index, points) for index in indexes), rounds=3)
        return f"{n:,}", *(f"{duration(t)} ({t / (n * math.log2(n)) * 1e9:.1f})" for t in times)

    title = "Build time against size, in 3-D (in brackets, nanoseconds for each n log₂ n)"
    print_table(title, ["Points", *(index.__name__ for index in indexes)], map(row, SIZES))


def peak_bytes():
    unit = 1 if sys.platform == "darwin" else 1024
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * unit


def measure_memory(n):
    points = uniform(n, 3)
    before = peak_bytes()
    index = KDTree(points)
    added = peak_bytes() - before
    [seconds] = median_seconds(lambda: index.data([n // 2]))
    return f"{n:,}", f"{added / 1e6:.1f} MB", f"{added / points.nbytes:.2f}", duration(seconds)


def memory():
    columns = ["Points", "Added to the peak", "Times the points' bytes", "`data([i])`"]
    rows = (in_new_process(measure_memory, n) for n in SIZES[1:])  # The least is lost in the noise.
    print_table("Memory for building a 3-D KDTree", columns, rows)


def recall():
    # Like most data of many dimensions, these points lie near a space of fewer.
    points, queries = np.split(normal(100_500, 12) @ normal(12, 32, seed=1), [100_000])
    truth = nearest(BruteForce(points), queries)[1]

    def row(index, method, **options):
        search = partial(getattr(index, method), queries, K, **options)
        found = search().indices.to_numpy()
        share = (found[:, :, None] == truth[:, None, :]).any(axis=1).mean()
        call = ", ".join([f"`{method}`", *(f"{name}={value}" for name, value in options.items())])
        [seconds] = median_seconds(search, rounds=3)
        return type(index).__name__, call, f"{share:.3f}", f"{len(queries) / seconds:,.0f}"

    def rows():
        yield row(BruteForce(points), "query_knn")
        for index in (KDTree(points), BallTree(points), RPTree(points)):
            yield row(index, "query_knn")
            yield row(index, "query_ann")
            for n_candidates, n_probes in ((20, 1), (20, 16), (200, 1), (200, 16)):
                yield row(index, "query_ann", n_candidates=n_candidates, n_probes=n_probes)

    title = f"Recall of the {K} nearest against speed, 100,000 × 32"
    print_table(title, ["Index", "Search", "Recall", "Queries a second"], rows())


def aggregate():
    points, queries, bandwidth = normal(200_000, 3), normal(500, 3, seed=1), 0.5
    exact = partial(KDTree(points).kernel_density, queries, bandwidth, "gaussian", True)
    truth = exact().to_numpy()

    def row(name, estimate):
        errors = np.abs(estimate().to_numpy() / truth - 1)
        [seconds] = median_seconds(estimate, rounds=3)
        return name, duration(seconds), f"{np.median(errors):.2g}", f"{errors.max():.2g}"

    def rows():
        yield row("KDTree", exact)
        for atol in (1e-6, 1e-4, 1e-2, 1):
            index = AggTree(points, bandwidth=bandwidth, atol=atol)
            yield row(f"AggTree, atol={atol:g}", partial(index.kernel_density, queries))

    title = f"Gaussian density, error against time: 500 queries, 200,000 × 3, bandwidth {bandwidth}"
    print_table(title, ["Index", "Time", "Median relative error", "Greatest"], rows())


STUDIES = {study.__name__: study for study in (threads, sizes, memory, recall, aggregate)}
