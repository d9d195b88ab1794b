// The `NodeLabels` of classification.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "support/error.h"
#include "tree_engine/node_labels.h"
#include "tree_engine/voting.h"
#include "vossel_float/dispatch.h"

namespace tamsket {
namespace {

// A measure of class impurity has two forms, of which `impurity` is the one that counts. The other
// can be kept up in constant time as samples change sides: the excess of `term(n)` over the sum of
// `term` of the class counts is an integer, and `weighted` turns it into about n * `impurity`.

struct Gini {
  static double impurity(std::span<const std::uint32_t> counts, std::size_t n) {
    double sum = 0;
    for (const std::uint32_t count : counts) {
      const double share = as_double(count) / as_double(n);
      sum += share * share;
    }
    return 1 - sum;
  }

  static std::int64_t term(std::int64_t count) { return count * count; }
  static double weighted(double excess, double n) { return excess / n; }
};

/// The finest fixed-point unit in which the entropy's term for 2^31 samples fits 63 bits.
constexpr double kTermUnit = 0x1p-26;

double times_log2(double x) { return x == 0 ? 0 : x * std::log2(x); }

struct Entropy {
  static double impurity(std::span<const std::uint32_t> counts, std::size_t n) {
    double sum = 0;
    for (const std::uint32_t count : counts) sum -= times_log2(as_double(count) / as_double(n));
    return sum;
  }

  static std::int64_t term(std::int64_t count) {
    return std::llround(times_log2(static_cast<double>(count)) / kTermUnit);
  }
  static double weighted(double excess, double /*n*/) { return excess * kTermUnit; }
};

/// Estimates what every cut leaves of the impurity in constant time, and then works out exactly
/// only the cuts that come so close to the best that rounding could decide.
template <class Measure>
class ClassLabels final : public NodeLabels {
 public:
  ClassLabels(const TreeConfig& config, const TrainingSet& training, std::size_t max_rows)
      : config_(config),
        training_(training),
        terms_(max_rows + 1),
        classes_(max_rows),
        sorted_classes_(max_rows),
        left_excess_(max_rows),
        right_excess_(max_rows),
        estimates_(max_rows),
        counts_(training.classes().size()) {
    for (std::uint32_t n = 0; n <= max_rows; ++n) terms_[n] = Measure::term(n);
  }

  void load(std::span<const Row> rows) override {
    n_ = rows.size();
    std::ranges::transform(rows, classes_.begin(),
                           [&](Row row) { return training_.class_place(row); });
    std::ranges::fill(counts_, 0);
    for (std::size_t i = 0; i < n_; ++i) ++counts_[classes_[i]];
    for (std::size_t place = 0; place < counts_.size(); ++place) {
      const std::uint64_t index = training_.classes()[place];
      require(counts_[place] == 0 || index < config_.n_classes,
              "Class label {} is out of range for {} classes", index, config_.n_classes);
    }
    if (!is_settled()) impurity_ = Measure::impurity(counts_, n_);
  }

  bool is_settled() const override { return n_ == 0 || counts_[classes_[0]] == n_; }

  double leaf_value() const override {
    if (n_ == 0) return winner_without_votes(config_.n_classes);
    return static_cast<double>(training_.classes()[winner(counts_)]);
  }

  std::optional<Cut> best_cut(std::span<const Keyed> sorted, double gain_to_beat) override {
    const CutRange range = cuts_leaving(config_.min_samples_leaf, n_);
    for (std::size_t i = 0; i < n_; ++i) sorted_classes_[i] = classes_[sorted[i].position];
    contenders_.clear();
    if (has_few_cuts(sorted, kCostOfCut + counts_.size())) {
      for_each_cut(sorted, range, [&](std::size_t n_left) { contenders_.push_back(n_left); });
    } else {
      choose_contenders(sorted, range, gain_to_beat);
    }
    return best_contender(gain_to_beat);
  }

 private:
  static constexpr double kNoCut = std::numeric_limits<double>::infinity();

