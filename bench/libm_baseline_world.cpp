// Compiled into the C-library baseline copy of quor (namespace renamed to
// quor_libm by the build): the world of thousand_bodies.hpp behind plain
// functions, so the portable benchmark can step both worlds in one run.
#include "libm_baseline_world.hpp"

#include "thousand_bodies.hpp"

void* libmBaselineWorldNew() { return new quor::bench::ThousandBodies(); }
void libmBaselineWorldStep(void* world) { static_cast<quor::bench::ThousandBodies*>(world)->step(); }
double libmBaselineWorldFirstX(const void* world) {
  return static_cast<const quor::bench::ThousandBodies*>(world)->firstX();
}
void libmBaselineWorldDelete(void* world) { delete static_cast<quor::bench::ThousandBodies*>(world); }
