// Projective matrices: product, action on a vector, determinant and the
// Newton-Schulz inverse, each beside straight-line code in quor's own order
// and, for the product and the action, the peer libraries (glm, Eigen).
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "harness.hpp"

namespace {

using quor::HomVec4;
using quor::PGL4;

struct MatrixPair {
  PGL4 a;
  PGL4 b;
};
struct MatrixVector {
  PGL4 m;
  HomVec4 v;
};

MatrixPair makePair(bench::Random& r) { return {r.matrix(), r.matrix()}; }
MatrixVector makeMatrixVector(bench::Random& r) { return {r.matrix(), r.vec()}; }
PGL4 makeMatrix(bench::Random& r) { return r.matrix(); }
/// Well-conditioned enough for the iteration to converge in a few passes.
PGL4 makeNearIdentity(bench::Random& r) {
  // Entries scaled to [−0.2, 0.2], then 1 added at indices 0, 5, 10 and 15, the diagonal of the
  // 4×4 storage, so the matrix lies close to the identity.
  PGL4 m = r.matrix();
  for (double& d : m.data) d *= 0.1;
  for (std::size_t i = 0; i < 4; ++i) m.data[i * 5] += 1.0;
  return m;
}

// Straight-line code: every sum from 0.0, in quor's order, nothing else.
PGL4 baselineMul(const PGL4& a, const PGL4& b) {
  PGL4 r;
  const double* x = a.data.data();
  const double* y = b.data.data();
  // Column-major: entry (row, c) is the sum over k of a(row, k)·b(k, c), with a(row, k) at x[k·4 +
  // row]; starting each sum from 0.0 turns a −0.0 first product into +0.0, as 0.0 + (−0.0) = +0.0.
  for (std::size_t c = 0; c < 4; ++c) {
    const double b0 = y[c * 4], b1 = y[c * 4 + 1], b2 = y[c * 4 + 2], b3 = y[c * 4 + 3];
    r.data[c * 4 + 0] = (((0.0 + x[0] * b0) + x[4] * b1) + x[8] * b2) + x[12] * b3;
    r.data[c * 4 + 1] = (((0.0 + x[1] * b0) + x[5] * b1) + x[9] * b2) + x[13] * b3;
    r.data[c * 4 + 2] = (((0.0 + x[2] * b0) + x[6] * b1) + x[10] * b2) + x[14] * b3;
    r.data[c * 4 + 3] = (((0.0 + x[3] * b0) + x[7] * b1) + x[11] * b2) + x[15] * b3;
  }
  return r;
}

HomVec4 baselineApply(const PGL4& m, const HomVec4& v) {
  // The same row sums as baselineMul, with the vector as the single column.
  const double* x = m.data.data();
  return {(((0.0 + x[0] * v.x) + x[4] * v.y) + x[8] * v.z) + x[12] * v.w,
          (((0.0 + x[1] * v.x) + x[5] * v.y) + x[9] * v.z) + x[13] * v.w,
          (((0.0 + x[2] * v.x) + x[6] * v.y) + x[10] * v.z) + x[14] * v.w,
          (((0.0 + x[3] * v.x) + x[7] * v.y) + x[11] * v.z) + x[15] * v.w};
}

double baselineDet(const PGL4& m) {
  const double* d = m.data.data();
  // e(r, c) = d[c·4 + r]; minors of row 0 over rows 1..3.
  const auto e = [d](int r, int c) { return d[c * 4 + r]; };
  // Each 3×3 minor of rows 1..3 over the given columns, expanded along row 1 with fixed
  // parentheses.
  const auto minor3 = [&](int c0, int c1, int c2) {
    return (e(1, c0) * (e(2, c1) * e(3, c2) - e(2, c2) * e(3, c1)) -
            e(1, c1) * (e(2, c0) * e(3, c2) - e(2, c2) * e(3, c0))) +
           e(1, c2) * (e(2, c0) * e(3, c1) - e(2, c1) * e(3, c0));
  };
  // Laplace expansion along row 0 with alternating signs; the grouping fixes the rounding order
  // that is compared bit for bit.
  return ((e(0, 0) * minor3(1, 2, 3) - e(0, 1) * minor3(0, 2, 3)) + e(0, 2) * minor3(0, 1, 3)) -
         e(0, 3) * minor3(0, 1, 2);
}

PGL4 baselineInverse(const PGL4& m, double delta, std::uint32_t max_iter) {
  PGL4 m_reg = m;
  for (std::size_t i = 0; i < 4; ++i) m_reg.data[i * 5] = m_reg.data[i * 5] + delta;
  double norm_sq = 0.0;
  for (std::size_t k = 0; k < 16; ++k) norm_sq = norm_sq + m_reg.data[k] * m_reg.data[k];
  PGL4 x;
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) x.data[r * 4 + c] = m_reg.data[c * 4 + r] / norm_sq;
  for (std::uint32_t i = 0; i < max_iter; ++i) {
    PGL4 step = baselineMul(m_reg, x);
    // k % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal, so this forms 2I − MX in place.
    for (std::size_t k = 0; k < 16; ++k) step.data[k] = 2.0 * (k % 5 == 0 ? 1.0 : 0.0) - step.data[k];
    x = baselineMul(x, step);
    // The residual costs a third product per pass, taken after the update, so the loop stops on
    // the X it returns.
    const PGL4 check = baselineMul(m_reg, x);
    double residual = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
      const double d = std::fabs(check.data[k] - (k % 5 == 0 ? 1.0 : 0.0));
      if (d > residual) residual = d;
    }
    if (residual < 1e-12) break;
  }
  return x;
}

