#!/bin/sh
# Builds the window benches of an earlier commit for side-by-side figures:
#   bench/build_before.sh [commit, default af62ddc] [source folder, default /tmp/before-src]
#                         [build folder, default /tmp/before-build]
# The commit's own sources are built; only the two bench harnesses (window_startup.cpp and
# live_bench.cpp) are today's, turned to that commit's names by bench/before_api.sed, so
# that both builds are measured by the same harness. Release build, only the bench targets.
set -eu
commit=${1:-af62ddc}
src=${2:-/tmp/before-src}
build=${3:-/tmp/before-build}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$src"
mkdir -p "$src"
git -C "$here/.." archive "$commit" | tar -x -C "$src"
for harness in window_startup.cpp live_bench.cpp; do
  sed -f "$here/before_api.sed" "$here/$harness" > "$src/bench/$harness"
done
# gcc 12 at -O3 warns wrongly about some string copies of the older code (-Wrestrict and
# its kin); the project turns warnings into errors, so those few are left out.
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="-Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread" \
  > /dev/null
cmake --build "$build" --target window_startup live_bench orvante-sim
