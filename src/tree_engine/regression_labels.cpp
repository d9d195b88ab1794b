// The `NodeLabels` of regression.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tree_engine/node_labels.h"
#include "vossel_float/dispatch.h"

namespace tamsket {
namespace {

/// The variance of `n` labels, from their sum and the sum of their squares. NaN counts as 0.
double variance(double sum, double squares, double n) {
  const double mean = sum / n;
  const double difference = squares / n - mean * mean;
  return difference > 0 ? difference : 0;
}

class RegressionLabels final : public NodeLabels {
 public:
  RegressionLabels(const TreeConfig& config, const TrainingSet& training, std::size_t max_rows)
      : config_(config),
        all_labels_(training.examples().labels),
        labels_(max_rows),
        left_sums_(max_rows + 1),
        left_squares_(max_rows + 1),
        gains_(max_rows) {}

  void load(std::span<const Row> rows) override {
    n_ = rows.size();
    double sum = -0.0;
    double squares = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      const double label = labels_[i] = all_labels_[rows[i]];
      sum += label;
      squares += label * label;
    }
    mean_ = n_ == 0 ? 0 : sum / as_double(n_);
    variance_ = variance(sum, squares, as_double(n_));
  }

  bool is_settled() const override { return false; }

  double leaf_value() const override { return mean_; }

  std::optional<Cut> best_cut(std::span<const Keyed> sorted, double gain_to_beat) override {
    const CutRange range = cuts_leaving(config_.min_samples_leaf, n_);
    accumulate(sorted);
    Cut best{0, gain_to_beat};
    if (has_few_cuts(sorted, kCostOfCut)) {
      for_each_cut(sorted, range, [&](std::size_t n_left) {
        score_cuts({n_left, n_left});
        if (gains_[n_left] > best.gain) best = {n_left, gains_[n_left]};
      });
    } else {
      vossel_float::with_kernels([&](auto) { score_cuts(range); });
      for (std::size_t i = range.first; i <= range.last; ++i) {
        if (gains_[i] > best.gain && keys_differ_at(sorted, i)) best = {i, gains_[i]};
      }
    }
    return best.n_left == 0 ? std::nullopt : std::optional(best);
  }

 private:
  void accumulate(std::span<const Keyed> sorted) {
    double sum = 0;
    double squares = 0;
    for (std::size_t i = 0; i < n_; ++i) {
      const double label = labels_[sorted[i].position];
      left_sums_[i + 1] = sum += label;
      left_squares_[i + 1] = squares += label * label;
    }
  }

  /// A loop of its own, because with the sums at hand its divisions run in vector registers.
  void score_cuts(CutRange range) {
    const double n = as_double(n_);
    const double sum = left_sums_[n_];
    const double squares = left_squares_[n_];
    const double parent = variance_;
    for (std::size_t i = range.first; i <= range.last; ++i) {
      const double n_left = as_double(i);
      const double n_right = n - n_left;
      const double left = variance(left_sums_[i], left_squares_[i], n_left);
      const double right = variance(sum - left_sums_[i], squares - left_squares_[i], n_right);
      gains_[i] = parent - (left * n_left + right * n_right) / n;
    }
  }

  const TreeConfig& config_;
  std::span<const double> all_labels_;
  std::size_t n_ = 0;
  double mean_ = 0;
  double variance_ = 0;
  std::vector<double> labels_;     ///< By position in the node.
  std::vector<double> left_sums_;  ///< By `n_left`, as are the two below.
  std::vector<double> left_squares_;
  std::vector<double> gains_;
};

}  // namespace

std::unique_ptr<NodeLabels> make_regression_labels(const TreeConfig& config,
                                                   const TrainingSet& training,
                                                   std::size_t max_rows) {
  return std::make_unique<RegressionLabels>(config, training, max_rows);
}

}  // namespace tamsket
