/// The aggregate tree's approximate density, with the kernel and bandwidth that it was built for.
#pragma once

#include "array/ndarray.h"
#include "spatial/trees/agg_tree.h"

namespace tamsket {

/// The density at each query.
template <class T>
NdArray<double> kernel_density(const AggTree<T>& tree, const NdArray<T>& queries, bool normalize);

/// The density for each row that the tree was built from: at the point itself if the tree kept it,
/// and otherwise at the centre of its leaf.
template <class T>
NdArray<double> kernel_density(const AggTree<T>& tree, bool normalize);

}  // namespace tamsket
