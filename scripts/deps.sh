#!/usr/bin/env bash
# Installs the Debian packages the project needs; this is the only place that lists them, and it is safe to
# run again. "deps.sh run" installs what the run command needs (the build and the demo's peers); "deps.sh
# test" (the default) adds what only the tests need: clang for the fuzz targets, and the FTP and SFTP peers.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build ccache pkg-config
  zlib1g-dev libluajit2-5.1-dev lua-cjson-dev lua-lpeg-dev lua-socket-dev
  libprotobuf-dev protobuf-compiler
  libcurl4-openssl-dev libssl-dev libzip-dev
  nlohmann-json3-dev libsimdjson-dev libtsl-ordered-map-dev libutfcpp-dev
  libglm-dev libspdlog-dev libfmt-dev libpng-dev libjpeg-dev
  python3 python3-protobuf python3-cryptography
  nginx-light
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev  # fuzz/run.sh: clang and its runtime, libFuzzer among it
  clang-format  # tools.format_check
  vsftpd openssh-server curl
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh [run|test]" >&2; exit 2 ;;
esac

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
