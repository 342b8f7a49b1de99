// The float remainder, bit for bit what std::fmod gives, without the library
// call: the race loop takes some ten million of them per race (lap fractions,
// segment fractions, wheel angles).
//
// A remainder is exact, so it can be worked out exactly: for a quotient below
// 2^20 the rounded double quotient is off by less than 2^-33, while a
// remainder other than 0 is at least 2^-24 of y, so the whole part is right;
// the product and difference in double lose nothing, and the result
// (smaller than y) is a float. Everything else (non-finite values, y <= 0,
// huge quotients) goes to the library.
#pragma once
#include <cmath>

inline float FmodExact(float x, float y) {
  const float ax = std::fabs(x);
  if (!(y > 0.0f) || !(y < HUGE_VALF) || !(ax < y * 1048576.0f)) return std::fmod(x, y);
  if (ax < y) return x;
  const double dy = double(y);
  // The quotient is below 2^20, so the integer conversion truncates as
  // std::trunc would, without its library call on plain x86-64.
  const double r = double(ax) - double(static_cast<int>(double(ax) / dy)) * dy;
  return std::copysign(float(r), x);
}
