#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the tree with the desktop's own tools, as a
# user's `cmake --install` or the Debian package would leave it.
#   installed_tree_test.sh BUILD_DIR SCRATCH_DIR
set -uo pipefail
build=$1
scratch=$2
# The blank makes the desktop entry quote the program's path, as a home folder's name may.
prefix="$scratch/install prefix"
rm -rf "$scratch"
mkdir -p "$scratch/elsewhere"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs a checker that must succeed without a word on either stream: these tools report
# warnings on stderr (or stdout) yet exit with 0.
silent() {
  local output
  if ! output=$("$@" 2>&1); then
    fail "$* failed: $output"
  elif [ -n "$output" ]; then
    fail "$* was not silent: $output"
  fi
}

if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
fi

share=$prefix/share
app_id=io.velquist.Velquist
entry=$share/applications/$app_id.desktop
mime_package=$share/mime/packages/velquist.xml
for file in bin/velquist share/applications/$app_id.desktop share/mime/packages/velquist.xml \
  share/man/man1/velquist.1.gz share/doc/velquist/README.md share/doc/velquist/copyright \
  share/doc/velquist/changelog.gz share/icons/hicolor/scalable/apps/$app_id.svg \
  share/metainfo/$app_id.metainfo.xml; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/velquist" ] || fail "bin/velquist is not executable"

# Every size of the theme, and really of that size (the width and height of a PNG's header).
for size in 16 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [ ! -f "$png" ]; then
    fail "no ${size}x${size} icon"
    continue
  fi
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

# The desktop entry: valid, and everything it names is installed.
silent desktop-file-validate "$entry"
# The full path, since ~/.local/bin joins a session's PATH only at the next login; %F hands over
# the files a file manager opens.
grep -qxF "Exec=\"$prefix/bin/velquist\" %F" "$entry" ||
  fail "the desktop entry does not start the installed program: $(grep '^Exec=' "$entry")"
