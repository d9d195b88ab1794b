"""A tour of Tamsket on generated data. Run it with `make example`."""

from tamsket import Array, Ensemble, EnsembleConfig, Generator, linalg, ndutils, spatial, stats


def fit_a_line(rng: Generator) -> None:
    x = rng.uniform(0.0, 10.0, [200])
    y = 3.0 * x + 2.0 + rng.normal(0.0, 0.5, [200])
    design = ndutils.column_stack([x, Array.ones([200])])
    (slope, intercept), residuals = linalg.lstsq(design, y)
    print(f"Least squares: y = {slope:.2f} x + {intercept:.2f}, noise {residuals.std():.2f}")
    print(f"Correlation: {stats.pearson(x, y):.4f}")


def find_neighbours(rng: Generator) -> None:
    tree = spatial.KDTree(rng.uniform(0.0, 1.0, [100_000, 3]))
    nearest = tree.query_knn([0.5, 0.5, 0.5], k=3)
    print(f"Nearest neighbours: rows {nearest.indices.tolist()}, within {nearest.max():.4f}")
    around = tree.query_radius(rng.uniform(0.1, 0.9, [1000, 3]), radius=0.05)
    print(f"Radius search: {around.count().mean():.1f} points around each of 1000 queries")


def estimate_a_density(rng: Generator) -> None:
    n = 20_000
    points = rng.standard_normal([n, 2])
    exact = spatial.KDTree(points).kernel_density([0.0, 0.0], bandwidth=0.2, normalize=True)
    quick = spatial.AggTree(points, bandwidth=0.2).kernel_density([0.0, 0.0])
    print(f"Density of a normal cloud at its centre: {exact / n:.3f}, aggregated {quick / n:.3f}")


def classify(rng: Generator) -> None:
    points = rng.uniform(-1.0, 1.0, [1500, 2]).to_numpy()
    inside = ((points**2).sum(axis=1) < 0.6).astype(float)
    config = EnsembleConfig.random_forest_classifier(n_trees=50, n_classes=2)
    forest = Ensemble.fit(config, points[:1000], inside[:1000], n_samples=1000, n_features=2)
    accuracy = (forest.predict(points[1000:], n_samples=500) == inside[1000:]).mean()
    print(f"Random forest: {accuracy:.1%} of unseen points on the right side of a circle")


def find_an_outlier(rng: Generator) -> None:
    points = rng.standard_normal([1000, 3]).to_numpy()
    points[123] = [5.0, -5.0, 5.0]
    config = EnsembleConfig.isolation_forest(n_trees=100, max_samples=256)
    forest = Ensemble.fit(config, points, labels=0, n_samples=1000, n_features=3)  # No labels.
    scores = forest.predict(points, n_samples=1000)
    print(f"Isolation forest: row {scores.argmax()} stands out, with score {scores.max():.2f}")


def main() -> None:
    rng = Generator.from_seed(7)
    fit_a_line(rng)
    find_neighbours(rng)
    estimate_a_density(rng)
    classify(rng)
    find_an_outlier(rng)


if __name__ == "__main__":
    main()
