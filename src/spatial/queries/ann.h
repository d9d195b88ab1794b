/// The two approximate nearest-neighbour searches. Both take nodes from a queue, nearest first.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "random/generator.h"
#include "spatial/queries/batch.h"
#include "spatial/queries/candidates.h"
#include "spatial/queries/heap.h"
#include "spatial/spatial_tree.h"

namespace tamsket {

/// The `k` nearest of the candidates. Those at equal distances stay in the order of the heap.
template <class T>
std::span<const Neighbor<T>> nearest_first(std::span<Neighbor<T>> held, std::size_t k) {
  const auto is_nan = [](const Neighbor<T>& neighbor) { return std::isnan(neighbor.key); };
  require(held.size() < 2 || std::ranges::none_of(held, is_nan),
          "cannot order the neighbours: a distance is NaN");
  std::ranges::stable_sort(held, {}, &Neighbor<T>::key);
  return held.first(std::min(k, held.size()));
}

/// Goes on until the next node's bound is beyond the worst of the candidates.
template <Branching Tree>
class AnnQuery {
 public:
  using T = typename Tree::value_type;

  AnnQuery(const Tree& tree, std::size_t k, std::size_t n_candidates)
      : tree_(tree),
        k_(k),
        query_{{tree.metric, tree.dim}, Bounds::Estimated},
        candidates_(tree, std::max(k, n_candidates)) {}

  std::span<const Neighbor<T>> operator()(const T* point) {
    query_.point = point;
    candidates_.clear();
    queue_.clear();
    queue_.push({0, kRoot});
    while (!queue_.empty()) {
      const auto [bound, number] = queue_.pop();
      if (is_out_of_reach(bound)) break;
      const auto& node = tree_.nodes[number];
      if (node.is_leaf()) {
        candidates_.offer(query_, node);
        if (is_out_of_reach(bound)) break;
      } else {
        const auto [near, far] = tree_.plan_traversal(node, query_);
        queue_.push({near.bound, near.node});
        queue_.push({far.bound, far.node});
      }
    }
    return nearest_first(candidates_.into_unsorted(), k_);
  }

 private:
  bool is_out_of_reach(T bound) const {
    return candidates_.size() >= k_ && bound > candidates_.worst();
  }

  const Tree& tree_;
  std::size_t k_;
  Query<T> query_;
  CandidateHeap<Tree> candidates_;
  NodeQueue<T> queue_;
};

/// Makes several short probes that share their candidates, each ending when its leaves stop
/// improving them. The first dives towards the query and records its forks. Each later one leaves
/// that path earlier and is hotter: readier to take a far branch out of turn. The seeds are fixed.
template <Branching Tree>
class StochasticQuery {
 public:
  using T = typename Tree::value_type;

  StochasticQuery(const Tree& tree, std::size_t k, std::size_t n_candidates, std::size_t n_probes)
      : tree_(tree),
        k_(k),
        n_probes_(n_probes),
        query_{{tree.metric, tree.dim}, Bounds::Estimated},
        candidates_(tree, n_candidates) {}

  std::span<const Neighbor<T>> operator()(const T* point) {
    query_.point = point;
    candidates_.clear();
    visited_.assign(tree_.nodes.size(), false);
    forks_.clear();

    restart(0);
    stochastic_probe(kFirstStopRate, [&](std::size_t node, Branch<T> far) {
      forks_.push_back({node, far});
      if (is_in_reach(far)) queue_.push({far.bound, far.node});
    });
    if (!forks_.empty()) {
      const double median = median_far_bound();
      for (std::size_t probe = 1; probe < n_probes_; ++probe) probe_again(probe, median);
    }
    return nearest_first(candidates_.into_unsorted(), k_);
  }

 private:
  // The change rate is a running mean of whether a leaf changed the candidates.
  static constexpr double kRateDecay = 0.7;
  static constexpr double kRateGain = 0.3;
  static constexpr double kFirstStopRate = 0.15;
  static constexpr double kLaterStopRate = 0.075;

