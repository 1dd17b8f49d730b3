#!/usr/bin/env bash
# Installs the Debian packages that are missing for a purpose, and nothing when all are there.
#   scripts/deps.sh build   compilers, CMake, Ninja, Qt and its translation tools, GoogleTest,
#                           test oracles, and the tools that render the icons, build the Debian
#                           package and check the installed tree (the desktop's validators,
#                           lintian, gio to launch entries, and the shells whose completions
#                           are loaded)
#   scripts/deps.sh bench   the build set plus the reference libraries the benchmarks compare with
#   scripts/deps.sh pictures  the build set plus a virtual X display and a CJK font
set -euo pipefail

build_packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev zlib1g-dev
                qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools coreutils openssl python3
                rhash b3sum xxhash libdigest-sha3-perl librsvg2-bin dpkg-dev file
                desktop-file-utils libxml2-utils shared-mime-info man-db groff-base
                appstream lintian libglib2.0-bin zsh fish bash-completion)
picture_packages=(xvfb xauth fonts-noto-cjk)
bench_packages=(libssl-dev libdeflate-dev libisal-dev libgcrypt20-dev nettle-dev libbotan-2-dev
                librhash-dev libmhash-dev libcrypto++-dev libxxhash-dev pkg-config
                hyperfine rhash)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  bench) wanted=("${build_packages[@]}" "${bench_packages[@]}") ;;
  pictures) wanted=("${build_packages[@]}" "${picture_packages[@]}") ;;
  *) echo "usage: $0 [build|bench|pictures]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
