#include "python/tree_engine/models.h"

#include <cstddef>
#include <string>

#include "python/array/array_like.h"
#include "python/tree_engine/config.h"
#include "support/checked_size.h"
#include "tree_engine/builder.h"
#include "tree_engine/ensemble.h"

namespace tamsket::python {
namespace {

struct PyTree {
  static constexpr const char* kPythonName = "builtins.Tree";
  static void define(ClassBuilder<PyTree>& cls);

  Tree model;
};

struct PyEnsemble {
  static constexpr const char* kPythonName = "builtins.Ensemble";
  static void define(ClassBuilder<PyEnsemble>& cls);

  Ensemble model;
};

/// a * b in decimal, however great.
std::string product_text(std::size_t a, std::size_t b) {
  return str_of(Ref::steal(PyNumber_Multiply(to_python(a).get(), to_python(b).get())));
}

/// The shapes play no part: both arrays are read as flat runs of values.
template <class Class, class Config, auto kFit>
Class fit(Config config, const ArrayLike& data, const ArrayLike& labels, std::size_t n_samples,
          std::size_t n_features) {
  const NdArray<double> rows = data.view();
  const NdArray<double> targets = labels.view();
  if (try_multiply(n_samples, n_features) != rows.size()) {
    fail(ErrorKind::Value, "Data size {} doesn't match n_samples * n_features ({})", rows.size(),
         product_text(n_samples, n_features));
  }
  return {kFit(config.value,
               {rows.as_slice_unchecked(), targets.as_slice_unchecked(), n_samples, n_features})};
}

template <class Class, auto kPredict>
Ref predict(const Class& self, const ArrayLike& data, std::size_t n_samples) {
  const NdArray<double> rows = data.view();
  return NumpyArray::adopt(
      NdArray<double>((self.model.*kPredict)(rows.as_slice_unchecked(), n_samples)));
}

template <class Class, auto kCount>
std::size_t count(const Class& self) {
  return (self.model.*kCount)();
}

std::string tree_repr(const PyTree& self) {
  const Tree& tree = self.model;
  return format_text("Tree(n_nodes={}, n_features={}, max_depth={}, task_type={})", tree.n_nodes(),
                     tree.n_features(), tree.max_depth_reached(), display_name(tree.task_type()));
}

std::string ensemble_repr(const PyEnsemble& self) {
  return format_text("Ensemble(n_trees={}, n_training_samples={})", self.model.n_trees(),
                     self.model.n_training_samples());
}

void PyTree::define(ClassBuilder<PyTree>& cls) {
  cls.function<"fit(config, data, labels, n_samples, n_features)",
               &fit<PyTree, PyTreeConfig, &fit_tree>>();
  cls.method<"predict($self, data, n_samples)", &predict<PyTree, &Tree::predict_values>>();
  cls.method<"predict_path_lengths($self, data, n_samples)",
             &predict<PyTree, &Tree::predict_path_lengths>>();
  cls.method<"predict_anomaly_scores($self, data, n_samples)",
             &predict<PyTree, &Tree::predict_anomaly_scores>>();
  cls.property<&count<PyTree, &Tree::n_nodes>>("n_nodes");
  cls.property<&count<PyTree, &Tree::n_features>>("n_features");
  cls.property<&count<PyTree, &Tree::max_depth_reached>>("max_depth_reached");
  cls.property<&count<PyTree, &Tree::n_training_samples>>("n_training_samples");
  cls.unary_slot<&tree_repr>(Py_tp_repr);
}

void PyEnsemble::define(ClassBuilder<PyEnsemble>& cls) {
  cls.function<"fit(config, data, labels, n_samples, n_features)",
               &fit<PyEnsemble, PyEnsembleConfig, &Ensemble::fit>>();
  cls.method<"predict($self, data, n_samples)", &predict<PyEnsemble, &Ensemble::predict>>();
  cls.property<&count<PyEnsemble, &Ensemble::n_trees>>("n_trees");
  cls.property<&count<PyEnsemble, &Ensemble::n_training_samples>>("n_training_samples");
  cls.unary_slot<&ensemble_repr>(Py_tp_repr);
}

}  // namespace

void register_classes(Module& module) {
  module.add_class<PyTaskType>();
  module.add_class<PySplitCriterion>();
  module.add_class<PySplitGeometry>();
  module.add_class<PyTreeConfig>();
  module.add_class<PyTree>();
  module.add_class<PyEnsembleConfig>();
  module.add_class<PyEnsemble>();
}

}  // namespace tamsket::python
