#!/usr/bin/env bash
# Runs an operation digest twice, once as glibc picks its code paths for this
# CPU and once told to use those of a CPU without AVX2 and FMA, and fails when
# any operation's bits differ.   compare-cpu-paths.sh DIGEST_PROGRAM [COUNT]
set -euo pipefail
program=$1
count=${2:-20000}
native=$("$program" "$count")
plain=$(GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$program" "$count")
if [[ "$native" == "$plain" ]]; then
  echo "same bits in every operation with and without AVX2/FMA code paths ($count inputs each)"
  exit 0
fi
echo "operations whose bits differ without AVX2/FMA code paths:"
diff <(echo "$native") <(echo "$plain") || true
exit 1
