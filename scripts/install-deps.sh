#!/usr/bin/env bash
# Installs what building and testing quor needs, from Debian's packages, when
# it is missing. Safe to run again: it installs nothing that is already there.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config doxygen python3 libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev
  libiberty-dev libeigen3-dev libglm-dev libboost-dev libomp-14-dev libcairo2-dev libfontconfig-dev libmpfr-dev
  libxxhash-dev g++-aarch64-linux-gnu qemu-user libmpfr-dev:arm64 nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
if [[ $(id -u) != 0 ]]; then sudo="sudo"; fi
# MPFR for aarch64, which the cross-compiled determinism check links.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then $sudo dpkg --add-architecture arm64; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
