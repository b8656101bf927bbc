#!/usr/bin/env bash
# The pinned digests (tests/determinism/pinned_digests.txt) checked across
# builds: GCC and Clang; -O0, -O2 and -O3 -march=native; static and shared
# libraries; both math modes; in portable mode also with glibc's AVX2/FMA code
# paths masked and on aarch64 under qemu-aarch64. Each build compiles the
# library's sources straight into one small program (cheaper than a CMake
# configure per build), which checks every thread count (1, 2, 3, 4, 7, 8) in
# one process. Compilers, optimisations and linkages are paired so that each
# pair of values meets once per math mode, not every combination.
#
# A build that misses a pin is replayed against the first build of its mode
# that holds them: the first step whose digest differs, and the first body and
# field that differ there, with both values.
#   scripts/check-determinism.sh [PATTERN]   only the builds whose names match
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/determinism
mkdir -p "$out"
pins=tests/determinism/pinned_digests.txt
only=${1:-.}
threads=1,2,3,4,7,8
# quor/export.hpp and quor/version.hpp as a configured build generated them
# (a static library's; a shared build here sets QUOR_API itself).
generated=
for preset in default portable clang; do
  [[ -f build/$preset/include/quor/export.hpp ]] && generated=build/$preset/include && break
done
[[ -n $generated ]] || { echo "configure a preset first: cmake --preset default" >&2; exit 2; }
export OMP_WAIT_POLICY=passive  # 7 and 8 threads on 2 cores: waiting threads sleep

# build NAME COMPILER MODE OPTIMISATION LINKAGE [SOURCE_ROOT]: compiles and
# links $out/NAME/check from the sources under SOURCE_ROOT (default: here);
# the library's objects two at a time.
build() {
  local name=$1 cxx=$2 mode=$3 opt=$4 linkage=$5 root=${6:-.}
  local dir=$out/$name flags libs=() sources=("$root"/src/*.cpp)
  [[ -d $root/src/batch ]] && sources+=("$root"/src/batch/*.cpp)
  mkdir -p "$dir"
  rm -f "$dir"/*.o
  flags=(-std=c++20 $opt -ffp-contract=off -fno-fast-math -fopenmp "-I$root/include" "-I$generated" "-I$root/tools")
  if [[ $mode == portable ]]; then
    flags+=(-DQUOR_PORTABLE_MATH=1)
    sources+=("$root"/src/portable_math/*.cpp)
    libs=(-lmpfr -lgmp)
  fi
  local lib_flags=("${flags[@]}")
  if [[ $linkage == shared ]]; then
    lib_flags+=(-fPIC -fvisibility=hidden -fvisibility-inlines-hidden '-DQUOR_API=__attribute__((visibility("default")))')
  fi
  # As in the CMake build: the portable functions and the batch kernels
  # without errno (sqrt inline), the AVX2 kernels for AVX2 on x86-64.
  printf '%s\n' "${sources[@]}" | xargs -P 2 -I{} bash -c \
    'extra=(); [[ $1 == */src/portable_math/* || $1 == */src/batch/* ]] && extra=(-fno-math-errno)
     [[ $1 == */kernels_avx2.cpp && $2 != aarch64* ]] && extra+=(-mavx2)
     exec "$2" "${@:3}" "${extra[@]}" -c "$1" -o "$0/$(basename "$(dirname "$1")")_$(basename "$1").o"' \
    "$dir" {} "$cxx" "${lib_flags[@]}"
  local program=("$root"/tests/determinism/pinned_digests.cpp "$root"/tools/scenes.cpp "$root"/tools/world_diff.cpp)
  if [[ $linkage == shared ]]; then
    "$cxx" "${lib_flags[@]}" -shared "$dir"/*.o "${libs[@]}" -o "$dir/libquor.so"
    "$cxx" "${flags[@]}" '-DQUOR_API=__attribute__((visibility("default")))' "${program[@]}" -L"$dir" -lquor \
      -Wl,-rpath,"$PWD/$dir" "${libs[@]}" -o "$dir/check"
  else
    rm -f "$dir/libquor.a"
    ar rcs "$dir/libquor.a" "$dir"/*.o
    [[ $linkage == static-cross ]] && libs+=(-static)
    "$cxx" "${flags[@]}" "${program[@]}" "$dir/libquor.a" "${libs[@]}" -o "$dir/check"
  fi
}

# The reference of a mode when no build here holds its pins (the library's
# results changed): the sources of the commit that last changed the pins,
# built as the first build of the mode.
referenceFromPins() {
  local mode=$1 commit name source
  commit=$(git log -1 --format=%h -- "$pins" 2>/dev/null) || return 1
  [[ -n $commit ]] || return 1
  name=pins-$commit-$mode source=$out/pins-$commit-source
  if [[ ! -x $out/$name/check ]]; then
    rm -rf "$source" && mkdir -p "$source"
    git archive "$commit" src include tools tests/determinism | tar -x -C "$source"
    build "$name" g++ "$mode" -O2 static "$source" >&2
  fi
  echo "$name"
}

failed=0
declare -A reference  # mode -> the first build of that mode that holds the pins

# check NAME MODE [RUNNER...]: runs the build's check; on a miss, replays it.
check() {
  local name=$1 mode=$2 run=("${@:3}") log status=0
  log=$("${run[@]}" "$out/$name/check" check "$pins" --threads "$threads") || status=$?
  sed "s/^/[$name] /" <<<"$log"
  if ((status == 0)); then
    [[ -n ${reference[$mode]:-} ]] || reference[$mode]=$name
    return
  fi
  failed=1
  local ref=${reference[$mode]:-}
  if [[ -z $ref ]] && ref=$(referenceFromPins "$mode"); then
    echo "[$name] no build here holds the $mode pins: replayed against the sources of the pins' commit"
  fi
  [[ -n $ref ]] || { echo "[$name] no build of $mode mode holds the pins to replay against"; return; }
  for scene in $(sed -n 's/^MISMATCH .* scene \([a-z]*\),.*/\1/p' <<<"$log" | sort -u); do
    local step
    step=$(diff <("${run[@]}" "$out/$name/check" trace "$scene" 1000) <("$out/$ref/check" trace "$scene" 1000) |
      sed -n 's/^< \([0-9]*\) .*/\1/p' | head -1) || true
    "${run[@]}" "$out/$name/check" dump "$scene" "$step" "$out/$name/$scene.snap"
    "$out/$ref/check" dump "$scene" "$step" "$out/$ref/$scene.snap"
    echo "[$name] scene $scene parts from $ref at step $step: $("$out/$ref/check" diff "$out/$name/$scene.snap" \
      "$out/$ref/$scene.snap")"
  done
}

