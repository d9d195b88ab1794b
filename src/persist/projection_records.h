/// The saved forms of the generator, the random directions and the reducer.
#pragma once

#include <array>
#include <string_view>

#include "persist/schema.h"
#include "projection/projection_reducer.h"
#include "projection/random_projection.h"
#include "random/generator.h"

namespace tamsket::persist {

template <>
struct Schema<Generator> {
  static auto saved_form(auto& generator) {
    return Record("Generator", Field("state", generator.state));
  }
};

template <>
struct Schema<ProjectionType> {
  static constexpr std::string_view kName = "ProjectionType";
  static constexpr std::array<Variant, 2> kVariants{{{"Gaussian"}, {"Sparse", kWithOneValue}}};
};

template <>
struct Schema<SparseProjection> {
  static auto& saved_form(auto& sparse) { return sparse.density; }
};

template <>
struct Schema<decltype(ProjectionDirection::vector)> {
  static constexpr std::string_view kName = "ProjectionDirection";
  static constexpr std::array<Variant, 3> kVariants{
      {{"Dense", kWithOneValue}, {"Sparse", kWithOneValue}, {"Empty"}}};
};

template <>
struct Schema<SparseVector> {
  static auto saved_form(auto& sparse) {
    return Record("SparseVector", Field("indices", sparse.indices), Field("values", sparse.values),
                  Field("dim", sparse.dim));
  }
};

template <>
struct Schema<RandomProjection> {
  static auto saved_form(auto& projection) {
    return Record("RandomProjection", Field("input_dim", projection.input_dim),
                  Field("output_dim", projection.output_dim),
                  Field("projection_type", projection.projection_type),
                  Field("matrix", projection.matrix));
  }
};

template <>
struct Schema<ProjectionReducer> {
  static auto saved_form(auto& reducer) {
    return Record("ProjectionReducer", Field("projection", reducer.projection));
  }
};

}  // namespace tamsket::persist
