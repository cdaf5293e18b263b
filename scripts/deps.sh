#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
# Usage: scripts/deps.sh [--bench]
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-16 libclang-rt-16-dev pkg-config
  libssl-dev nlohmann-json3-dev libzip-dev libpugixml-dev libpng-dev libcurl4-openssl-dev
  libasio-dev libenet-dev libsodium-dev libsqlite3-dev
  libgtest-dev libgmock-dev
  clang-format python3
  python3-aiosmtpd openssl
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libbenchmark-dev libmsgpack-cxx-dev flatbuffers-compiler libflatbuffers-dev valgrind)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
