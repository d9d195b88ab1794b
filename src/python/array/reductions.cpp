// The methods that reduce all the elements to one value.
#include <concepts>
#include <string_view>

#include "python/array/members.h"
#include "python/array/quantile.h"
#include "stats/stats.h"

namespace tamsket::python {
namespace {

NdArray<double> widened(const NdArray<double>& array) { return array.alias(); }
NdArray<double> widened(const NdArray<float>& array) { return array.astype<double>(); }

/// The elements in float64, for an `operation` that refuses integers.
NdArray<double> widened(const PyArray& self, std::string_view operation) {
  return self.visit_floats(operation, [](const auto& array) { return widened(array); });
}

template <SignatureText kText, class Reduce>
auto reduce_in_place(const PyArray& self) {
  return self.visit_floats(kText.name(),
                           [](const auto& array) { return Reduce{}(array.as_contiguous_slice()); });
}

/// A reduction that reads either precision as it lies.
template <SignatureText kText, class Reduce>
void define_in_place(ArrayClass& cls, Reduce) {
  cls.method<kText, &reduce_in_place<kText, Reduce>>();
}

template <SignatureText kText, auto kReduce>
double reduce_widened(const PyArray& self) {
  return kReduce(widened(self, kText.name()).as_slice_unchecked());
}

/// A reduction that exists for float64 alone.
template <SignatureText kText, auto kReduce>
void define_widened(ArrayClass& cls) {
  cls.method<kText, &reduce_widened<kText, kReduce>>();
}

Ref mode(const PyArray& self) {
  return self.visit([]<class T>(const NdArray<T>& array) {
    if constexpr (std::integral<T>) {
      return to_python(stats::mode(array.as_contiguous_slice()));
    } else {
      return to_python(stats::mode(widened(array).as_slice_unchecked()));
    }
  });
}

Ref quantile(const PyArray& self, const ArrayLike& q) {
  return quantile_at(widened(self, "quantile").as_slice_unchecked(), q);
}

}  // namespace

void define_reductions(ArrayClass& cls) {
  define_in_place<"sum($self)">(cls, [](const auto& values) { return stats::sum(values); });
  define_in_place<"mean($self)">(cls, [](const auto& values) { return stats::mean(values); });
  cls.method<"mode($self)", &mode>();
  define_widened<"var($self)", &stats::var>(cls);
  define_widened<"std($self)", &stats::std_dev>(cls);
  define_widened<"median($self)", &stats::median>(cls);
  define_in_place<"max($self)">(cls, [](const auto& values) { return stats::max(values); });
  define_in_place<"min($self)">(cls, [](const auto& values) { return stats::min(values); });
  cls.method<"quantile($self, q)", &quantile>();
  define_in_place<"any($self)">(cls, [](const auto& values) { return stats::any(values); });
  define_in_place<"all($self)">(cls, [](const auto& values) { return stats::all(values); });
}

}  // namespace tamsket::python
