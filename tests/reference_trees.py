"""A plain, slow grower of trees and ensembles that the engine must match to the bit.

It recurses, sorts every node by value and scores every cut in full, where the engine ranks,
radix-sorts and estimates.
"""

import math
from dataclasses import dataclass, replace
from operator import itemgetter

from reference_basics import MASK, Random, total

MIN_GAP = 1e-12


@dataclass(frozen=True)
class Settings:
    task: str
    criterion: str
    n_classes: int = 2
    max_depth: int | None = None
    min_samples_split: int = 2
    min_samples_leaf: int = 1
    max_features: int | None = None
    seed: int = 0
    projected: bool = False
    density: float | None = None


def average_path_length(n):
    if n <= 2:
        return float(n == 2)
    return 2 * (math.log(n - 1) + 0.5772156649) - 2 * (n - 1) / n


def anomaly_score(path_length, n):
    return math.exp2(-path_length / average_path_length(n)) if n >= 2 else 0.5


def vote(classes, n_classes):
    return float(max(range(n_classes), key=lambda c: (classes.count(c), c)))


def variance(label_sum, square_sum, n):
    return max(0.0, square_sum / n - (label_sum / n) * (label_sum / n))


def sums(labels):
    return total(labels), total(y * y for y in labels)


class Tree:
    def __init__(self, settings, samples):
        """Grows on `samples`, a list of (row, label)."""
        self.settings = settings
        self.random = Random(settings.seed)
        self.n_nodes = self.depth = 0
        self.route = self.grow(samples, 0)

    def grow(self, samples, depth):
        """Returns a function from a row to the value and the path length of its leaf."""
        settings = self.settings
        self.n_nodes += 1
        self.depth = max(self.depth, depth)
        labels = [label for _, label in samples]
        stops = (
            len(samples) < settings.min_samples_split
            or (settings.max_depth is not None and depth >= settings.max_depth)
            or (settings.task == "classification" and len(set(labels)) <= 1)
        )
        if not stops and (split := self.find_split(samples)):
            key, threshold = split
            sides = [[s for s in samples if (key(s[0]) <= threshold) == side] for side in (1, 0)]
            if min(map(len, sides)) >= max(settings.min_samples_leaf, 1):
                left, right = (self.grow(side, depth + 1) for side in sides)
                return lambda row: (left if key(row) <= threshold else right)(row)
        leaf = self.leaf_value(labels), depth + average_path_length(len(samples))
        return lambda row: leaf

    def leaf_value(self, labels):
        if self.settings.task == "classification":
            return vote(labels, self.settings.n_classes)
        return total(labels) / len(labels) if self.settings.task == "regression" else 0.0

    def find_split(self, samples):
        settings = self.settings
        width = len(samples[0][0])
        if len(samples) < 2 and (settings.projected or settings.criterion == "random"):
            return None
        if settings.projected:
            keys = [self.random.direction(width, settings.density)]
            at_random = settings.task == "anomaly_detection"
        else:
            count = width if settings.max_features is None else max(settings.max_features, 1)
            keys = [itemgetter(f) for f in self.random.choose(min(count, width), width)]
            at_random = settings.criterion == "random"
        return self.random_split(samples, keys) if at_random else self.best_split(samples, keys)

    def random_split(self, samples, keys):
        for key in keys:
            values = [key(row) for row, _ in samples]
            numbers = [value for value in values if not math.isnan(value)]
            low, high = min(numbers, default=math.inf), max(numbers, default=-math.inf)
            if not abs(high - low) < MIN_GAP:
                threshold = low + (high - low) * self.random.uniform()
                if 0 < sum(value <= threshold for value in values) < len(values):
                    return key, threshold
        return None

    def best_split(self, samples, keys):
        if self.settings.task == "anomaly_detection":
            return None
        parent = self.impurity([label for _, label in samples])
        n, margin = len(samples), max(self.settings.min_samples_leaf, 1)
        best, best_gain = None, 0.0
        for key in keys:
            pairs = [(key(row), label) for row, label in samples]
            pairs.sort(key=lambda pair: (1, 0) if math.isnan(pair[0]) else (0, pair[0]))
            values, labels = zip(*pairs)
            for i in range(margin, n - margin + 1):
                low, high = values[i - 1], values[i]
                if math.isnan(low) or low == high or high - low < MIN_GAP:
                    continue
                left, right = self.side_impurities(labels, i)
                if (gain := parent - (left * i + right * (n - i)) / n) > best_gain:
                    middle = (low + high) * 0.5
                    best, best_gain = (key, middle if low <= middle < high else low), gain
        return best

    def impurity(self, labels):
        if self.settings.task == "regression":
            return variance(*sums(labels), len(labels))
        shares = [labels.count(c) / len(labels) for c in range(self.settings.n_classes)]
        if self.settings.criterion == "entropy":
            return total(-p * math.log2(p) for p in shares if p)
        return 1 - total(p * p for p in shares)

    def side_impurities(self, labels, i):
        if self.settings.task != "regression":
            return self.impurity(labels[:i]), self.impurity(labels[i:])
        whole, left = sums(labels), sums(labels[:i])
        return variance(*left, i), variance(whole[0] - left[0], whole[1] - left[1], len(labels) - i)


def ensemble_predictions(settings, samples, rows, *, n_trees, bootstrap, max_samples, seed):
    n, width = len(samples), len(samples[0][0])
    if settings.max_features is None:
        share = {"classification": math.sqrt(width), "regression": width / 3}
        settings = replace(settings, max_features=math.ceil(share.get(settings.task, width)))
    count = min(max_samples or n, n)
    trees = []
    for tree_seed in ((seed + t) & MASK for t in range(n_trees)):
        random = Random(tree_seed)
        if bootstrap:
            chosen = [random.word() % n for _ in range(count)]
        else:
            chosen = random.choose(count, n) if count < n else range(n)
        trees.append(Tree(replace(settings, seed=tree_seed), [samples[i] for i in chosen]))

    def predict(row):
        values, lengths = zip(*(tree.route(row) for tree in trees))
        if settings.task == "classification":
            return vote(values, settings.n_classes)
        if settings.task == "regression":
            return total(values) / n_trees
        return anomaly_score(total(lengths) / n_trees, max_samples or n)

    return [predict(row) for row in rows]
