#!/usr/bin/env bash
# Configures and builds into a build folder. Used by scripts/run and scripts/test.
#   scripts/build.sh [--clang] [--sanitize | --tsan] [--dir DIR] [--target T]...
#                    [extra cmake arguments...]
# --tsan builds with ThreadSanitizer; --target builds only the named targets (any number).
# VELQUIST_WERROR=ON in the environment turns warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --clang) args+=(-DCMAKE_CXX_COMPILER=clang++) ;;
    --sanitize) args+=(-DVELQUIST_SANITIZE=ON -DVELQUIST_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
    --tsan) args+=(-DVELQUIST_TSAN=ON -DVELQUIST_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    --dir) dir="$2"; shift ;;
    --target) targets+=(--target "$2"); shift ;;
    *) args+=("$1") ;;
  esac
  shift
done

cmake -S . -B "$dir" -G Ninja -DVELQUIST_WERROR="${VELQUIST_WERROR:-OFF}" "${args[@]}" >/dev/null
cmake --build "$dir" "${targets[@]}"
