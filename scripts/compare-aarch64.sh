#!/usr/bin/env bash
# Cross-compiles the portable build for aarch64 (g++-aarch64-linux-gnu, MPFR
# and GMP from Debian's arm64 packages, linked statically), runs it under
# qemu-user, and fails unless every library operation gives the same bits as
# the native portable build, and the functions still agree with MPFR there.
#   compare-aarch64.sh NATIVE_OPERATION_DIGEST [COUNT]
# Needs: dpkg --add-architecture arm64; apt-get install libmpfr-dev:arm64 qemu-user
set -euo pipefail
cd "$(dirname "$0")/.."
native=$1
count=${2:-20000}
out=build/aarch64
mkdir -p "$out"
# quor/export.hpp and quor/version.hpp as the portable preset generated them
# (a static library's: nothing in them is particular to the target).
generated=build/portable/include
[[ -f $generated/quor/export.hpp ]] || { echo "configure the portable preset first: cmake --preset portable" >&2; exit 2; }
flags=(-std=c++20 -O2 -ffp-contract=off -fno-fast-math -fno-math-errno -DQUOR_PORTABLE_MATH=1 -Iinclude "-I$generated" -static)
aarch64-linux-gnu-g++ "${flags[@]}" src/*.cpp src/batch/*.cpp src/portable_math/*.cpp tests/determinism/operation_digest.cpp \
  -lmpfr -lgmp -o "$out/quor_operation_digest"
aarch64-linux-gnu-g++ "${flags[@]}" src/portable_math/*.cpp tests/portable_math/{check_main,inputs,reference}.cpp \
  -lmpfr -lgmp -o "$out/portable_math_check"

qemu-aarch64 "$out/portable_math_check" --count "$count" --hard tests/portable_math/edge_cases.txt \
  --hard tests/portable_math/near_ties.txt
if diff <("$native" "$count") <(qemu-aarch64 "$out/quor_operation_digest" "$count"); then
  echo "same bits in every operation on x86-64 and aarch64 ($count inputs each)"
else
  echo "operations whose bits differ between x86-64 (<) and aarch64 (>) are listed above"
  exit 1
fi
