// The C++ library's own results for the Python tests to compare with, bit for
// bit: each call is the scalar operation, one record at a time.
//
//   quor_python_reference OPERATION [PARAMETER...] < records > results
//
// Records and results are native float64 values, a fixed number per record
// for each operation; matrices are 16 values row by row.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quor/curvature.hpp"
#include "quor/distance.hpp"
#include "quor/geodesic.hpp"
#include "quor/geodesic_rk4.hpp"
#include "quor/pgl4.hpp"
#include "quor/world.hpp"

using namespace quor;

namespace {

using Out = std::vector<double>;

// Four consecutive values of a record in x, y, z, w order.
HomVec4 vec(const double* in) { return HomVec4::init(in[0], in[1], in[2], in[3]); }
// Appends in the same x, y, z, w order that vec reads, so results line up with records.
void put(Out& out, HomVec4 v) { out.insert(out.end(), {v.x, v.y, v.z, v.w}); }
// in[r * 4 + c] reads 16 values row by row, as the header lays matrices out.
PGL4 mat(const double* in) {
  PGL4::Rows rows;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[r][c] = in[r * 4 + c];
  return PGL4::fromRowMajor(rows);
}
// Writes row by row through get(r, c), the same layout mat reads, so a matrix result can be fed
// back in as a record.
void put(Out& out, const PGL4& m) {
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) out.push_back(m.get(r, c));
}

struct Operation {
  std::size_t record;  // values read per record
  // Reads one record from the input pointer and appends its results. Every operation also receives
  // the command-line parameters, though most ignore them.
  std::function<void(const double*, Out&, const std::vector<double>& params)> run;
};

// Built once, on the first call, and looked up by operation name afterwards.
const std::map<std::string, Operation>& operations() {
  static const std::map<std::string, Operation> table = {
      {"fs_distance", {8, [](const double* in, Out& out, auto&) { out.push_back(fsDistance(vec(in), vec(in + 4))); }}},
      {"log_map", {8, [](const double* in, Out& out, auto&) { put(out, logMap(vec(in), vec(in + 4))); }}},
      {"exp_map", {8, [](const double* in, Out& out, auto&) { put(out, expMap(vec(in), vec(in + 4))); }}},
      {"geodesic",
       {9, [](const double* in, Out& out, auto&) { put(out, geodesicScaled(vec(in), vec(in + 4), in[8])); }}},
      {"parallel_transport",
       {13, [](const double* in, Out& out,
               auto&) { put(out, parallelTransport(vec(in), vec(in + 4), vec(in + 8), in[12])); }}},
      {"rk4_integrate",
       {8,
        [](const double* in, Out& out, const std::vector<double>& p) {
          // The first two parameters are passed to rk4Integrate as given. The third is converted
          // to an unsigned 32-bit step count.
          const auto trajectory =
              rk4Integrate(freeGeodesicRhs, p[0], p[1], GeodesicState::fromHomVec4(vec(in), vec(in + 4)),
                           static_cast<std::uint32_t>(p[2]), heapAllocator());
          // Exit code 2 marks a failed integration, apart from code 1 for a bad operation. Nothing
          // is written in that case, because stdout is written only at the end.
          if (trajectory.failed()) std::exit(2);
          // Only the final state is written, 8 values per record: position, then velocity.
          const GeodesicState last = trajectory.value().back();
          put(out, last.pos());
          put(out, last.vel());
          // The trajectory's memory goes back to the allocator it came from.
          heapAllocator().free(trajectory.value());
        }}},
      {"apply", {20, [](const double* in, Out& out, auto&) { put(out, mat(in).apply(vec(in + 16))); }}},
      {"pgl_mul", {32, [](const double* in, Out& out, auto&) { put(out, PGL4::mul(mat(in), mat(in + 16))); }}},
      {"pgl_det", {16, [](const double* in, Out& out, auto&) { out.push_back(mat(in).det()); }}},
      {"pgl_normalize_det", {16, [](const double* in, Out& out, auto&) { put(out, mat(in).normalizeDet()); }}},
      {"pgl_inverse",
       {16, [](const double* in, Out& out,
               const std::vector<double>& p) { put(out, mat(in).inverse(p[0], static_cast<std::uint32_t>(p[1]))); }}},
      {"pgl_translate", {3, [](const double* in, Out& out, auto&) { put(out, pglTranslate(in[0], in[1], in[2])); }}},
      {"pgl_scale", {3, [](const double* in, Out& out, auto&) { put(out, pglScale(in[0], in[1], in[2])); }}},
      {"pgl_rotate_z", {1, [](const double* in, Out& out, auto&) { put(out, pglRotateZ(in[0])); }}},
      {"sectional_curvature",
       {4, [](const double* in, Out& out, auto&) { out.push_back(sectionalCurvature(vec(in))); }}},
      {"scalar_curvature", {4, [](const double* in, Out& out, auto&) { out.push_back(scalarCurvature(vec(in))); }}},
      {"christoffel_symbols",
       {4,
        [](const double* in, Out& out, auto&) {
          // The symbols are flattened in their nested order, plane by plane and row by row.
          for (const auto& plane : christoffelSymbols(vec(in)))
            for (const auto& row : plane) out.insert(out.end(), row.begin(), row.end());
        }}},
      {"ricci_tensor",
       {4,
        [](const double* in, Out& out, auto&) {
          // 16 values per record, with j as the outer index.
          for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t k = 0; k < 4; ++k) out.push_back(ricciTensor(vec(in), j, k));
        }}},
      {"riemann_tensor",
       {4,
        [](const double* in, Out& out, auto&) {
          // 256 values per record, with l varying fastest.
          for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j)
              for (std::size_t k = 0; k < 4; ++k)
                for (std::size_t l = 0; l < 4; ++l) out.push_back(riemannTensor(vec(in), i, j, k, l));
        }}},
      {"geodesic_acceleration",
       {8, [](const double* in, Out& out, auto&) { put(out, geodesicAcceleration(vec(in), vec(in + 4))); }}},
  };
  return table;
}

