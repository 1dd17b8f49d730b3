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
app_id=io.velquist.Velquist
for file in ./usr/bin/velquist ./usr/share/applications/$app_id.desktop \
  ./usr/share/mime/packages/velquist.xml ./usr/share/man/man1/velquist.1.gz \
  ./usr/share/doc/velquist/README.md ./usr/share/doc/velquist/copyright \
  ./usr/share/doc/velquist/changelog.gz ./usr/share/icons/hicolor/scalable/apps/$app_id.svg \
  ./usr/share/icons/hicolor/48x48/apps/$app_id.png ./usr/share/metainfo/$app_id.metainfo.xml \
  ./usr/share/kio/servicemenus/$app_id.compute.desktop ./usr/share/nemo/actions/$app_id.check.nemo_action \
  ./usr/share/Thunar/sendto/$app_id.compute.desktop \
  ./usr/share/nautilus-python/extensions/velquist_nautilus.py \
  ./usr/share/bash-completion/completions/velquist ./usr/share/zsh/vendor-completions/_velquist \
  ./usr/share/fish/vendor_completions.d/velquist.fish; do
  grep -qxF "$file" "$scratch/files" || fail "the package leaves out $file"
done
# The entry names the program where the package puts it, not where CPack staged it.
entry=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/applications/$app_id.desktop)
grep -qxF 'Exec=/usr/bin/velquist %F' <<<"$entry" ||
  fail "the desktop entry does not start /usr/bin/velquist: $(grep '^Exec' <<<"$entry")"
outside=$(grep -vE '^\./(usr/.*)?$' "$scratch/files")
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"

# The changelog's latest entry is this version.
changelog_version=$(dpkg-deb --fsys-tarfile "$deb" |
  tar -xOf - ./usr/share/doc/velquist/changelog.gz | gzip -dc | sed -n '1s/^velquist (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is '$changelog_version', not $version"

# Debian's own checks: neither an error nor a warning. (What remains is information only: the
# unused .comment section, the hardening of Qt's inline code, Qt's word "Nam" in the binary.)
lintian --allow-root --tag-display-limit 0 --display-level '>=warning' "$deb" \
  >"$scratch/lintian.txt" 2>&1
lintian_status=$?
complaints=$(grep -E '^[EW]: ' "$scratch/lintian.txt")
[ $lintian_status -eq 0 ] && [ -z "$complaints" ] ||
  fail "lintian (status $lintian_status): $(cat "$scratch/lintian.txt")"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) of the Debian package failed" >&2
  exit 1
fi
echo "$deb passed"
