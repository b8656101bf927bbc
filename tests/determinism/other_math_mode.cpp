// Compiled in the other math mode than the library's, against it: must not
// link (determinism.math_modes_do_not_mix).
#include "quor/distance.hpp"

int main() { return quor::fsDistance({1, 0, 0, 0}, {0, 1, 0, 0}) > 1.0 ? 0 : 1; }