native="-O3 -march=native"
while read -r name cxx mode opt linkage; do
  [[ $name =~ $only ]] || continue
  start=$SECONDS
  build "$name" "$cxx" "$mode" "${opt//_/ }" "$linkage"
  check "$name" "$mode"
  echo "[$name] built and checked in $((SECONDS - start)) s"
  if [[ $name == gcc-O2-static-portable ]]; then
    echo "[$name] with glibc's AVX2/FMA code paths masked:"
    check "$name" portable env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA
  fi
done <<EOF_MATRIX
gcc-O2-static-portable g++ portable -O2 static
gcc-O0-shared-portable g++ portable -O0 shared
gcc-O3native-shared-portable g++ portable ${native// /_} shared
clang-O2-shared-portable clang++ portable -O2 shared
clang-O0-static-portable clang++ portable -O0 static
clang-O3native-static-portable clang++ portable ${native// /_} static
gcc-O2-static-default g++ default -O2 static
gcc-O3native-shared-default g++ default ${native// /_} shared
clang-O0-shared-default clang++ default -O0 shared
clang-O3native-static-default clang++ default ${native// /_} static
EOF_MATRIX

# aarch64: cross-compiled, static (MPFR and GMP from Debian's arm64
# packages), run under qemu-user.
name=gcc-O2-static-portable-aarch64
if [[ $name =~ $only ]]; then
  start=$SECONDS
  build $name aarch64-linux-gnu-g++ portable -O2 static-cross
  check $name portable qemu-aarch64
  echo "[$name] built and checked in $((SECONDS - start)) s"
fi

if ((failed)); then
  echo "pinned digests: some builds miss them (above)"
  exit 1
fi
echo "pinned digests: every build holds them"
