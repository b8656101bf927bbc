// Prints the constant tables of the correctly rounded functions as C++ source,
// every value computed with MPFR at 1600 bits and written as exact hexadecimal
// literals. Not part of the build: run it by hand when a table changes,
//   g++ -std=c++20 generate_tables.cpp -lmpfr -lgmp -o gen
//   for t in trig asin log_exp; do ./gen $t > ../${t}_tables.cpp; done
//   clang-format -i ../*_tables.cpp
//   ./gen constants    (the values written into tables.hpp)
#include <mpfr.h>  // 64-bit unsigned long (LP64) assumed for the 2/pi words

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr mpfr_prec_t kPrec = 1600;  // enough for 1280 bits of 2/pi

struct Big {
  mpfr_t v;
  Big() { mpfr_init2(v, kPrec); }
  ~Big() { mpfr_clear(v); }
};

// hi = RN(v), lo = RN(v - hi): |v - hi - lo| <= 2^-106 |v|.
void printDd(const char* indent, mpfr_t v, const char* comment) {
  Big rest;
  const double hi = mpfr_get_d(v, MPFR_RNDN);
  mpfr_sub_d(rest.v, v, hi, MPFR_RNDN);
  const double lo = mpfr_get_d(rest.v, MPFR_RNDN);
  std::printf("%s{%a, %a},%s\n", indent, hi, lo, comment);
}

double splitHead(mpfr_t v, int bits) {
  Big head;
  mpfr_set_prec(head.v, bits);
  mpfr_set(head.v, v, MPFR_RNDN);
  return mpfr_get_d(head.v, MPFR_RNDN);
}

void twoOverPiWords() {
  Big t;
  mpfr_const_pi(t.v, MPFR_RNDN);
  mpfr_ui_div(t.v, 2, t.v, MPFR_RNDN);
  std::printf("// Bits 1..1280 of the fraction of 2/pi, most significant first.\n");
  std::printf("const std::uint64_t kTwoOverPiBits[20] = {\n");
  for (int w = 0; w < 20; ++w) {
    mpfr_mul_2ui(t.v, t.v, 64, MPFR_RNDN);
    Big fl;
    mpfr_floor(fl.v, t.v);
    const std::uint64_t word = mpfr_get_ui(fl.v, MPFR_RNDZ);
    mpfr_sub(t.v, t.v, fl.v, MPFR_RNDN);
    std::printf("    0x%016llxull,\n", static_cast<unsigned long long>(word));
  }
  std::printf("};\n\n");
}

void sinCosTable() {
  std::printf("// sin(j/128) and cos(j/128) as double-doubles, j = 0..102.\n");
  std::printf("const SinCosEntry kSinCos[103] = {\n");
  for (int j = 0; j <= 102; ++j) {
    Big a, s, c;
    mpfr_set_si(a.v, j, MPFR_RNDN);
    mpfr_div_2ui(a.v, a.v, 7, MPFR_RNDN);
    mpfr_sin_cos(s.v, c.v, a.v, MPFR_RNDN);
    std::printf("    {");
    printDd("", s.v, "");
    std::printf("     ");
    printDd("", c.v, "},");
  }
  std::printf("};\n\n");
}

// sin and cos of i pi/128 over the whole circle, i = 0..255: sin as a
// double-double, cos as a head of 26 significant bits (so that its product
// with a number of 26 bits is exact) and the rest rounded, |C - head - tail|
// <= 2^-53 |tail|. The fast path of sin relies on two facts checked here: an
// entry with sin != 0 has |sin.hi| >= 2^-6, and sin and cos are exact
// (0 or +-1) where sin is 0.
void circleTable() {
  std::printf("// sin(i pi/128) as a double-double, cos(i pi/128) as a 26-bit head and a tail.\n");
  std::printf("const CirclePoint kCircle[256] = {\n");
  for (int i = 0; i < 256; ++i) {
    Big a, s, c;
    mpfr_const_pi(a.v, MPFR_RNDN);
    mpfr_mul_si(a.v, a.v, i, MPFR_RNDN);
    mpfr_div_2ui(a.v, a.v, 7, MPFR_RNDN);
    mpfr_sin_cos(s.v, c.v, a.v, MPFR_RNDN);
    // i pi/128 is rounded at 1600 bits: sin of a multiple of pi comes out
    // near 2^-1590, not 0. Exact values where they are exact.
    if (i % 128 == 0) mpfr_set_si(s.v, 0, MPFR_RNDN);
    if (i % 128 == 64) mpfr_set_si(c.v, 0, MPFR_RNDN);
    if (i % 64 == 0) mpfr_set_si(i % 128 == 0 ? c.v : s.v, (i == 0 || i == 64) ? 1 : -1, MPFR_RNDN);
    const double head = splitHead(c.v, 26);
    mpfr_sub_d(c.v, c.v, head, MPFR_RNDN);
    const double sin_hi = mpfr_get_d(s.v, MPFR_RNDN);
    assert(sin_hi == 0 || std::fabs(sin_hi) >= 0x1p-6);
    std::printf("    {");
    printDd("", s.v, "");
    std::printf("     %a, %a},\n", head, mpfr_get_d(c.v, MPFR_RNDN));
  }
  std::printf("};\n\n");
}

