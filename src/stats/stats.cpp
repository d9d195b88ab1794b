#include "stats/stats.h"

#include <cmath>
#include <cstddef>

#include "stats/ties.h"
#include "support/error.h"
#include "support/ordering.h"

namespace tamsket::stats {
namespace {

/// The values at given ranks of a stable ascending sort, found without sorting. Asking for ranks in
/// ascending order is cheapest, since each selection leaves less to search.
class RankSelector {
 public:
  explicit RankSelector(std::span<const double> values)
      : values_(values), scratch_(values.begin(), values.end()) {}

  double operator()(std::size_t rank) {
    const auto nth = scratch_.begin() + static_cast<std::ptrdiff_t>(rank);
    const auto from = scratch_.begin() + static_cast<std::ptrdiff_t>(rank >= placed_ ? placed_ : 0);
    std::nth_element(from, nth, scratch_.end(), NanLast{});
    placed_ = rank;
    return *nth == 0.0 ? zero_at(rank) : *nth;
  }

 private:
  /// The two zeros are the only equal values that can be told apart, so only they need stability.
  double zero_at(std::size_t rank) const {
    std::size_t next_rank =
        std::ranges::count_if(values_, [](double value) { return value < 0.0; });
    for (const double value : values_) {
      if (value == 0.0 && next_rank++ == rank) return value;
    }
    return 0.0;
  }

  std::span<const double> values_;
  std::vector<double> scratch_;
  std::size_t placed_ = 0;  ///< No value before this position exceeds one from it on.
};

void require_level(double level) {
  require(level >= 0.0 && level <= 1.0, "Quantile must be between 0 and 1");
}

double interpolate(std::size_t count, double level, auto&& value_at_rank) {
  if (count == 0) return kNan;
  const double position = level * static_cast<double>(count - 1);
  const auto rank = static_cast<std::size_t>(position);
  const double fraction = position - static_cast<double>(rank);
  const double below = value_at_rank(rank);
  return fraction == 0.0 ? below : fraction * value_at_rank(rank + 1) + (1.0 - fraction) * below;
}

template <class T>
T most_frequent(std::span<const T> values) {
  require(!values.empty(), "mode() called on empty array");
  std::size_t best_position = 0;
  std::size_t best_count = 0;
  for_each_group_of_ties(values, [&](std::size_t, std::span<const Placed<T>> ties) {
    const auto [value, position] = ties.front();
    if (std::isnan(value)) return;
    if (ties.size() > best_count || (ties.size() == best_count && position < best_position)) {
      best_position = position;
      best_count = ties.size();
    }
  });
  return values[best_position];
}

}  // namespace

double var(std::span<const double> values) {
  if (values.empty()) return kNan;
  const double center = mean(values);
  double squares = -0.0;
  for (const double value : values) squares += (value - center) * (value - center);
  return squares / static_cast<double>(values.size());
}

double std_dev(std::span<const double> values) { return std::sqrt(var(values)); }

double median(std::span<const double> values) {
  if (values.empty()) return kNan;
  RankSelector value_at_rank(values);
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return value_at_rank(middle);
  const double below = value_at_rank(middle - 1);
  return (below + value_at_rank(middle)) * 0.5;
}

double quantile(std::span<const double> values, double level) {
  require_level(level);
  return interpolate(values.size(), level, RankSelector(values));
}

std::vector<double> quantiles(std::span<const double> values, std::span<const double> levels) {
  // The levels are checked as copied: they may lie in memory that another process writes.
  std::vector<double> result(levels.begin(), levels.end());
  std::ranges::for_each(result, require_level);
  std::vector<double> sorted(values.begin(), values.end());
  std::ranges::stable_sort(sorted, NanLast{});
  for (double& level : result) {
    level = interpolate(sorted.size(), level, [&](std::size_t rank) { return sorted[rank]; });
  }
  return result;
}

double mode(std::span<const double> values) { return most_frequent(values); }
std::int64_t mode(std::span<const std::int64_t> values) { return most_frequent(values); }

}  // namespace tamsket::stats
