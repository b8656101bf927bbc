// The batch operations: lengths and thread counts checked here, the work done
// by the kernels of the target in use (kernels.hpp).
#include "quor/batch.hpp"

#include <algorithm>
#include <cstdio>

#include "quor/panic.hpp"
#include "target.hpp"

namespace quor {
namespace {

static_assert(sizeof(HomVec4) == 4 * sizeof(double) && sizeof(GeodesicState) == 8 * sizeof(double) &&
                  sizeof(PGL4) == 16 * sizeof(double),
              "the kernels read these records as plain arrays of doubles");

// The records as the arrays of doubles they are (a null pointer for an empty
// span, which no kernel reads).
template <typename Record>
const double* doubles(std::span<const Record> v) {
  return reinterpret_cast<const double*>(v.data());
}
template <typename Record>
double* doubles(std::span<Record> v) {
  return reinterpret_cast<double*>(v.data());
}

}  // namespace

namespace detail {
void checkSameLength(std::size_t a, std::size_t b) {
  if (a != b) {
    char message[96];
    std::snprintf(message, sizeof message, "batch spans of different lengths: %zu and %zu", a, b);
    panic(message);
  }
}
}  // namespace detail

void rk4IntegrateBatch(std::span<GeodesicState> states, double t0, double t1, std::uint32_t n_steps, int threads) {
  checkThreadCount(threads);
  // rk4Integrate takes no step at all, and forms no step size, for n_steps = 0.
  if (n_steps == 0 || states.empty()) return;
  const double h = (t1 - t0) / static_cast<double>(n_steps);
  const batch::KernelTable& kernels = batch::kernels();
  double* const first = states.data()->q.data();
  const std::size_t n = states.size();
  // Chunks of whole groups of eight states (two groups of four AVX2 lanes),
  // so that no chunk but the last finishes a group in narrower lanes, taken
  // by whichever thread is free: a thread the system delays holds up the
  // others by one chunk, not by its whole share.
  const auto workers = static_cast<std::size_t>(threads);
  const std::size_t chunk = workers == 1 ? n : std::max<std::size_t>(64, n / (32 * workers) / 8 * 8);
  const auto count = static_cast<std::ptrdiff_t>((n + chunk - 1) / chunk);
#pragma omp parallel for num_threads(threads) if (count > 1) schedule(dynamic, 1)
  for (std::ptrdiff_t k = 0; k < count; ++k) {
    const std::size_t begin = static_cast<std::size_t>(k) * chunk;
    kernels.rk4_free(first + 8 * begin, std::min(chunk, n - begin), h, n_steps);
  }
}

void fsDistanceBatch(std::span<const HomVec4> a, std::span<const HomVec4> b, std::span<double> out) {
  detail::checkSameLength(a.size(), b.size());
  detail::checkSameLength(a.size(), out.size());
  batch::kernels().fs_distance(doubles(a), doubles(b), out.data(), out.size());
}

void logMapBatch(std::span<const HomVec4> p, std::span<const HomVec4> q, std::span<HomVec4> out) {
  detail::checkSameLength(p.size(), q.size());
  detail::checkSameLength(p.size(), out.size());
  batch::kernels().log_map(doubles(p), doubles(q), doubles(out), out.size());
}

void expMapBatch(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<HomVec4> out) {
  detail::checkSameLength(p.size(), v.size());
  detail::checkSameLength(p.size(), out.size());
  batch::kernels().exp_map(doubles(p), doubles(v), doubles(out), out.size());
}

void parallelTransportBatch(std::span<const HomVec4> p, std::span<const HomVec4> v, std::span<const HomVec4> w,
                            std::span<const double> t, std::span<HomVec4> out) {
  detail::checkSameLength(p.size(), v.size());
  detail::checkSameLength(p.size(), w.size());
  detail::checkSameLength(p.size(), t.size());
  detail::checkSameLength(p.size(), out.size());
  batch::kernels().parallel_transport(doubles(p), doubles(v), doubles(w), t.data(), doubles(out), out.size());
}

void applyBatch(const PGL4& m, std::span<const HomVec4> in, std::span<HomVec4> out) {
  detail::checkSameLength(in.size(), out.size());
  batch::kernels().apply(m.data.data(), doubles(in), doubles(out), out.size());
}

void normalizeDetBatch(std::span<const PGL4> in, std::span<PGL4> out) {
  detail::checkSameLength(in.size(), out.size());
  batch::kernels().normalize_det(doubles(in), doubles(out), out.size());
}

}  // namespace quor
