// The 1,000-body world stepped by the C library's cos, sin, acos and pow.
#pragma once

void* libmBaselineWorldNew();
void libmBaselineWorldStep(void* world);
double libmBaselineWorldFirstX(const void* world);
void libmBaselineWorldDelete(void* world);