// The world is one record per body (position, velocity, mass, kind 0 static,
// 1 dynamic, 2 kinematic, attracts), stepped as the parameters say
// (G, damping, contact_threshold, dt, steps, threads); the results are every
// position and velocity, then the contacts as (a, b, distance) triples.
void world(const std::vector<double>& in, const std::vector<double>& p, Out& out) {
  // The first three parameters become the world's settings.
  QuorWorld w({.G = p[0], .damping = p[1], .contact_threshold = p[2]});
  // Each body is 11 values, and a trailing partial record is ignored. For example, 25 values give
  // 2 bodies, with 3 values left over.
  for (std::size_t i = 0; i + 11 <= in.size(); i += 11) {
    const double* b = &in[i];
    // Kind 0 builds a static body, which drops the velocity. Any other value starts from a dynamic
    // body.
    QuorBody body = b[9] == 0 ? QuorBody::static_(vec(b)) : QuorBody::init(vec(b), vec(b + 4), b[8]);
    // The mass is set for every kind, so a static body keeps it just as makeBody in world.cpp
    // does.
    body.mass = b[8];
    // Only a kind of exactly 2 becomes kinematic; any other non-zero value stays dynamic.
    if (b[9] == 2) body.body_type = QuorBody::BodyType::kinematic;
    w.add(body, b[10] != 0);
  }
  // The thread count is set after the bodies are added and before any step.
  w.setThreads(static_cast<int>(p[5]));
  // The step count is truncated to int, so 0 or a negative value takes no step.
  for (int s = 0; s < static_cast<int>(p[4]); ++s) w.step(p[3]);
  for (const QuorBody& body : w.bodies()) {
    put(out, body.position);
    put(out, body.velocity);
  }
  // Contact ids are written as doubles so that all output stays float64.
  for (const Contact& c : w.contacts()) out.insert(out.end(), {double(c.a), double(c.b), c.result.fs_distance});
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 1, with nothing written, when no operation is named.
  if (argc < 2) return 1;
  const std::string name = argv[1];
  std::vector<double> params;
  // Parameters go through strtod; text that cannot be parsed becomes 0.
  for (int i = 2; i < argc; ++i) params.push_back(std::strtod(argv[i], nullptr));
  std::vector<double> in;
  double value;
  while (std::fread(&value, sizeof value, 1, stdin) == 1) in.push_back(value);
  Out out;
  if (name == "world") {
    world(in, params, out);
  } else {
    const auto found = operations().find(name);
    if (found == operations().end()) return 1;
    // Only whole records are run; a trailing partial record is ignored.
    for (std::size_t i = 0; i + found->second.record <= in.size(); i += found->second.record) {
      found->second.run(&in[i], out, params);
    }
  }
  // All results are written in one call, only once every record has been run.
  std::fwrite(out.data(), sizeof(double), out.size(), stdout);
  return 0;
}
