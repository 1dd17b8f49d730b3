#!/usr/bin/env bash
# Configures and builds into a build folder. Used by scripts/run and scripts/test.
#   scripts/build.sh [--clang] [--sanitize] [--dir DIR] [extra cmake arguments...]
# VELQUIST_WERROR=ON in the environment turns warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --clang) args+=(-DCMAKE_CXX_COMPILER=clang++) ;;
    --sanitize) args+=(-DVELQUIST_SANITIZE=ON -DVELQUIST_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
    --dir) dir="$2"; shift ;;
    *) args+=("$1") ;;
  esac
  shift
done

cmake -S . -B "$dir" -G Ninja -DVELQUIST_WERROR="${VELQUIST_WERROR:-OFF}" "${args[@]}" >/dev/null
cmake --build "$dir"
