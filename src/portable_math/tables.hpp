// Constant tables of the correctly rounded functions, generated with MPFR by
// tables/generate_tables.cpp. Each double-double entry {hi, lo} is the exact
// value v rounded twice, hi = RN(v), lo = RN(v - hi): |v - hi - lo| <= 2^-106 |v|.
#pragma once

#include <cstdint>

#include "double_double.hpp"

namespace quor::portable {

inline constexpr Dd kPiOver2{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
inline constexpr Dd kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
/// ln 2 = head + tail + O(2^-102); the head has 42 significant bits, so
/// E * head is exact for every binary64 exponent |E| <= 1075.
inline constexpr Dd kLn2{0x1.62e42fefa38p-1, 0x1.ef35793c7673p-45};
/// ln 2 / 128 = head + tail + O(2^-98); the head has 35 significant bits, so
/// k * head is exact for |k| < 2^18.
inline constexpr Dd kLn2Over128{0x1.62e42fefcp-8, -0x1.c610ca86c3899p-44};
inline constexpr double kInvLn2Times128 = 0x1.71547652b82fep+7;

extern const std::uint64_t kTwoOverPiBits[20];

struct SinCosEntry {
  Dd sin;
  Dd cos;
};
extern const SinCosEntry kSinCos[103];

/// pi/128 = kPiOver128[0] + [1] + [2] + O(2^-136): the first two of 35
/// significant bits, so k [0] and k [1] are exact for k < 2^18.
inline constexpr double kPiOver128[3] = {0x1.921fb5444p-6, 0x1.68c234c4cp-45, 0x1.98a2e03707345p-83};
inline constexpr double kInvPiTimes128 = 0x1.45f306dc9c883p+5;

/// sin(i pi/128) as a double-double; cos(i pi/128) = cos_head + cos_tail with
/// an error below 2^-53 |cos_tail|, the head of 26 significant bits.
struct CirclePoint {
  Dd sin;
  double cos_head;
  double cos_tail;
};
extern const CirclePoint kCircle[256];

struct AsinEntry {
  Dd a0;
  Dd c1;
  double c[10];  // c2 .. c11
};
extern const AsinEntry kAsin[65];

/// acos at x0 = j/128 as the fast path of acos combines it: base = pi/2 -
/// a0, pi/2 + a0, 2 a0 and pi - 2 a0 (a0 = asin x0) as double-doubles, and
/// c1 = c1_head + c1_tail with an error below 2^-53 |c1_tail|, the head of 26
/// significant bits.
struct AcosEntry {
  Dd base[4];
  double c1_head;
  double c1_tail;
};
extern const AcosEntry kAcos[65];

struct LogEntry {
  double r;
  Dd minus_log_r;
};
extern const LogEntry kLogFirst[128];
extern const Dd kLogSecond[257];
extern const Dd kExp2Fraction[128];
/// pow's first pass: r = k/512, the head of -log(r) a multiple of 2^-42 (not
/// RN(v)), |v - hi - lo| <= 2^-96.
extern const LogEntry kLogFirstPass[256];
/// 2^(i/128): a head of 26 bits and the rest, |v - hi - lo| <= 2^-79.
extern const Dd kExp2FractionSplit[128];

}  // namespace quor::portable
