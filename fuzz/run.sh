#!/usr/bin/env bash
# A longer fuzzing run of one target:  fuzz/run.sh <target> [seconds]   (default 300 s)
#                  or every target built, none run:  fuzz/run.sh all
# Builds build/fuzz with clang, libFuzzer, ASan and UBSan and fuzzes from the target's checked-in corpus
# (fuzz/<folder>/corpus/<target>/, only read); new inputs go to build/fuzz/corpus/<target>. The longest input
# and the time one input may take are the target's own (MAX_LEN and TIMEOUT in its yarv_fuzz line).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh <target>|all [seconds]}
seconds=${2:-300}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DYARV_SANITIZE=ON -DYARV_FUZZ=ON \
  -DYARV_BUILD_TESTS=OFF -DYARV_BUILD_BENCH=OFF -DYARV_SHARED_LIBRARIES=OFF >/dev/null
if [ "$target" = all ]; then
  exec cmake --build build/fuzz --target yarv_fuzz_all -j5
fi
cmake --build build/fuzz --target "$target" -j5
exe=$(find build/fuzz/fuzz -type f -name "$target" -perm -u+x | head -n1)
read -r -a limits < "$(dirname "$exe")/$target.options"
work=build/fuzz/corpus/$target
mkdir -p "$work"
seeds=$(find fuzz -type d -path "*/corpus/$target" | head -n1)
exec "$exe" -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 "$work" ${seeds:+"$seeds"}
