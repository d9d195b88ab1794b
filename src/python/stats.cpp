// The submodule `stats`.
#include "stats/stats.h"

#include "python/array/quantile.h"
#include "python/submodules.h"
#include "stats/correlation.h"

namespace tamsket::python {
namespace {

template <auto kReduce>
auto reduce(const ArrayLike& a) {
  return kReduce(a.view().as_slice_unchecked());
}

template <auto kCorrelate>
double correlate(const ArrayLike& a, const ArrayLike& b) {
  const NdArray<double> first = a.view();
  return kCorrelate(first, b.view());
}

Ref quantile(const PyArray& a, const ArrayLike& q) {
  return quantile_at(a.as<double>().as_contiguous_slice(), q);
}

}  // namespace

void register_stats(Module& module) {
  module.function<"sum(a)", &reduce<&stats::sum<double>>>();
  module.function<"mean(a)", &reduce<&stats::mean<double>>>();
  module.function<"var(a)", &reduce<&stats::var>>();
  module.function<"std(a)", &reduce<&stats::std_dev>>();
  module.function<"median(a)", &reduce<&stats::median>>();
  module.function<"max(a)", &reduce<&stats::max<double>>>();
  module.function<"min(a)", &reduce<&stats::min<double>>>();
  module.function<"quantile(a, q)", &quantile>();
  module.function<"any(a)", &reduce<&stats::any<double>>>();
  module.function<"all(a)", &reduce<&stats::all<double>>>();
  module.function<"pearson(a, b)", &correlate<&stats::pearson>>();
  module.function<"spearman(a, b)", &correlate<&stats::spearman>>();
}

}  // namespace tamsket::python
