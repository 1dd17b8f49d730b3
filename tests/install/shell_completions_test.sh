#!/usr/bin/env bash
# Loads the installed completions in their shells and asks them for completions of typical
# command lines, in a folder with hash lists and other files.
#   shell_completions_test.sh PREFIX SCRATCH HELP_TEXT
set -uo pipefail
prefix=$1
scratch=$2
help=$3
share=$prefix/share
bash_file=$share/bash-completion/completions/velquist
zsh_file=$share/zsh/vendor-completions/_velquist
fish_file=$share/fish/vendor_completions.d/velquist.fish

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for file in "$bash_file" "$zsh_file" "$fish_file"; do
  [ -f "$file" ] || fail "$file is not installed"
done

# Every option --help lists, in each shell; the check options scripts rely on too.
options=$(grep -E '^  [-/]' "$help" | grep -oE '(^|  )(/[A-Z0-9-]+|--?[a-z0-9-]+)' | tr -d ' ')
options+=$'\n--quiet\n--status\n--ignore-missing\n--strict\n-w\n--warn'
for option in $options; do
  for file in "$bash_file" "$zsh_file"; do
    grep -qE -- "(^|[ '(])${option}[=:' ]?" "$file" || fail "$(basename "$file") leaves out $option"
  done
done

work=$scratch/completion-folder
mkdir -p "$work/sub"
touch "$work/"{a.md5,b.txt,SHA256SUMS,c.sfv,d.sha256.lst,e.alst,f.log} "$work/sp ace.MD5"
cd "$work" || exit 1

# bash: the function the file registers, called as readline calls it (COMP_WORDS split at the
# default COMP_WORDBREAKS), the replies compared sorted.
bash_replies() {
  bash --norc --noprofile -c '
    source "$1"; shift
    [ "$(complete -p velquist)" = "complete -F _velquist velquist" ] || exit 3
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _velquist
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd" " -' bash "$bash_file" "$@"
}
while IFS='|' read -r line expected; do
  read -r -a words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  got=$(bash_replies velquist "${words[@]}")
  # A slash word is also an absolute path: whatever the machine has at its root with that
  # beginning (a checkout in /check, say) belongs in the reply too.
  if [[ $line == /[a-z]* && $line != *' '* ]]; then
    expected=$( { [ -n "$expected" ] && printf '%s\n' $expected; compgen -f -- "$line"; } |
      LC_ALL=C sort | paste -sd' ' -)
  fi
  [ "$got" = "$expected" ] || fail "bash: velquist ${line}<Tab> gave '$got', not '$expected'"
done <<'EOF2'
--che|--check=
--check = |SHA256SUMS a.md5 c.sfv d.sha256.lst e.alst sp ace.MD5 sub
--check = s|sp ace.MD5 sub
/CHECK : |SHA256SUMS a.md5 c.sfv d.sha256.lst e.alst sp ace.MD5 sub
--convert |SHA256SUMS a.md5 c.sfv d.sha256.lst e.alst sp ace.MD5 sub
/ch|/CHECK:
/md|/MD5
--threads = 0|0
--ripemd3|--ripemd320
--ign|--ignore-missing
-- --m|
EOF2
threads=$(bash_replies velquist --threads = "")
[ "$threads" = "$(seq 0 "$(getconf _NPROCESSORS_ONLN)" | LC_ALL=C sort | paste -sd' ' -)" ] ||
  fail "bash: --threads= offers '$threads'"

# zsh: compinit finds the function for velquist in the vendor folder, and it parses.
zsh_output=$(zsh -f -c "fpath=(${share@Q}/zsh/vendor-completions \$fpath)
  autoload -Uz compinit && compinit -u -d ${scratch@Q}/zcompdump
  print -r -- \$_comps[velquist]" 2>&1)
[ "$zsh_output" = "_velquist" ] || fail "zsh does not load _velquist: $zsh_output"
zsh_syntax=$(zsh -n "$zsh_file" 2>&1) || fail "zsh cannot parse _velquist: $zsh_syntax"

# fish: autoloaded from the vendor folder by its own completion engine, on whole command lines.
# fish loads completions only for a command it finds on PATH.
fish_complete() {
  PATH=$prefix/bin:$PATH fish --no-config -c "set -p fish_complete_path ${share@Q}/fish/vendor_completions.d
    complete -C $(printf '%q' "$1")" 2>&1 |
    cut -f1 | LC_ALL=C sort | paste -sd' ' -
}
while IFS='|' read -r line expected; do
  got=$(fish_complete "velquist $line")
  [ "$got" = "$expected" ] || fail "fish: velquist ${line}<Tab> gave '$got', not '$expected'"
done <<'EOF2'
--che|--check
--check=sp|--check=sp ace.MD5
/check:a|/check:a.md5
--threads=0|--threads=0
/RIPEMD32|/RIPEMD320
--ign|--ignore-missing
EOF2

if [ $failures -ne 0 ]; then
  echo "$failures check(s) of the shell completions failed" >&2
  exit 1
fi
echo "the shell completions passed"