// asin(x0 + h) = a0 + sum_{n>=1} c_n h^n with c_n = g_{n-1}/n, g the Taylor
// coefficients of (1 - x^2)^(-1/2) at x0:
//   (1 - x0^2)(n + 1) g_{n+1} = (2n + 1) x0 g_n + n g_{n-1}.
void asinTable() {
  constexpr int kTerms = 16;
  std::printf("// asin(x0 + h) around x0 = j/128, j = 0..64: a0 and c1 as double-doubles,\n");
  std::printf("// c2..c11 as doubles.\n");
  std::printf("const AsinEntry kAsin[65] = {\n");
  double worst_tail = 0;
  double worst_tail9 = 0;
  for (int j = 0; j <= 64; ++j) {
    Big x0, a, g[kTerms + 1], tmp, a0;
    mpfr_set_si(x0.v, j, MPFR_RNDN);
    mpfr_div_2ui(x0.v, x0.v, 7, MPFR_RNDN);
    mpfr_sqr(a.v, x0.v, MPFR_RNDN);
    mpfr_ui_sub(a.v, 1, a.v, MPFR_RNDN);
    mpfr_rec_sqrt(g[0].v, a.v, MPFR_RNDN);
    for (int n = 0; n < kTerms; ++n) {
      // g[n+1] = ((2n+1) x0 g[n] + n g[n-1]) / (a (n+1))
      mpfr_mul(tmp.v, x0.v, g[n].v, MPFR_RNDN);
      mpfr_mul_ui(tmp.v, tmp.v, 2 * n + 1, MPFR_RNDN);
      if (n > 0) {
        Big t2;
        mpfr_mul_ui(t2.v, g[n - 1].v, n, MPFR_RNDN);
        mpfr_add(tmp.v, tmp.v, t2.v, MPFR_RNDN);
      }
      mpfr_div(tmp.v, tmp.v, a.v, MPFR_RNDN);
      mpfr_div_ui(g[n + 1].v, tmp.v, n + 1, MPFR_RNDN);
    }
    mpfr_asin(a0.v, x0.v, MPFR_RNDN);
    std::printf("    {");
    printDd("", a0.v, "");
    std::printf("     ");
    printDd("", g[0].v, "");
    std::printf("     {");
    for (int n = 2; n <= 11; ++n) {
      mpfr_div_ui(tmp.v, g[n - 1].v, n, MPFR_RNDN);
      std::printf("%a%s", mpfr_get_d(tmp.v, MPFR_RNDN), n < 11 ? ", " : "}},\n");
    }
    // Terms 12.. with |h| <= 2^-8, relative to asin(x0 - 2^-8) (or h itself at j = 0).
    double tail = 0;
    for (int n = 12; n <= kTerms; ++n)
      tail += std::fabs(mpfr_get_d(g[n - 1].v, MPFR_RNDN) / n) * std::ldexp(1.0, -8 * n);
    const double floor_value = j == 0 ? std::ldexp(1.0, -8) : std::asin(j / 128.0 - 1.0 / 256);
    const double rel = j == 0 ? tail / std::ldexp(1.0, -8) : tail / floor_value;
    if (rel > worst_tail) worst_tail = rel;
    // The fast path of acos stops at c9, with |h| <= 2^-8 (1 + 2^-18).
    double tail9 = 0;
    for (int n = 10; n <= kTerms; ++n)
      tail9 += std::fabs(mpfr_get_d(g[n - 1].v, MPFR_RNDN) / n) * std::pow(0x1p-8 * (1 + 0x1p-18), n);
    worst_tail9 = std::max(worst_tail9, tail9 / (j == 0 ? 0x1p-8 : floor_value));
  }
  std::printf("};\n// Largest truncation after c11, relative: 2^%.1f\n", std::log2(worst_tail));
  std::printf("// Largest truncation after c9 with |h| <= 2^-8 (1 + 2^-18), relative: 2^%.1f\n\n",
              std::log2(worst_tail9));
}

