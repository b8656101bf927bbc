#include "trig_reduction.hpp"

#include <bit>

#include "tables.hpp"

namespace quor::portable {
namespace {

__extension__ typedef unsigned __int128 u128;  // GCC and Clang, on 64-bit targets

// Bits i .. i+63 of the fraction of 2/pi (bit i weighs 2^-i); bits with
// i <= 0 are those of the integer part, which is 0.
std::uint64_t twoOverPiWindow(int i) {
  const int p = i - 1;
  if (p <= -64) return 0;
  if (p < 0) return kTwoOverPiBits[0] >> -p;
  const int word = p / 64;
  const int shift = p % 64;
  const std::uint64_t high = kTwoOverPiBits[word] << shift;
  return shift == 0 ? high : high | kTwoOverPiBits[word + 1] >> (64 - shift);
}

// Cody-Waite for pi/4 <= x <= 2^20, with pi/2 = P1 + P2 + P3 + O(2^-122), P1
// and P2 of 31 and 32 significant bits: k < 2^20, so k P1 and k P2 are exact.
// x - k P1 is exact too: a multiple of 2^-53 (x >= 1/2 and P1 is a multiple
// of 2^-32) below 1 in magnitude. k P3 (below 2^-48) rounds by 2^-101, the
// low sum by 2^-100, the dropped O(2^-122) costs k 2^-122 <= 2^-102: r errs by
// at most 2^-98, absolute.
Reduced reduceMedium(double x) {
  const double kd = nearestInteger(x * 0x1.45f306dc9c883p-1);
  const double y1 = x - kd * 0x1.921fb544p+0;
  const Dd s = twoSum(y1, -(kd * 0x1.0b4611a6p-34));
  const Dd r = twoSum(s.hi, s.lo - kd * 0x1.3198a2e037073p-69);
  return {static_cast<int>(static_cast<std::int64_t>(kd) & 3), r, 0.0, 0x1p-98};
}

// x = m 2^s with m < 2^53 an integer, s >= -53. With G = 2^s 2/pi,
// x 2/pi = m G, and the bits of G weighing 4 or more add multiples of 4 to
// m G, which leave the quadrant alone. So G is taken from weight 2^1 down to
// 2^-190 (192 bits, bits s-1 .. s+190 of 2/pi; s+190 <= 1161 < 1280), the
// product m G is formed modulo 2^192 in integers, and its top two bits are the
// quadrant, the rest the fraction. Cutting G at 2^-190 errs by < m 2^-190 <
// 2^-137.
Reduced reducePayneHanek(double x) {
  const std::uint64_t bits = bitsOf(x);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int s = static_cast<int>(bits >> 52) - 1075;
  const int first = s - 1;
  const std::uint64_t g2 = twoOverPiWindow(first);
  const std::uint64_t g1 = twoOverPiWindow(first + 64);
  const std::uint64_t g0 = twoOverPiWindow(first + 128);

  const u128 p0 = static_cast<u128>(m) * g0;
  const u128 p1 = static_cast<u128>(m) * g1 + (p0 >> 64);
  const std::uint64_t w0 = static_cast<std::uint64_t>(p0);
  const std::uint64_t w1 = static_cast<std::uint64_t>(p1);
  const std::uint64_t w2 = m * g2 + static_cast<std::uint64_t>(p1 >> 64);

  // The fraction in 128 bits (the 62 bits below are dropped: error < 2^-128),
  // as a signed number in [-1/2, 1/2): a fraction of 1/2 or more belongs to
  // the next quadrant.
  const std::uint64_t f_high = w2 << 2 | w1 >> 62;
  const std::uint64_t f_low = w1 << 2 | w0 >> 62;
  const int quadrant = static_cast<int>((w2 >> 62) + (f_high >> 63)) & 3;
  const bool negative = (f_high >> 63) != 0;
  u128 magnitude = static_cast<u128>(f_high) << 64 | f_low;
  if (negative) magnitude = ~magnitude + 1;
  if (magnitude == 0) return {quadrant, {0.0, 0.0}, 0.0, 0x1p-127};

  // Normalised, the top 53 and the next 53 bits convert exactly; the bits
  // left out weigh below 2^-106 of the fraction.
  const int lead = magnitude >> 64 != 0 ? std::countl_zero(static_cast<std::uint64_t>(magnitude >> 64))
                                        : 64 + std::countl_zero(static_cast<std::uint64_t>(magnitude));
  magnitude <<= lead;
  const double head = static_cast<double>(static_cast<std::int64_t>(magnitude >> 75));
  const double tail = static_cast<double>(static_cast<std::int64_t>(magnitude >> 22) & ((std::int64_t{1} << 53) - 1));
  // magnitude 2^-128 before the shift: head weighs 2^(75 - 128 - lead).
  const double scale = pow2(-53 - lead);
  Dd f = fastTwoSum(head * scale, tail * (scale * 0x1p-53));
  if (negative) f = {-f.hi, -f.lo};

  // r = f pi/2: f errs by < 2^-106 |f| + 2^-127.9, pi/2 by 2^-107, the
  // product by 2^-102: |error| <= 2^-101 |r| + 2^-127.
  return {quadrant, mul(f, kPiOver2), 0x1p-101, 0x1p-127};
}

}  // namespace

Reduced reduceQuadrant(double x) { return x <= 0x1p20 ? reduceMedium(x) : reducePayneHanek(x); }

}  // namespace quor::portable