// The peers, on the same storage: both are column-major like PGL4.
PGL4 glmMul(const MatrixPair& p) {
  // make_mat4 reads the 16 doubles as glm's column-major dmat4, so the product needs no
  // transposes.
  const glm::dmat4 r = glm::make_mat4(p.a.data.data()) * glm::make_mat4(p.b.data.data());
  PGL4 out;
  std::copy_n(glm::value_ptr(r), 16, out.data.begin());
  return out;
}

HomVec4 eigenApply(const MatrixVector& p) {
  // Maps the storage without copying; Matrix4d is column-major by default, like PGL4.
  const Eigen::Map<const Eigen::Matrix4d> m(p.m.data.data());
  const Eigen::Vector4d v(p.v.x, p.v.y, p.v.z, p.v.w);
  const Eigen::Vector4d r = m * v;
  return {r[0], r[1], r[2], r[3]};
}

// One set of parameters shared by quor's inverse and the baseline, so both run the same iteration.
constexpr double inverse_delta = 1e-10;
constexpr std::uint32_t inverse_iterations = 15;

const auto quorMul = [](const MatrixPair& p) { return PGL4::mul(p.a, p.b); };
const auto quorApply = [](const MatrixVector& p) { return p.m.apply(p.v); };
const auto quorDet = [](const PGL4& m) { return m.det(); };
const auto quorInverse = [](const PGL4& m) { return m.inverse(inverse_delta, inverse_iterations); };
const auto plainMul = [](const MatrixPair& p) { return baselineMul(p.a, p.b); };
const auto plainApply = [](const MatrixVector& p) { return baselineApply(p.m, p.v); };
const auto plainInverse = [](const PGL4& m) { return baselineInverse(m, inverse_delta, inverse_iterations); };

const bool checks[] = {
    bench::addBitCheck("mul = baseline", makePair, quorMul, plainMul),
    bench::addBitCheck("mul = glm", makePair, quorMul, INLINED(glmMul)),
    bench::addBitCheck("apply = baseline", makeMatrixVector, quorApply, plainApply),
// Eigen calls fused multiply-adds itself where the target has them, so its
// bits match only without FMA (the default x86-64 build).
#ifndef __FMA__
    bench::addBitCheck("apply = Eigen", makeMatrixVector, quorApply, INLINED(eigenApply)),
#endif
    bench::addBitCheck("det = baseline", makeMatrix, quorDet, INLINED(baselineDet)),
    bench::addBitCheck("inverse = baseline", makeNearIdentity, quorInverse, plainInverse),
};

const bool timed[] = {
    bench::compare("mul", "baseline", makePair, quorMul, plainMul),
    bench::compare("mul", "glm", makePair, quorMul, INLINED(glmMul)),
    bench::compare("apply", "baseline", makeMatrixVector, quorApply, plainApply),
    bench::compare("apply", "Eigen", makeMatrixVector, quorApply, INLINED(eigenApply)),
    bench::compare("det", "baseline", makeMatrix, quorDet, INLINED(baselineDet)),
    bench::compare("inverse", "baseline", makeNearIdentity, quorInverse, plainInverse),
};

}  // namespace
