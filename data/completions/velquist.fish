# fish completion for velquist: options in both spellings (--md5, /MD5), hash lists after
# --check= and /CHECK:, thread counts after --threads=, paths elsewhere.

# Hash lists and folders below the value being typed. fish puts "--check=" back by itself; a
# slash option's value is completed as a whole word, so its prefix is printed with it.
function __velquist_hash_lists
    set -l token (commandline -ct)
    set -l prefix (string match -r -- '^(?:--?(?i:check|convert|update)=|/(?i:check|convert|update):)' $token)
    set -l word (string sub -s (math (string length -- "$prefix") + 1) -- $token)
    string match -q -- '-*' $prefix; and set prefix ''
    for path in $word*
        if test -d $path
            printf '%s%s/\n' $prefix $path
        else if string match -qir -- '\.((crc(32)?|md5|sha(1|224|256|384|512)|sha3-(224|256|384|512)|rmd(128|160|256|320)|b[23]|xxh(32|64|3|128))(\.(lft|lst))?|alst|sfv)$|sums(\.txt)?$' $path
            printf '%s%s\n' $prefix $path
        end
    end
end

function __velquist_thread_counts
    seq 0 (getconf _NPROCESSORS_ONLN 2>/dev/null; or echo 8)
end

function __velquist_after_double_dash
    contains -- -- (commandline -opc)
end

set -l algorithms crc16 'CRC-16' crc32 'CRC-32' md5 MD5 sha1 SHA-1 sha256 SHA-256 sha384 SHA-384 \
    sha512 SHA-512 ripemd128 RIPEMD-128 ripemd160 RIPEMD-160 ripemd256 RIPEMD-256 \
    ripemd320 RIPEMD-320 sha224 SHA-224 sha3-224 SHA3-224 sha3-256 SHA3-256 sha3-384 SHA3-384 \
    sha3-512 SHA3-512 blake2b BLAKE2b blake3 BLAKE3 xxh32 XXH32 xxh64 XXH64 xxh3 'XXH3 (64 bits)' \
    xxh128 XXH128
for i in (seq 1 2 (count $algorithms))
    set -l label $algorithms[(math $i + 1)]
    complete -c velquist -n 'not __velquist_after_double_dash' -l $algorithms[$i] -d "compute $label"
    complete -c velquist -n 'not __velquist_after_double_dash' \
        -a /(string upper $algorithms[$i]) -d "compute $label"
end

set -l switches tcrc 'write WinCRC lists' tlft 'write FCTbyCRC lists' tlst 'write format 1 lists' \
    talst 'write one format 2 list' tgnu 'write sha256sum lists' tbsd 'write one tagged list' \
    tsfv 'write an SFV list' subfolder 'include subfolders' nosubfolder 'leave out subfolders' \
    bm 'start in basic mode' lm 'start in list mode' run 'start the job at once' \
    bgrun 'run the job without a window'
for i in (seq 1 2 (count $switches))
    complete -c velquist -n 'not __velquist_after_double_dash' -l $switches[$i] -d $switches[(math $i + 1)]
    complete -c velquist -n 'not __velquist_after_double_dash' -a /(string upper $switches[$i]) \
        -d $switches[(math $i + 1)]
end

set -l dash_only gnu 'write sha256sum lists' bsd 'write one tagged list' sfv 'write an SFV list' \
    verbose 'list the matching files too' files 'hash a single hash list instead of checking it' \
    keep-going 'hash every readable file' \
    rehash 'read every file an update finds' restart 'ignore the journal of an interrupted job' \
    quiet 'print only the files that fail' status 'print no verdicts, only the exit status' \
    ignore-missing 'leave out the listed files that do not exist' \
    strict 'fail on lines that are not understood' warn 'warn about lines not understood' \
    help 'show the help' version 'show the version'
for i in (seq 1 2 (count $dash_only))
    complete -c velquist -n 'not __velquist_after_double_dash' -l $dash_only[$i] -d $dash_only[(math $i + 1)]
end
complete -c velquist -n 'not __velquist_after_double_dash' -s w -d 'warn about lines not understood'
complete -c velquist -n 'not __velquist_after_double_dash' -s h -d 'show the help'

complete -c velquist -n 'not __velquist_after_double_dash' -l out -r -F -d 'name the hash lists after PATH'
complete -c velquist -n 'not __velquist_after_double_dash' -l check -r -f \
    -a '(__velquist_hash_lists)' -d 'check files against a hash list'
complete -c velquist -n 'not __velquist_after_double_dash' -l convert -r -f \
    -a '(__velquist_hash_lists)' -d 'rewrite a hash list in other layouts'
complete -c velquist -n 'not __velquist_after_double_dash' -l update -r -f \
    -a '(__velquist_hash_lists)' -d 'bring a hash list up to date'
complete -c velquist -n 'not __velquist_after_double_dash' -l threads -x \
    -a '(__velquist_thread_counts)' -d 'hash on N threads'
complete -c velquist -n 'not __velquist_after_double_dash' -a '/OUT:' -d 'name the hash lists after PATH'
complete -c velquist -n 'not __velquist_after_double_dash' -a '/CHECK:' -d 'check files against a hash list'
complete -c velquist -n 'not __velquist_after_double_dash' -a '/CONVERT:' -d 'rewrite a hash list in other layouts'
complete -c velquist -n 'not __velquist_after_double_dash' -a '/UPDATE:' -d 'bring a hash list up to date'
complete -c velquist -n 'string match -qir -- "^/(check|convert|update):" (commandline -ct)' -f \
    -a '(__velquist_hash_lists)'
