"""Runs the benchmarks and prints their results as Markdown."""

import argparse

from .report import CHART, describe_machine, draw_chart, print_comparison
from .studies import STUDIES
from .workloads import OTHERS, TARGETS

TABLES = {"targets": ("The targets", TARGETS), "others": ("Other work, won and lost", OTHERS)}
WORKLOADS = {workload.name: workload for workload in TARGETS + OTHERS}


def main():
    known = [*TABLES, *STUDIES, *WORKLOADS]
    parser = argparse.ArgumentParser("python -m benchmarks", description=__doc__)
    parser.add_argument("names", nargs="*", help=f"any of {', '.join(known)}; by default, all")
    names = parser.parse_args().names or [*TABLES, *STUDIES]
    if unknown := [name for name in names if name not in known]:
        parser.error(f"unknown name {unknown[0]}; choose from {', '.join(known)}")

    print(describe_machine())
    results = {name: print_comparison(*TABLES[name]) for name in names if name in TABLES}
    if results.keys() == TABLES.keys():
        draw_chart(results["targets"], results["others"], CHART)
    if chosen := [WORKLOADS[name] for name in names if name in WORKLOADS]:
        print_comparison("Chosen workloads", chosen)
    for name in names:
        if name in STUDIES:
            STUDIES[name]()


if __name__ == "__main__":
    main()
