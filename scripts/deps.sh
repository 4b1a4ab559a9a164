#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the test peers need.
# This is the only place that lists them; it is safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libluajit2-5.1-dev lua-cjson-dev lua-lpeg-dev lua-socket-dev
  libprotobuf-dev protobuf-compiler
  libcurl4-openssl-dev libssl-dev libzip-dev
  nlohmann-json3-dev libsimdjson-dev libtsl-ordered-map-dev libutfcpp-dev
  libglm-dev libspdlog-dev libfmt-dev libpng-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-protobuf python3-cryptography
  clang libclang-rt-dev  # fuzz/run.sh: clang and its runtime, libFuzzer among it
  clang-format  # tools.format_check
  nginx-light vsftpd openssh-server curl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
