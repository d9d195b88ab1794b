"""A tour of Tamsket on generated data. Run it with `make example`."""

from tamsket import Array, Generator, linalg, ndutils, stats


def fit_a_line(rng: Generator) -> None:
    x = rng.uniform(0.0, 10.0, [200])
    y = 3.0 * x + 2.0 + rng.normal(0.0, 0.5, [200])
    design = ndutils.column_stack([x, Array.ones([200])])
    (slope, intercept), residuals = linalg.lstsq(design, y)
    print(f"Least squares: y = {slope:.2f} x + {intercept:.2f}, noise {residuals.std():.2f}")
    print(f"Correlation: {stats.pearson(x, y):.4f}")


def main() -> None:
    rng = Generator.from_seed(7)
    fit_a_line(rng)


if __name__ == "__main__":
    main()
