/// The one rule by which classes win, among a leaf's samples and among an ensemble's trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamsket {

/// The place of the greatest of `votes`, which must not be empty. A tie goes to the highest place.
inline std::size_t winner(std::span<const std::uint32_t> votes) {
  std::size_t best = 0;
  for (std::size_t place = 1; place < votes.size(); ++place) {
    if (votes[place] >= votes[best]) best = place;
  }
  return best;
}

/// With no votes at all, every class ties.
inline double winner_without_votes(std::size_t n_classes) {
  return n_classes == 0 ? 0 : static_cast<double>(n_classes - 1);
}

}  // namespace tamsket
