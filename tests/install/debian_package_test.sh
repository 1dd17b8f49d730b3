#!/usr/bin/env bash
# Builds the Debian package from the install rules and checks what apt would see: the name and
# version, dependencies on the Qt libraries the program links, and files only under /usr.
#   debian_package_test.sh BUILD_DIR SCRATCH_DIR VERSION
set -uo pipefail
build=$1
scratch=$2
version=$3
rm -rf "$scratch"
mkdir -p "$scratch"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# -B keeps the package and CPack's staging out of the build folder a person runs cpack in.
if ! (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch") \
  >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
packages=("$scratch"/velquist_*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "FAIL: cpack made no single velquist_*.deb: ${packages[*]}" >&2
  exit 1
fi
deb=${packages[0]}

[ "$(dpkg-deb -f "$deb" Package)" = velquist ] || fail "the package is not called velquist"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "the package is not for $(dpkg --print-architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  [[ ", $depends" == *", $library "* || ", $depends," == *", $library,"* ]] ||
    fail "Depends leaves out $library: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/files"
for file in ./usr/bin/velquist ./usr/share/applications/velquist.desktop \
  ./usr/share/mime/packages/velquist.xml ./usr/share/man/man1/velquist.1 \
  ./usr/share/doc/velquist/README.md ./usr/share/icons/hicolor/scalable/apps/velquist.svg \
  ./usr/share/icons/hicolor/48x48/apps/velquist.png; do
  grep -qxF "$file" "$scratch/files" || fail "the package leaves out $file"
done
# The entry names the program where the package puts it, not where CPack staged it.
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/applications/velquist.desktop)
grep -qxF 'Exec=/usr/bin/velquist %F' <<<"$entry" ||
  fail "the desktop entry does not start /usr/bin/velquist: $(grep '^Exec' <<<"$entry")"
outside=$(grep -vE '^\./(usr/.*)?$' "$scratch/files")
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) of the Debian package failed" >&2
  exit 1
fi
echo "$deb passed"
