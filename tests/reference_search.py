"""Plain, slow searches of a decoded index, which the real ones must match to the bit.

The exact searches here visit every leaf, so they also show that pruning loses nothing. Sums are
taken term by term, as the real ones are for fewer than four coordinates.
"""

import math
from operator import gt, lt
from types import SimpleNamespace

import numpy as np
from reference_basics import Random, total
from states import unpack


def decode(index):
    """The saved fields of `index`, with the `points` that it keeps in tree order."""
    tree = SimpleNamespace(**unpack(index), kind=type(index).__name__)
    tree.nodes = [SimpleNamespace(**node) for node in tree.nodes]
    tree.points = np.array(tree.data["storage"], index.dtype).reshape(-1, tree.dim)
    if not getattr(tree, "data_is_reordered", True):
        tree.points = tree.points[tree.indices]
    return tree


def project(direction, point):
    ((kind, content),) = direction.items()
    weights = zip(content["indices"], content["values"]) if kind == "Sparse" else enumerate(content)
    return total(float(point[j]) * weight for j, weight in weights)


class Heap(list):
    """(key, number) entries. `before` holds when the first key belongs nearer the top."""

    def __init__(self, before):
        self.before = before

    def push(self, entry):
        self.append(entry)
        self.rise(len(self) - 1)

    def take(self):
        top, last = self[0], self.pop()
        if self:
            self[0] = last
            self.rise(self.sink(len(self), to_the_bottom=True))
        return top

    def in_order(self):
        for end in reversed(range(1, len(self))):
            self[0], self[end] = self[end], self[0]
            self.sink(end, to_the_bottom=False)
        return self

    def rise(self, i):
        while i > 0 and self.before(self[i][0], self[parent := (i - 1) // 2][0]):
            self[i], self[parent], i = self[parent], self[i], parent

    def sink(self, end, to_the_bottom):
        i = 0
        while (child := 2 * i + 1) < end:
            if child + 1 < end and not self.before(self[child][0], self[child + 1][0]):
                child += 1
            if not (to_the_bottom or self.before(self[child][0], self[i][0])):
                break
            self[i], self[child], i = self[child], self[i], child
        return i


class Search:
    """One search of a decoded `tree` for one `query`."""

    def __init__(self, tree, query):
        self.tree = tree
        self.real = tree.points.dtype.type
        self.query = np.array(query, self.real)
        self.squared = tree.metric in ("Euclidean", "Cosine")
        self.held = Heap(gt)

    def measure(self, point):
        gaps = abs(self.query - np.array(point, self.real))
        if not self.squared:
            return total(gaps) if self.tree.metric == "Manhattan" else max(gaps)
        return np.sqrt(total(gaps * gaps)) if self.tree.kind == "VPTree" else total(gaps * gaps)

    def report(self, distance):
        if self.tree.kind == "VPTree" or not self.squared:
            return float(distance)
        return float(
            np.sqrt(distance) if self.tree.metric == "Euclidean" else distance / self.real(2)
        )

    def bound(self, child):
        if self.tree.kind == "KDTree":
            return self.measure(np.clip(self.query, child.bbox_min, child.bbox_max))
        if self.tree.kind == "VPTree":
            return max(self.measure(child.center) - self.real(child.bounding_radius), 0)
        distance, radius = self.measure(child.center), self.real(child.radius)
        if not self.squared:
            return max(distance - radius, 0)
        radius = np.sqrt(radius + radius) if self.tree.metric == "Cosine" else radius
        return np.square(max(np.sqrt(distance) - radius, 0))

    def plan(self, node):
        """The (bound, child) of the near side and of the far side."""
        left, right = self.tree.nodes[node.left], self.tree.nodes[node.right]
        if self.tree.kind == "RPTree":
            gap = project(node.direction, self.query) - node.split
            near, far = (left, right) if gap <= 0 else (right, left)
            return (0, near), (self.real(gap * gap), far)
        if self.tree.kind == "KDTree":
            goes_left = node.split > self.query[node.axis]
        elif self.tree.kind == "BallTree":
            goes_left = self.measure(left.center) <= self.measure(right.center)
        else:
            goes_left = self.measure(self.tree.points[node.start]) < node.radius
        return [(self.bound(c), c) for c in ((left, right) if goes_left else (right, left))]

    def met(self, node, wanted=lambda bound, child: True):
        """The (distance, row) of the points below `node`, near side first."""
        if getattr(node, "left", None) is None:
            for p in range(node.start, node.end):
                yield self.measure(self.tree.points[p]), self.tree.indices[p]
            return
        for bound, child in self.plan(node):
            if wanted(bound, child):
                yield from self.met(child, wanted)

    def offer(self, entries, capacity):
        changed = False
        for entry in entries:
            if len(self.held) == capacity and entry[0] < self.held[0][0]:
                self.held.take()
            if len(self.held) < capacity:
                self.held.push(entry)
                changed = True
        return changed

    def nearest(self, k):
        return sorted(((row, self.report(d)) for d, row in self.held), key=lambda p: p[1])[:k]

    def knn(self, k):
        self.offer(self.met(self.tree.nodes[0]), k)
        return [(row, self.report(d)) for d, row in self.held.in_order()]

    def radius(self, radius):
        in_squares = self.tree.metric == "Euclidean" and self.tree.kind != "VPTree"
        limit = np.square(self.real(radius)) if in_squares else self.real(radius)
        found = [(row, d) for d, row in self.met(self.tree.nodes[0]) if d <= limit]
        return [(row, float(np.sqrt(d) if in_squares else d)) for row, d in found]

    def gaussian_density(self, bandwidth):
        def weight(distance):
            u = self.report(distance) / bandwidth
            return math.exp(-0.5 * u * u)

        def matters(bound, child):
            return weight(bound) * (child.end - child.start) >= 1e-10

        return total(weight(d) for d, _ in self.met(self.tree.nodes[0], matters))

    def best_first(self, k, n_candidates):
        queue = Heap(lt)
        queue.push((0, self.tree.nodes[0]))
        while queue:
            bound, node = queue.take()
            if len(self.held) >= k and bound > self.held[0][0]:
                break
            if node.left is not None:
                for branch in self.plan(node):
                    queue.push(branch)
                continue
            self.offer(self.met(node), max(k, n_candidates))
            if len(self.held) >= k and bound > self.held[0][0]:
                break
        return self.nearest(k)

    def stochastic(self, k, n_candidates, n_probes):
        seen = set()

        def reach():
            return self.held[0][0] if len(self.held) == n_candidates else math.inf

        def probe(starts, random, temperature, threshold):
            queue, forks, rate, leaves = Heap(lt), [], 1.0, 0
            for start in starts:
                queue.push(start)
            while queue and queue[0][0] <= reach():
                _, node = queue.take()
                if node.left is None:
                    fresh = [entry for entry in self.met(node) if entry[1] not in seen]
                    seen.update(row for _, row in fresh)
                    rate = 0.7 * rate + 0.3 * self.offer(fresh, n_candidates)
                    leaves += 1
                    if len(self.held) >= k and leaves >= 3 and rate < threshold:
                        break
                    continue
                (_, near), (bound, far) = self.plan(node)
                forks.append((node, bound, far))
                queue.push((0, near))
                if bound <= reach():
                    odds = math.exp(-float(bound) / temperature) if temperature else 0
                    queue.push((bound if random.uniform() < 1 / (1 + odds) else 0, far))
            return forks

        forks = probe([(0, self.tree.nodes[0])], Random(0), 0, 0.15)
        median = float(sorted(bound for _, bound, _ in forks)[len(forks) // 2])
        for i in range(1, n_probes):
            length = (n_probes - i) * len(forks) // n_probes
            starts = [(bound, far) for _, bound, far in forks[:length] if bound <= reach()]
            temperature = float(self.real(i / n_probes * median))
            probe([*starts, (0, forks[length][0])], Random(i + 1), temperature, 0.075)
        return self.nearest(k)