// For the fast path of acos, per x0 = j/128 of the asin table: the four
// values acos takes at u = x0 (pi/2 - a0, pi/2 + a0, 2 a0, pi - 2 a0 with a0
// = asin x0) as double-doubles, and c1 = 1/sqrt(1 - x0^2) split into a head
// of 26 significant bits and the rest rounded.
void acosTable() {
  std::printf("// acos at x0 = j/128, j = 0..64, in its four forms, and c1 in a 26-bit head and a tail.\n");
  std::printf("const AcosEntry kAcos[65] = {\n");
  for (int j = 0; j <= 64; ++j) {
    Big x0, a0, half_pi, b, c1;
    mpfr_set_si(x0.v, j, MPFR_RNDN);
    mpfr_div_2ui(x0.v, x0.v, 7, MPFR_RNDN);
    mpfr_asin(a0.v, x0.v, MPFR_RNDN);
    mpfr_const_pi(half_pi.v, MPFR_RNDN);
    mpfr_div_2ui(half_pi.v, half_pi.v, 1, MPFR_RNDN);
    std::printf("    {{");
    mpfr_sub(b.v, half_pi.v, a0.v, MPFR_RNDN);
    printDd("", b.v, "");
    mpfr_add(b.v, half_pi.v, a0.v, MPFR_RNDN);
    printDd("      ", b.v, "");
    mpfr_mul_2ui(b.v, a0.v, 1, MPFR_RNDN);
    printDd("      ", b.v, "");
    mpfr_mul_2ui(b.v, half_pi.v, 1, MPFR_RNDN);
    mpfr_sub(b.v, b.v, a0.v, MPFR_RNDN);
    mpfr_sub(b.v, b.v, a0.v, MPFR_RNDN);
    printDd("      ", b.v, "},");
    mpfr_sqr(c1.v, x0.v, MPFR_RNDN);
    mpfr_ui_sub(c1.v, 1, c1.v, MPFR_RNDN);
    mpfr_rec_sqrt(c1.v, c1.v, MPFR_RNDN);
    const double head = splitHead(c1.v, 26);
    mpfr_sub_d(c1.v, c1.v, head, MPFR_RNDN);
    std::printf("     %a, %a},\n", head, mpfr_get_d(c1.v, MPFR_RNDN));
  }
  std::printf("};\n\n");
}

// v rounded to a multiple of 2^-bits.
double roundToGrid(mpfr_t v, int bits) {
  Big g;
  mpfr_mul_2ui(g.v, v, bits, MPFR_RNDN);
  mpfr_rint(g.v, g.v, MPFR_RNDN);
  mpfr_div_2ui(g.v, g.v, bits, MPFR_RNDN);
  return mpfr_get_d(g.v, MPFR_RNDN);
}

// The first pass of pow reduces in one step: m in [1, 2) by its top 8
// fraction bits i, r = k/512 near 1/(1 + (i + 1/2)/256), r = 1 for i = 0 and
// r = 1/2 for i = 255. -log(r) = head + tail, the head a multiple of 2^-42 like
// E ln2.hi so that their sum is exact; for r = 1/2 the pair is ln 2's own
// split, so that E = -1 cancels it exactly. Checked here: z = m r - 1 has
// |z| <= 2^-8, and for E = 0 and E = -1 the sum A = E ln2.hi + head is 0 or
// at least (1 + 2^-9) max |z|, so that A + (z - z^2/2) is a Fast2Sum, and
// then also |z| <= 1.01 |log x|.
void logFirstPassTable() {
  Big ln2;
  mpfr_const_log2(ln2.v, MPFR_RNDN);
  const double ln2_hi = splitHead(ln2.v, 42);
  std::printf("// pow's first pass: r = k/512 and -log(r) as a head on the 2^-42 grid and a\n");
  std::printf("// tail, i = 0..255.\n");
  std::printf("const LogEntry kLogFirstPass[256] = {\n");
  for (int i = 0; i < 256; ++i) {
    double r = std::nearbyint(512.0 / (1.0 + (i + 0.5) / 256)) / 512;
    if (i == 0) r = 1.0;
    if (i == 255) r = 0.5;
    const double lo_m = 1.0 + i / 256.0, hi_m = 1.0 + (i + 1) / 256.0;
    const double max_z = std::fmax(std::fabs(lo_m * r - 1), std::fabs(hi_m * r - 1));
    assert(max_z <= 1.0 / 256);
    Big v, rest;
    mpfr_set_d(v.v, r, MPFR_RNDN);
    mpfr_log(v.v, v.v, MPFR_RNDN);
    mpfr_neg(v.v, v.v, MPFR_RNDN);
    const double head = roundToGrid(v.v, 42);
    mpfr_sub_d(rest.v, v.v, head, MPFR_RNDN);
    for (const int e : {0, -1}) {
      const double a = head + e * ln2_hi;  // exact
      // Where the reduction is not the identity, |z| <= 1.01 |log x| too.
      const double min_log =
          std::fmin(std::fabs(std::log(std::ldexp(lo_m, e))), std::fabs(std::log(std::ldexp(hi_m, e))));
      assert(a == 0 || (std::fabs(a) >= max_z * (1 + 1.0 / 512) && max_z <= 1.01 * min_log));
    }
    std::printf("    {%a, {%a, %a}},\n", r, head, mpfr_get_d(rest.v, MPFR_RNDN));
  }
  std::printf("};\n\n");
}