  struct Fork {
    std::size_t node;
    Branch<T> far;
  };

  void probe_again(std::size_t probe, double median) {
    Generator generator = Generator::from_seed(probe + 1);
    const double progress = static_cast<double>(probe) / static_cast<double>(n_probes_);
    const double temperature = static_cast<T>(progress * median);
    restart((n_probes_ - probe) * forks_.size() / n_probes_);
    stochastic_probe(kLaterStopRate, [&](std::size_t, Branch<T> far) {
      if (!is_in_reach(far)) return;
      const bool waits =
          temperature == 0 || generator.next_f64() < 1 / (1 + std::exp(-far.bound / temperature));
      queue_.push({waits ? far.bound : 0, far.node});
    });
  }

  /// Fills the queue as it was when the first probe had passed `length` of its forks.
  void restart(std::size_t length) {
    queue_.clear();
    for (const Fork& fork : std::span(forks_).first(length)) {
      if (is_in_reach(fork.far)) queue_.push({fork.far.bound, fork.far.node});
    }
    queue_.push({0, forks_.empty() ? kRoot : forks_[length].node});
  }

  /// Near children go to the front of the queue; `defer(node, far branch)` deals with the others.
  template <class Defer>
  void stochastic_probe(double stop_rate, Defer defer) {
    double rate = 1;
    while (!queue_.empty()) {
      const auto [priority, number] = queue_.pop();
      if (priority > reach()) return;
      const auto& node = tree_.nodes[number];
      if (node.is_leaf()) {
        const bool changed = !visited_[number] && candidates_.offer(query_, node);
        visited_[number] = true;
        rate = kRateDecay * rate + (changed ? kRateGain : 0);
        if (candidates_.size() >= k_ && rate < stop_rate) return;
      } else {
        const auto [near, far] = tree_.plan_traversal(node, query_);
        queue_.push({0, near.node});
        defer(number, far);
      }
    }
  }

  /// Of two middle values, the upper.
  double median_far_bound() {
    far_bounds_.clear();
    for (const Fork& fork : forks_) {
      require(forks_.size() < 2 || !std::isnan(fork.far.bound),
              "cannot order the branches: a bound is NaN");
      far_bounds_.push_back(fork.far.bound);
    }
    const auto median = far_bounds_.begin() + static_cast<std::ptrdiff_t>(forks_.size() / 2);
    std::ranges::nth_element(far_bounds_, median);
    return *median;
  }

  T reach() const {
    return candidates_.is_full() ? candidates_.worst() : std::numeric_limits<T>::infinity();
  }
  bool is_in_reach(Branch<T> branch) const { return branch.bound <= reach(); }

  const Tree& tree_;
  std::size_t k_;
  std::size_t n_probes_;
  Query<T> query_;
  CandidateHeap<Tree> candidates_;
  NodeQueue<T> queue_;
  /// By node. Every point lies in one leaf, so none is measured twice.
  std::vector<bool> visited_;
  std::vector<Fork> forks_;
  std::vector<T> far_bounds_;
};

/// Up to `k` near points for each query, nearest first, chosen from max(k, n_candidates).
template <Branching Tree>
Neighbors query_ann_batch(const Tree& tree, const NdArray<typename Tree::value_type>& queries,
                          std::size_t k, std::size_t n_candidates) {
  return QueryBatch(queries, tree)
      .table(AnnQuery(tree, k, n_candidates), std::min(k, tree.n_points));
}

/// The same, chosen from `n_candidates` even if that is below `k`. At least one probe is made.
template <Branching Tree>
Neighbors query_ann_stochastic_batch(const Tree& tree,
                                     const NdArray<typename Tree::value_type>& queries,
                                     std::size_t k, std::size_t n_candidates,
                                     std::size_t n_probes) {
  check_value(n_candidates > 0 || k == 0, "n_candidates must be at least 1 when n_probes is given");
  return QueryBatch(queries, tree)
      .table(StochasticQuery(tree, k, n_candidates, n_probes),
             std::min({k, n_candidates, tree.n_points}));
}

}  // namespace tamsket