grep -qxF "TryExec=$prefix/bin/velquist" "$entry" || fail "TryExec does not name the program"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ "$icon" = "$app_id" ] || fail "the entry's icon is '$icon', not $app_id"
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon names '$icon', not installed"
# Qt names the X11 window class after the program, which is how X11 desktops find the entry.
grep -qxF 'StartupWMClass=velquist' "$entry" || fail "the entry lost StartupWMClass=velquist"
IFS=';' read -r -a entry_types <<<"$(sed -n 's/^MimeType=//p' "$entry")"
[ ${#entry_types[@]} -gt 0 ] || fail "the desktop entry names no MIME type"
for type in "${entry_types[@]}"; do
  grep -q "<mime-type type=\"$type\">" "$mime_package" ||
    fail "the desktop entry's type $type is not defined by the MIME package"
done

# The MIME package: well formed, accepted by the database builder, and naming the right files.
# The builder skips elements it does not know without a word, so the package is validated
# against the document type shared-mime-info ships inside its own package.
sed -n '/^<!DOCTYPE mime-info \[/,/^\]>/p' /usr/share/mime/packages/freedesktop.org.xml |
  sed '1d;$d' >"$scratch/mime-info.dtd"
[ -s "$scratch/mime-info.dtd" ] || fail "found no document type in shared-mime-info's package"
silent xmllint --noout --dtdvalid "$scratch/mime-info.dtd" "$mime_package"
silent env XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
# Text editors stay on offer for every list.
while read -r type; do
  grep -qxF "$type text/plain" "$share/mime/subclasses" || fail "$type is no kind of text/plain"
done < <(sed -n 's/.*<mime-type type="\([^"]*\)">.*/\1/p' "$mime_package")
globs=$share/mime/globs2
# The type of a file name by the database's globs: the longest matching pattern wins, and
# patterns match without regard to case, as the desktop's MIME lookup does.
type_of() {
  local name=${1,,} best="" best_length=0 weight type pattern
  while IFS=: read -r weight type pattern; do
    [[ $weight == \#* ]] && continue
    # shellcheck disable=SC2053  # the pattern is a glob on purpose
    if [[ $name == ${pattern,,} ]] && [ ${#pattern} -gt "$best_length" ]; then
      best=$type
      best_length=${#pattern}
    fi
  done <"$globs"
  echo "$best"
}
hash_list=text/x-velquist-hash-list
sums=text/x-checksum-list
while read -r name expected; do
  [ "$expected" = "-" ] && expected=""
  got=$(type_of "$name")
  [ "$got" = "$expected" ] || fail "$name has the type '$got', not '${expected:-none}'"
done <<EOF
photos.crc            $hash_list
photos.CRC32          $hash_list
photos.md5            $hash_list
photos.rmd320         $hash_list
photos.sha256.lft     $hash_list
photos.md5.lst        $hash_list
PHOTOS.SHA1.LST       $hash_list
photos.alst           $hash_list
photos.sha512sums     $sums
photos.rmd160sums     $sums
photos.sums           $sums
SHA256SUMS            $sums
MD5SUMS               $sums
sha1sums              $sums
photos.sfv            text/x-sfv
modules.lst           -
photos.lft            -
photos.sha224         $hash_list
photos.b3.lst         $hash_list
photos.xxh128         $hash_list
photos.sha3-256sums   $sums
B2SUMS                $sums
b2sums.txt            $sums
XXH3SUMS              $sums
photos.xxh            -
checksums.txt         -
EOF

# The manual page: groff's warnings go to stderr while the page still renders, so only an
# empty stderr shows a clean page. A device without the check marks must do without warnings.
manual=$prefix/share/man/man1/velquist.1.gz
for locale in C.UTF-8 C; do
  if ! LC_ALL=$locale MANWIDTH=80 man --warnings -l "$manual" >"$scratch/manual.txt" \
    2>"$scratch/manual.err"; then
    fail "man -l failed under $locale"
  fi
  if [ -s "$scratch/manual.err" ]; then
    fail "the manual page warns under $locale: $(cat "$scratch/manual.err")"
  fi
done
# Every option --help lists is in the manual.
"$prefix/bin/velquist" --help >"$scratch/help.txt" 2>&1 || fail "velquist --help failed"
options=$(grep -oE '^  (/[A-Z0-9-]+|--[a-z0-9-]+)' "$scratch/help.txt" | tr -d ' ')
[ -n "$options" ] || fail "found no options in velquist --help"
# The source rather than the rendering, which may hyphenate a long option across two lines.
zcat "$manual" | sed 's/\\-/-/g' >"$scratch/manual.roff"
for option in $options; do
  grep -qF -- "$option" "$scratch/manual.roff" || fail "the manual page leaves out $option"
done
"$(dirname "$0")/shell_completions_test.sh" "$prefix" "$scratch" "$scratch/help.txt" ||
  fail "the shell completions"

# The software centres' description: valid with no warning at all, naming what is installed.
metainfo=$share/metainfo/$app_id.metainfo.xml
if ! validation=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) ||
  grep -qE '^[EWI]: ' <<<"$validation"; then
  fail "appstreamcli validate: $validation"
fi
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the description does not launch $app_id.desktop"
grep -qF "<id>$app_id</id>" "$metainfo" || fail "the description's id is not $app_id"
for type in "${entry_types[@]}"; do
  grep -qF "<mediatype>$type</mediatype>" "$metainfo" || fail "the description leaves out $type"
done

# The licence: the copyright file carries LICENSE's terms, line for line.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
copyright=$share/doc/velquist/copyright
grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$copyright" || fail "the copyright file is not in the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $holder" "$copyright" || fail "the copyright file does not name $holder"
sed -n '/^Permission/,$p' "$source_dir/LICENSE" >"$scratch/licence-terms"
sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d;s/^ //;s/^\.$//' >"$scratch/copyright-terms"
cmp -s "$scratch/licence-terms" "$scratch/copyright-terms" ||
  fail "the copyright file's terms differ from LICENSE: $(diff "$scratch/licence-terms" \
    "$scratch/copyright-terms")"

# The file managers' actions: valid where the desktop's validator applies (Dolphin's service
# menus are KDE's own type of entry, whose keys it calls errors), then run on hostile names.
for kind in compute check; do
  silent desktop-file-validate "$share/Thunar/sendto/$app_id.$kind.desktop"
  service_menu=$share/kio/servicemenus/$app_id.$kind.desktop
  if [ -f "$service_menu" ]; then
    complaints=$(desktop-file-validate "$service_menu" 2>&1 | grep -vF 'but the type is "Service"')
    [ -z "$complaints" ] || fail "desktop-file-validate $service_menu: $complaints"
  else
    fail "$service_menu is not installed"
  fi
done
"$(dirname "$0")/file_manager_actions_test.py" "$prefix" "$scratch" ||
  fail "the file manager actions"

# The installed program runs on its own, from any folder: no path into the build tree.
if readelf -d "$prefix/bin/velquist" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
  fail "bin/velquist looks for libraries in the build folder"
fi
version=$(cd "$scratch/elsewhere" &&
  env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/velquist" --version)
status=$?
[ $status -eq 0 ] || fail "velquist --version exited with $status"
[[ $version =~ ^velquist\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "velquist --version said '$version'"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) of the installed tree failed" >&2
  exit 1
fi
echo "the installed tree in $prefix passed"
