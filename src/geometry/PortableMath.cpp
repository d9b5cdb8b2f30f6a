#include "geometry/PortableMath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

namespace quillmap::pmath {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// pi/2 in three pieces of 33 bits each (as fdlibm splits it), so that
// k * piece is exact for the quadrant counts that occur.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Mid = 6.07710050630396597660e-11;
constexpr double kPio2Lo = 2.02226624871116645580e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

// 1/k! for k from 22 down to 2: the Taylor series of sin and cos on
// |r| <= pi/4, whose first terms left out are below 1e-24.
constexpr double kInvFactorials[] = {
    1.0 / 1124000727777607680000.0, 1.0 / 51090942171709440000.0, 1.0 / 2432902008176640000.0,
    1.0 / 121645100408832000.0,     1.0 / 6402373705728000.0,     1.0 / 355687428096000.0,
    1.0 / 20922789888000.0,         1.0 / 1307674368000.0,        1.0 / 87178291200.0,
    1.0 / 6227020800.0,             1.0 / 479001600.0,            1.0 / 39916800.0,
    1.0 / 3628800.0,                1.0 / 362880.0,               1.0 / 40320.0,
    1.0 / 5040.0,                   1.0 / 720.0,                  1.0 / 120.0,
    1.0 / 24.0,                     1.0 / 6.0,                    1.0 / 2.0,
};

// The alternating series in r^2 over every other factorial: from 1/21! for
// sin (first = 1), from 1/22! for cos (first = 0), down to 1/3! or 1/2!.
double alternating(double r2, std::size_t first) {
  double p = kInvFactorials[first];
  for (std::size_t k = first + 2; k < std::size(kInvFactorials); k += 2) p = kInvFactorials[k] - r2 * p;
  return p;
}

double sinSeries(double r) { return r - r * (r * r) * alternating(r * r, 1); }

double cosSeries(double r) { return 1.0 - (r * r) * alternating(r * r, 0); }

// atan on |t| <= tan(pi/12); t^35 / 35 is below 1e-21.
double atanSeries(double t) {
  const double t2 = t * t;
  double p = 0;
  for (int k = 17; k >= 1; --k) p = 1.0 / (2 * k + 1) - t2 * p;
  return t - t * t2 * p;
}

}  // namespace

void sinCos(double x, double& s, double& c) {
  if (!std::isfinite(x)) {
    s = c = kNaN;
    return;
  }
  const double k = std::floor(x * kTwoOverPi + 0.5);
  const double r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
  const double sr = sinSeries(r);
  const double cr = cosSeries(r);
  const double q = k - 4 * std::floor(k / 4);  // 0 to 3, exact
  if (q == 0) {
    s = sr;
    c = cr;
  } else if (q == 1) {
    s = cr;
    c = -sr;
  } else if (q == 2) {
    s = -sr;
    c = -cr;
  } else {
    s = -cr;
    c = sr;
  }
}

double sin(double x) {
  double s, c;
  sinCos(x, s, c);
  return s;
}

double cos(double x) {
  double s, c;
  sinCos(x, s, c);
  return c;
}

double tan(double x) {
  double s, c;
  sinCos(x, s, c);
  return s / c;
}

double atan(double x) {
  if (std::isnan(x)) return kNaN;
  const double a = std::fabs(x);
  double result;
  if (a > 1) {
    result = kHalfPi - atan(1 / a);
  } else if (a > 0.26794919243112270) {  // tan(pi/12)
    constexpr double kSqrt3 = 1.73205080756887729353;
    result = kPi / 6 + atanSeries((a * kSqrt3 - 1) / (kSqrt3 + a));
  } else {
    result = atanSeries(a);
  }
  return x < 0 ? -result : result;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (x == 0) return y > 0 ? kHalfPi : y < 0 ? -kHalfPi : 0.0;
  if (std::isinf(x) && std::isinf(y)) {
    const double a = x > 0 ? kPi / 4 : 3 * kPi / 4;
    return y > 0 ? a : -a;
  }
  const double a = atan(y / x);
  if (x > 0) return a;
  return y >= 0 ? a + kPi : a - kPi;
}

double asin(double x) {
  if (!(std::fabs(x) <= 1)) return kNaN;
  return atan2(x, std::sqrt((1 - x) * (1 + x)));
}

double exp(double x) {
  if (std::isnan(x)) return kNaN;
  if (x > 709.782712893384) return kInf;
  if (x < -745.2) return 0.0;
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= 0.35
  double p = 1;  // 1 + r/1 (1 + r/2 (1 + r/3 ...)); r^17/17! is below 1e-22
  for (int n = 16; n >= 1; --n) p = 1 + r * p / n;
  return std::ldexp(p, static_cast<int>(k));
}

double log(double x) {
  if (std::isnan(x) || x < 0) return kNaN;
  if (x == 0) return -kInf;
  if (std::isinf(x)) return kInf;
  int e = 0;
  double m = std::frexp(x, &e);  // exact: m in [0.5, 1)
  if (m < 0.70710678118654752440) {
    m *= 2;
    --e;
  }
  const double s = (m - 1) / (m + 1);  // |s| <= 0.172
  const double s2 = s * s;
  double p = 0;
  for (int k = 14; k >= 1; --k) p = 1.0 / (2 * k + 1) + s2 * p;
  const double logM = 2 * s + 2 * s * s2 * p;
  return e * kLn2Hi + (logM + e * kLn2Lo);
}

double pow(double a, double b) { return exp(b * log(a)); }

}  // namespace quillmap::pmath
