"""Measuring workloads, and showing the results as Markdown tables and a chart."""

import platform
import re
from importlib.metadata import version
from pathlib import Path
from typing import NamedTuple

import matplotlib
from matplotlib.figure import Figure

from .timing import duration, median_seconds
from .workloads import Workload

CHART = Path(__file__).parents[1] / "docs" / "benchmarks.svg"
PACKAGES = ["tamsket", "numpy", "scipy", "scikit-learn", "pykdtree"]
FASTER, SLOWER = "#1f6fb2", "#d9822b"


class Result(NamedTuple):
    workload: Workload
    ours: float
    peer: float

    def cells(self):
        work, ratio = self.workload, self.ours / self.peer
        target = f"{work.target}{' (missed)' * (ratio > work.target)}" if work.target else ""
        times = duration(self.ours), duration(self.peer)
        return f"`{work.name}`", work.work, work.peer, *times, f"{ratio:#.2g}", target


def describe_machine():
    info = Path("/proc/cpuinfo")
    model = info.exists() and re.search(r"model name\s*: (.*)", info.read_text())
    processor = model[1] if model else platform.processor()
    versions = ", ".join(f"{name} {version(name)}" for name in PACKAGES)
    return f"{processor}, {platform.system()}, Python {platform.python_version()}; {versions}."


def print_table(title, columns, rows):
    """Prints each row as soon as it is measured."""
    print(f"\n### {title}\n\n| {' | '.join(columns)} |\n|{'---|' * len(columns)}")
    for cells in rows:
        print(f"| {' | '.join(map(str, cells))} |", flush=True)


def measure(workload):
    ours, peer, check = workload.prepare()
    check(ours(), peer())
    return Result(workload, *median_seconds(ours, peer))


def print_comparison(title, workloads):
    """Measures and prints the workloads, and returns their results."""
    results = []

    def rows():
        for workload in workloads:
            results.append(measure(workload))
            yield results[-1].cells()

    print_table(title, ["Name", "Work", "Peer", "Tamsket", "The peer", "Ratio", "At most"], rows())
    return results


def draw_chart(targets, others, path):
    """A bar for each workload with a target, and for every other one that we lose."""
    results = targets + [result for result in others if result.ours > result.peer]
    speeds = [result.peer / result.ours for result in results]
    figure = Figure(figsize=(10, 0.3 * len(results) + 1), layout="constrained")
    axes = figure.subplots()
    bars = axes.barh(
        [f"{result.workload.work}  vs {result.workload.peer}" for result in results],
        [speed - 1 for speed in speeds],
        left=1,
        color=[FASTER if speed >= 1 else SLOWER for speed in speeds],
    )
    axes.bar_label(bars, [f"{float(f'{speed:.2g}'):g}×" for speed in speeds], padding=3)
    axes.set(xscale="log", xlim=(min(*speeds, 1) / 5, max(speeds) * 3), ylim=(len(results), -1))
    axes.set_xlabel("Times as fast as the peer, on one thread")
    axes.xaxis.set_major_formatter("{x:g}×")
    axes.axvline(1, color="black", linewidth=0.8)
    axes.tick_params(axis="y", length=0)
    axes.spines[["left", "top", "right"]].set_visible(False)
    # Text stays text, and equal figures give equal files.
    with matplotlib.rc_context({"svg.fonttype": "none", "svg.hashsalt": "tamsket"}):
        figure.savefig(path, metadata={"Date": None})