  /// A generous bound on how far rounding can move two estimates from their exact counterparts.
  /// Each class adds one rounded term to either form, and a few operations follow.
  double slack() const {
    constexpr double kRelativeError = 64 * std::numeric_limits<double>::epsilon();
    return (as_double(counts_.size()) + 8) * (4 * kTermUnit + kRelativeError * as_double(n_));
  }

  void choose_contenders(std::span<const Keyed> sorted, CutRange range, double gain_to_beat) {
    accumulate();
    vossel_float::with_kernels([&](auto) { estimate_cuts(sorted, range); });
    double least = kNoCut;
    for (std::size_t i = range.first; i <= range.last; ++i) least = std::min(least, estimates_[i]);
    if (least > (impurity_ - gain_to_beat) * as_double(n_) + slack()) return;
    const double bound = least + slack();
    for (std::size_t i = range.first; i <= range.last; ++i) {
      if (estimates_[i] <= bound) contenders_.push_back(i);
    }
  }

  void accumulate() {
    left_.assign(counts_.size(), 0);
    std::int64_t left_terms = 0;
    std::int64_t right_terms = 0;
    for (const std::uint32_t count : counts_) right_terms += terms_[count];
    for (std::size_t n_left = 1; n_left < n_; ++n_left) {
      const std::uint32_t place = sorted_classes_[n_left - 1];
      const std::size_t left = left_[place]++;
      const std::size_t right = counts_[place] - left;
      left_terms += terms_[left + 1] - terms_[left];
      right_terms += terms_[right - 1] - terms_[right];
      left_excess_[n_left] = static_cast<double>(terms_[n_left] - left_terms);
      right_excess_[n_left] = static_cast<double>(terms_[n_ - n_left] - right_terms);
    }
  }

  /// A loop of its own, so that it runs in vector registers.
  void estimate_cuts(std::span<const Keyed> sorted, CutRange range) {
    for (std::size_t i = range.first; i <= range.last; ++i) {
      estimates_[i] = Measure::weighted(left_excess_[i], as_double(i)) +
                      Measure::weighted(right_excess_[i], as_double(n_ - i)) +
                      (keys_differ_at(sorted, i) ? 0 : kNoCut);
    }
  }

  std::optional<Cut> best_contender(double gain_to_beat) {
    std::optional<Cut> best;
    left_.assign(counts_.size(), 0);
    right_.resize(counts_.size());
    std::size_t n_counted = 0;
    for (const std::size_t n_left : contenders_) {
      for (; n_counted < n_left; ++n_counted) ++left_[sorted_classes_[n_counted]];
      std::ranges::transform(counts_, left_, right_.begin(), std::minus());
      const double weighted = as_double(n_left) * Measure::impurity(left_, n_left) +
                              as_double(n_ - n_left) * Measure::impurity(right_, n_ - n_left);
      if (const double gain = impurity_ - weighted / as_double(n_); gain > gain_to_beat) {
        best = {n_left, gain};
        gain_to_beat = gain;
      }
    }
    return best;
  }

  const TreeConfig& config_;
  const TrainingSet& training_;
  std::vector<std::int64_t> terms_;  ///< By count.
  std::size_t n_ = 0;
  double impurity_ = 0;
  // Each sample's place among the classes, in the node's order and in the order being cut.
  std::vector<std::uint32_t> classes_;
  std::vector<std::uint32_t> sorted_classes_;
  // By `n_left`.
  std::vector<double> left_excess_;
  std::vector<double> right_excess_;
  std::vector<double> estimates_;
  /// The cuts to be worked out exactly, ascending.
  std::vector<std::size_t> contenders_;
  // Samples by class: of the node, and on each side of a cut.
  std::vector<std::uint32_t> counts_;
  std::vector<std::uint32_t> left_;
  std::vector<std::uint32_t> right_;
};

}  // namespace

std::unique_ptr<NodeLabels> make_class_labels(const TreeConfig& config, const TrainingSet& training,
                                              std::size_t max_rows) {
  if (config.criterion == SplitCriterion::Entropy) {
    return std::make_unique<ClassLabels<Entropy>>(config, training, max_rows);
  }
  return std::make_unique<ClassLabels<Gini>>(config, training, max_rows);
}

}  // namespace tamsket
