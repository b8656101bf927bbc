#!/usr/bin/env bash
# Fuzzes the driver-mode message loop, then the snapshot loader, each for a
# bounded time: builds the fuzz preset and runs libFuzzer from the committed
# seed corpora. Fails on a crash, a leak, a timeout or a broken check.
#
#   fuzz/run.sh SECONDS   (each target)
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS}
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target server_fuzz snapshot_fuzz -j2

# New inputs go to a scratch corpus; the committed seeds stay as they are.
work=build/fuzz/run
rm -rf "$work"
mkdir -p "$work/corpus" "$work/snapshot_corpus" "$work/artifacts"
build/fuzz/server_fuzz "$work/corpus" fuzz/corpus \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1

# Seeds: snapshots of the scenes and of small worlds, byte 0 first (see
# snapshot_fuzz.cpp).
build/fuzz/snapshot_fuzz "$work/snapshot_corpus" fuzz/snapshot_corpus \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -artifact_prefix="$work/artifacts/snapshot-" -print_final_stats=1
