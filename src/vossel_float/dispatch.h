/// The choice between the vector kernels and the scalar ones, made once for a whole piece of work:
///
///     with_kernels([&](auto kernels) {
///       for (std::size_t i = 0; i < rows; ++i) out[i] = kernels.dot(row(i), x, n);
///     });
///
/// On a processor with AVX2 and FMA, the work and everything that it calls is inlined into one
/// function compiled for them; only that, and what `Kernels::compiled` makes for a table of
/// pointers, holds such instructions. What cannot be inlined (recursion, a `gnu::noinline`
/// function, a job on another thread) stays correct but slow, so make the choice right around the
/// loop that matters.
#pragma once

#include "vossel_float/scalar.h"

#if defined(__x86_64__) && !defined(TAMSKET_SCALAR_KERNELS)
#define TAMSKET_AVX2_KERNELS
#include "vossel_float/avx2.h"
#endif

namespace tamsket::vossel_float {

#ifdef TAMSKET_AVX2_KERNELS

inline bool has_avx2_and_fma() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

template <class Work>
[[gnu::target("avx2,fma"), gnu::flatten]] decltype(auto) with_avx2_kernels(Work& work) {
  return work(Avx2Kernels{});
}

#endif

template <class Work>
decltype(auto) with_kernels(Work&& work) {
#ifdef TAMSKET_AVX2_KERNELS
  if (has_avx2_and_fma()) return with_avx2_kernels(work);
#endif
  return work(ScalarKernels{});
}

}  // namespace tamsket::vossel_float
