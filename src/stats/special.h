#pragma once

namespace tamsket::special {

/// The gamma function, by the Lanczos approximation. Requires that `x` is not zero or a negative
/// integer. Overflows to infinity above about 142.2, and to NaN above about 738.6.
double gamma(double x);

}  // namespace tamsket::special
