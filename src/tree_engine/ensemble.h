/// Random forests and isolation forests: many trees, each grown on its own sample of the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tree_engine/config.h"
#include "tree_engine/training_set.h"
#include "tree_engine/tree.h"

namespace tamsket {

class Ensemble {
 public:
  /// Grows the trees on the worker pool. Each depends only on its own seed, so the result is the
  /// same for any number of workers.
  static Ensemble fit(const EnsembleConfig& config, const Examples& examples);

  /// For each of the first `n_samples` rows of `data`, by task: the class that most trees vote for
  /// (the highest, in a tie), the mean of the trees' values, or the anomaly score of the mean path
  /// length. Runs on the calling thread. Requires that `data` holds those rows.
  std::vector<double> predict(std::span<const double> data, std::size_t n_samples) const;

  std::size_t n_trees() const { return trees_.size(); }
  /// How many rows `fit` was given, however few of them each tree saw.
  std::size_t n_training_samples() const { return n_training_samples_; }

 private:
  Ensemble(const EnsembleConfig& config, std::vector<Tree> trees, std::size_t n_training_samples);

  void prepare_ballots();
  std::vector<double> vote(std::span<const double> data, std::size_t n_samples) const;
  std::vector<double> mean_over_trees(std::span<const double> (Tree::*by_node)() const,
                                      std::span<const double> data, std::size_t n_samples) const;

  EnsembleConfig config_;
  std::vector<Tree> trees_;
  std::size_t n_training_samples_;

  // For classification: the classes that can be voted for, ascending, and for each node of each
  // tree the place in that list of the class it votes for.
  std::vector<double> classes_;
  std::vector<std::vector<std::uint32_t>> ballots_;
};

}  // namespace tamsket