// 2^(i/128) = head + tail + O(2^-79), the head rounded to 26 bits, so that its
// product with a 26-bit number is exact.
void exp2SplitTable() {
  std::printf("// 2^(i/128) as a 26-bit head and a tail, i = 0..127.\n");
  std::printf("const Dd kExp2FractionSplit[128] = {\n");
  for (int i = 0; i < 128; ++i) {
    Big v, rest;
    mpfr_set_d(v.v, i / 128.0, MPFR_RNDN);
    mpfr_exp2(v.v, v.v, MPFR_RNDN);
    const double head = splitHead(v.v, 26);
    mpfr_sub_d(rest.v, v.v, head, MPFR_RNDN);
    std::printf("    {%a, %a},\n", head, mpfr_get_d(rest.v, MPFR_RNDN));
  }
  std::printf("};\n\n");
}

// Logarithm, first step: m in [1, 2) by its top 7 fraction bits i; r = k/256
// near 1/(1 + (i + 1/2)/128), r = 1 for i = 0 and r = 1/2 for i = 127 so that
// numbers next to 1 reduce exactly. |m r - 1| < 2^-7 is checked here.
void logTables() {
  std::printf("// log, first step: r = k/256 and -log(r) as a double-double, i = 0..127.\n");
  std::printf("const LogEntry kLogFirst[128] = {\n");
  for (int i = 0; i < 128; ++i) {
    double r = std::nearbyint(256.0 / (1.0 + (i + 0.5) / 128)) / 256;
    if (i == 0) r = 1.0;
    if (i == 127) r = 0.5;
    const double lo_m = 1.0 + i / 128.0, hi_m = 1.0 + (i + 1) / 128.0;
    // m < hi_m strictly, so the upper end may touch 2^-7.
    assert(std::fabs(lo_m * r - 1) < 1.0 / 128 && std::fabs(hi_m * r - 1) <= 1.0 / 128);
    Big v;
    mpfr_set_d(v.v, r, MPFR_RNDN);
    mpfr_log(v.v, v.v, MPFR_RNDN);
    mpfr_neg(v.v, v.v, MPFR_RNDN);
    std::printf("    {%a, ", r);
    if (i == 127) {
      // -log(1/2) = ln 2 in exactly the split that E ln 2 uses, so that
      // -ln 2 + ln 2 cancels to 0 for numbers just below 1.
      mpfr_const_log2(v.v, MPFR_RNDN);
      const double head = splitHead(v.v, 42);
      mpfr_sub_d(v.v, v.v, head, MPFR_RNDN);
      std::printf("{%a, %a}},\n", head, mpfr_get_d(v.v, MPFR_RNDN));
      continue;
    }
    printDd("", v.v, "},");
  }
  std::printf("};\n\n");
  std::printf("// log, second step: -log(1 - j 2^-14) as a double-double, j = -128..128.\n");
  std::printf("const Dd kLogSecond[257] = {\n");
  for (int j = -128; j <= 128; ++j) {
    Big v;
    mpfr_set_d(v.v, 1.0 - j * std::ldexp(1.0, -14), MPFR_RNDN);
    mpfr_log(v.v, v.v, MPFR_RNDN);
    mpfr_neg(v.v, v.v, MPFR_RNDN);
    printDd("    ", v.v, "");
  }
  std::printf("};\n\n");
  std::printf("// 2^(i/128) as a double-double, i = 0..127.\n");
  std::printf("const Dd kExp2Fraction[128] = {\n");
  for (int i = 0; i < 128; ++i) {
    Big v;
    mpfr_set_d(v.v, i / 128.0, MPFR_RNDN);
    mpfr_exp2(v.v, v.v, MPFR_RNDN);
    printDd("    ", v.v, "");
  }
  std::printf("};\n\n");
  logFirstPassTable();
  exp2SplitTable();
}

