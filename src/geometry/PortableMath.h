// Elementary functions built from IEEE operations alone (+ - * / and sqrt,
// which every conforming platform rounds the same way). The C libraries
// differ in the last bits of sin, atan, log and exp, and projected
// coordinates go into the document: the Linux and the Windows program must
// write the same bytes. Accuracy is a few units in the last place, far
// below what a drawing needs.
#pragma once

namespace quillmap::pmath {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kHalfPi = kPi / 2;
inline constexpr double kDegree = kPi / 180;

double sin(double x);
double cos(double x);
// Both at once, from one range reduction.
void sinCos(double x, double& s, double& c);
double tan(double x);
double atan(double x);
double atan2(double y, double x);
double asin(double x);
double exp(double x);
double log(double x);
// For a > 0.
double pow(double a, double b);

}  // namespace quillmap::pmath
