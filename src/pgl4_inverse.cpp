#include <cmath>

#include "quor/pgl4.hpp"

namespace quor {

PGL4 PGL4::inverse(double delta, std::uint32_t max_iter) const {
  // The matrix inverted is M + delta·I: delta regularises, it is no tolerance.
  PGL4 m_reg = *this;
  for (std::size_t i = 0; i < 4; ++i) m_reg.data[i * 5] = m_reg.data[i * 5] + delta;
  const PGL4 mt = m_reg.transpose();

  // X0 = m_regᵀ / ‖m_reg‖²_F keeps the spectral radius of I − m_reg·X0 below 1
  // for any invertible m_reg. The squared norm is summed in storage order.
  double norm_sq = 0.0;
  for (std::size_t k = 0; k < 16; ++k) norm_sq = norm_sq + m_reg.data[k] * m_reg.data[k];
  PGL4 x = mt;
  for (std::size_t k = 0; k < 16; ++k) x.data[k] = x.data[k] / norm_sq;

  // m_reg·X of the current X: the residual of one pass is the product the
  // next pass starts from, so each pass forms two products, not three.
  PGL4 mx = mul(m_reg, x);
  for (std::uint32_t i = 0; i < max_iter; ++i) {
    // 2·I − m_reg·X, with 2·I's elements 2.0·1.0 and 2.0·0.0 as written.
    PGL4 two_i_minus_mx;  // every element is written below
    for (std::size_t k = 0; k < 16; ++k) two_i_minus_mx.data[k] = (k % 5 == 0 ? 2.0 : 0.0) - mx.data[k];
    x = mul(x, two_i_minus_mx);

    // The largest entry of m_reg·X − I for the new X. A NaN entry is never
    // greater, so an all-NaN iterate (the zero matrix) stops at once.
    mx = mul(m_reg, x);
    double residual = 0.0;
    for (std::size_t k = 0; k < 16; ++k) {
      const double d = std::fabs(mx.data[k] - (k % 5 == 0 ? 1.0 : 0.0));
      if (d > residual) residual = d;
    }
    if (residual < 1e-12) break;
  }
  return x;
}

}  // namespace quor