// A constant split into a head of `bits` significant bits and the rest.
void printSplit(const char* name, mpfr_t v, int bits) {
  Big head, rest;
  mpfr_set_prec(head.v, bits);
  mpfr_set(head.v, v, MPFR_RNDN);
  mpfr_sub(rest.v, v, head.v, MPFR_RNDN);
  const double lo = mpfr_get_d(rest.v, MPFR_RNDN);
  mpfr_sub_d(rest.v, rest.v, lo, MPFR_RNDN);
  std::printf("// %s = head (%d bits) + tail + O(2^%ld)\n", name, bits, mpfr_get_exp(rest.v));
  std::printf("//   {%a, %a}\n", mpfr_get_d(head.v, MPFR_RNDN), lo);
}

// pi / 2^shift as two heads of `bits` bits and a double, with what is left.
void printPiInThreePieces(const char* name, int shift, int bits) {
  Big v;
  mpfr_const_pi(v.v, MPFR_RNDN);
  mpfr_div_2ui(v.v, v.v, shift, MPFR_RNDN);
  double piece[3];
  for (int k = 0; k < 3; ++k) {
    piece[k] = k < 2 ? splitHead(v.v, bits) : mpfr_get_d(v.v, MPFR_RNDN);
    mpfr_sub_d(v.v, v.v, piece[k], MPFR_RNDN);
  }
  std::printf("// %s = %a + %a + %a + O(2^%ld)\n", name, piece[0], piece[1], piece[2], mpfr_get_exp(v.v));
}

void constants() {
  Big v;
  mpfr_const_pi(v.v, MPFR_RNDN);
  mpfr_div_2ui(v.v, v.v, 1, MPFR_RNDN);
  printDd("// pi/2 ", v.v, "");
  mpfr_mul_2ui(v.v, v.v, 1, MPFR_RNDN);
  printDd("// pi ", v.v, "");
  mpfr_const_log2(v.v, MPFR_RNDN);
  printSplit("ln 2", v.v, 42);
  mpfr_div_2ui(v.v, v.v, 7, MPFR_RNDN);
  printSplit("ln 2 / 128", v.v, 35);
  mpfr_const_log2(v.v, MPFR_RNDN);
  mpfr_ui_div(v.v, 128, v.v, MPFR_RNDN);
  std::printf("// 128/ln 2 ~ %a\n", mpfr_get_d(v.v, MPFR_RNDN));
  mpfr_const_pi(v.v, MPFR_RNDN);
  mpfr_ui_div(v.v, 2, v.v, MPFR_RNDN);
  std::printf("// 2/pi ~ %a\n", mpfr_get_d(v.v, MPFR_RNDN));
  // pi/2 in three pieces of 33, 33 and 53 bits, for Cody-Waite reduction;
  // pi/128 in pieces of 35, 35 and 53 bits, and 128/pi, for the fast
  // reduction of sin and cos.
  printPiInThreePieces("pi/2", 1, 33);
  std::printf("\n");
  printPiInThreePieces("pi/128", 7, 35);
  mpfr_const_pi(v.v, MPFR_RNDN);
  mpfr_ui_div(v.v, 128, v.v, MPFR_RNDN);
  std::printf("// 128/pi ~ %a\n\n", mpfr_get_d(v.v, MPFR_RNDN));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view which = argc > 1 ? argv[1] : "";
  std::printf("// Generated by tables/generate_tables.cpp %s: do not edit.\n", argc > 1 ? argv[1] : "");
  std::printf("#include \"tables.hpp\"\n\nnamespace quor::portable {\n\n");
  if (which == "constants") {
    constants();
  } else if (which == "trig") {
    twoOverPiWords();
    sinCosTable();
    circleTable();
  } else if (which == "asin") {
    asinTable();
    acosTable();
  } else if (which == "log_exp") {
    logTables();
  } else {
    std::fprintf(stderr, "usage: generate_tables constants|trig|asin|log_exp\n");
    return 2;
  }
  std::printf("}  // namespace quor::portable\n");
}
