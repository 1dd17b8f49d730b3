# bash completion for velquist                                   -*- shell-script -*-
# Options in both spellings (--md5, /MD5), hash lists after --check= and /CHECK:, thread counts
# after --threads=, and paths everywhere else; after "--" only paths.

_velquist_dash_options='--crc16 --crc32 --md5 --sha1 --sha256 --sha384 --sha512 --ripemd128
  --ripemd160 --ripemd256 --ripemd320 --sha224 --sha3-224 --sha3-256 --sha3-384 --sha3-512
  --blake2b --blake3 --xxh32 --xxh64 --xxh3 --xxh128 --tcrc --tlft --tlst --talst --tgnu --tbsd --tsfv --gnu
  --bsd --sfv --subfolder --nosubfolder --bm --lm --out= --check= --convert= --update= --run --bgrun
  --verbose --files --keep-going --rehash --restart --threads= --quiet --status --ignore-missing
  --strict -w --warn --help
  -h --version'
_velquist_slash_options='/CRC16 /CRC32 /MD5 /SHA1 /SHA256 /SHA384 /SHA512 /RIPEMD128 /RIPEMD160
  /RIPEMD256 /RIPEMD320 /SHA224 /SHA3-224 /SHA3-256 /SHA3-384 /SHA3-512 /BLAKE2B /BLAKE3 /XXH32
  /XXH64 /XXH3 /XXH128 /TCRC /TLFT /TLST /TALST /TGNU /TBSD /TSFV /SUBFOLDER /NOSUBFOLDER /BM
  /LM /OUT: /CHECK: /CONVERT: /UPDATE: /RUN /BGRUN'
# The names of the hash lists velquist reads, as its MIME package knows them.
_velquist_list_pattern='@(*.@([cC][rR][cC]?(32)|[mM][dD]5|[sS][hH][aA]@(1|224|256|384|512)|[sS][hH][aA]3-@(224|256|384|512)|[rR][mM][dD]@(128|160|256|320)|[bB]@(2|3)|[xX][xX][hH]@(32|64|3|128))?(.@([lL][fF][tT]|[lL][sS][tT]))|*.[aA][lL][sS][tT]|*.[sS][fF][vV]|*[sS][uU][mM][sS]?(.[tT][xX][tT]))'

# Files and folders below "$1" (folders to walk into; with a pattern, only matching files).
_velquist_paths() {
    local word=$1 pattern=${2-} IFS=$'\n' line
    compopt -o filenames 2>/dev/null
    while IFS= read -r line; do
        if [[ -d $line || -z $pattern ]]; then
            COMPREPLY+=("$line")
        else
            # shellcheck disable=SC2053  # the pattern is a glob on purpose
            [[ $line == $pattern ]] && COMPREPLY+=("$line")
        fi
    done < <(compgen -f -- "$word")
}

_velquist() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i
    COMPREPLY=()
    local had_extglob=0
    shopt -q extglob && had_extglob=1
    shopt -s extglob

    # After "--" every word is a path.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _velquist_paths "$cur"
            ((had_extglob)) || shopt -u extglob
            return 0
        fi
    done

    # Readline splits "--check=LIST" and "/CHECK:LIST" at '=' and ':' (COMP_WORDBREAKS), so
    # the value is a word of its own after a word that is just the separator.
    local option=
    if [[ ($cur == = || $cur == :) && $COMP_CWORD -gt 1 ]]; then
        option=$prev$cur
        cur=
    elif [[ ($prev == = || $prev == :) && $COMP_CWORD -gt 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]}$prev
    elif [[ $cur == @(--*=|/*:)* ]]; then
        # A COMP_WORDBREAKS without them: the value stays in the word, and so in the reply.
        option=${cur%%[=:]*}${cur:${#cur%%[=:]*}:1}
        cur=${cur#*[=:]}
    fi
    local prefix=
    [[ ${COMP_WORDS[COMP_CWORD]} == @(--*=|/*:)* ]] && prefix=$option
    case ${option,,} in
        --threads= | -threads=)
            local count
            count=$(getconf _NPROCESSORS_ONLN 2>/dev/null) || count=8
            COMPREPLY=($(compgen -W "$(seq 0 "$count")" -- "$cur"))
            ;;
        --check= | -check= | /check: | --check: | --convert= | -convert= | /convert: | --convert: | \
            --update= | -update= | /update: | --update:)
            _velquist_paths "$cur" "$_velquist_list_pattern"
            ;;
        --out= | -out= | /out: | --out:)
            _velquist_paths "$cur"
            ;;
        *)
            case $prev in
                --threads | -threads)
                    COMPREPLY=($(compgen -W "$(seq 0 "$(getconf _NPROCESSORS_ONLN)")" -- "$cur"))
                    ;;
                --check | --convert | --update | -check | -convert | -update)
                    _velquist_paths "$cur" "$_velquist_list_pattern"
                    ;;
                --out | -out)
                    _velquist_paths "$cur"
                    ;;
                *)
                    if [[ $cur == -* ]]; then
                        COMPREPLY=($(compgen -W "$_velquist_dash_options" -- "$cur"))
                    elif [[ $cur == /* ]]; then
                        # A slash word is an option or an absolute path: offer both, options
                        # in any letter case.
                        local upper=${cur^^}
                        COMPREPLY=($(compgen -W "$_velquist_slash_options" -- "$upper"))
                        _velquist_paths "$cur"
                    else
                        _velquist_paths "$cur"
                    fi
                    # An option ending in its separator takes its value right after it.
                    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *[=:] ]] && compopt -o nospace 2>/dev/null
                    ;;
            esac
            ;;
    esac
    if [[ -n $prefix ]]; then
        COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    fi
    ((had_extglob)) || shopt -u extglob
    return 0
} &&
    complete -F _velquist velquist

# ex: filetype=sh
