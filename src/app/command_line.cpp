#include "app/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/path_helpers.h"

#ifndef VELQUIST_VERSION
#define VELQUIST_VERSION "unknown"
#endif

namespace velquist {

namespace {

enum class SwitchKind {
    Algorithm,
    Format,
    Subfolder,
    NoSubfolder,
    BasicMode,
    ListMode,
    Output,  // takes a path
    Check,   // takes a path
    Convert, // takes a path
    Update,  // takes a path
    Rehash,
    Restart,
    Run,
    BgRun,
    Verbose,
    KeepGoing,
    AsFiles,
    CheckOption,
    Threads,  // takes a count
    Help,
    Version,
};

struct SwitchDescriptor {
    const char* name;
    SwitchKind kind;
    int32_t bit;  // the AlgorithmId or ListFormat bit
    const char* help;
    bool dashOnly = false;  // "/help" would hide an absolute path too easily
};

bool TakesPath(SwitchKind kind) {
    return kind == SwitchKind::Output || kind == SwitchKind::Check ||
           kind == SwitchKind::Convert || kind == SwitchKind::Update;
}

bool TakesValue(SwitchKind kind) {
    return TakesPath(kind) || kind == SwitchKind::Threads;
}

const SwitchDescriptor kSwitches[] = {
    {"CRC16", SwitchKind::Algorithm, AlgoCrc16, "compute CRC-16"},
    {"CRC32", SwitchKind::Algorithm, AlgoCrc32, "compute CRC-32"},
    {"MD5", SwitchKind::Algorithm, AlgoMd5, "compute MD5"},
    {"SHA1", SwitchKind::Algorithm, AlgoSha1, "compute SHA-1"},
    {"SHA256", SwitchKind::Algorithm, AlgoSha256, "compute SHA-256"},
    {"SHA384", SwitchKind::Algorithm, AlgoSha384, "compute SHA-384"},
    {"SHA512", SwitchKind::Algorithm, AlgoSha512, "compute SHA-512"},
    {"RIPEMD128", SwitchKind::Algorithm, AlgoRipemd128, "compute RIPEMD-128"},
    {"RIPEMD160", SwitchKind::Algorithm, AlgoRipemd160, "compute RIPEMD-160"},
    {"RIPEMD256", SwitchKind::Algorithm, AlgoRipemd256, "compute RIPEMD-256"},
    {"RIPEMD320", SwitchKind::Algorithm, AlgoRipemd320, "compute RIPEMD-320"},
    {"SHA224", SwitchKind::Algorithm, AlgoSha224, "compute SHA-224"},
    {"SHA3-224", SwitchKind::Algorithm, AlgoSha3_224, "compute SHA3-224"},
    {"SHA3-256", SwitchKind::Algorithm, AlgoSha3_256, "compute SHA3-256"},
    {"SHA3-384", SwitchKind::Algorithm, AlgoSha3_384, "compute SHA3-384"},
    {"SHA3-512", SwitchKind::Algorithm, AlgoSha3_512, "compute SHA3-512"},
    {"BLAKE2B", SwitchKind::Algorithm, AlgoBlake2b, "compute BLAKE2b (512 bits)"},
    {"BLAKE3", SwitchKind::Algorithm, AlgoBlake3, "compute BLAKE3"},
    {"XXH32", SwitchKind::Algorithm, AlgoXxh32, "compute XXH32"},
    {"XXH64", SwitchKind::Algorithm, AlgoXxh64, "compute XXH64"},
    {"XXH3", SwitchKind::Algorithm, AlgoXxh3_64, "compute XXH3 (64 bits)"},
    {"XXH128", SwitchKind::Algorithm, AlgoXxh128, "compute XXH128"},
    {"TCRC", SwitchKind::Format, kListWinCrc, "write WinCRC lists, one per algorithm"},
    {"TLFT", SwitchKind::Format, kListFctByCrc, "write FCTbyCRC lists (.lft)"},
    {"TLST", SwitchKind::Format, kListFormat1, "write format 1 lists (.lst)"},
    {"TALST", SwitchKind::Format, kListFormat2,
     "write one format 2 list with every algorithm (.alst)"},
    {"TGNU", SwitchKind::Format, kListGnu, "write sha256sum lists, .sha256sums (--gnu)"},
    {"TBSD", SwitchKind::Format, kListBsd, "write one --tag list of them all, .sums (--bsd)"},
    {"TSFV", SwitchKind::Format, kListSfv, "write an SFV list of CRC-32, .sfv (--sfv)"},
    {"GNU", SwitchKind::Format, kListGnu, nullptr, true},
    {"BSD", SwitchKind::Format, kListBsd, nullptr, true},
    {"SFV", SwitchKind::Format, kListSfv, nullptr, true},
    {"SUBFOLDER", SwitchKind::Subfolder, 0, "include the subfolders of folder inputs"},
    {"NOSUBFOLDER", SwitchKind::NoSubfolder, 0, "leave out the subfolders of folder inputs"},
    {"BM", SwitchKind::BasicMode, 0, "start in basic mode"},
    {"LM", SwitchKind::ListMode, 0, "start in list mode"},
    {"OUT", SwitchKind::Output, 0, "name the hash lists after PATH"},
    {"CHECK", SwitchKind::Check, 0, "check files against the hash list LIST"},
    {"CONVERT", SwitchKind::Convert, 0, "rewrite the list LIST in the chosen formats"},
    {"UPDATE", SwitchKind::Update, 0,
     "bring the hash list LIST up to date: read only new and changed files"},
    {"REHASH", SwitchKind::Rehash, 0, "with UPDATE, read every file again", true},
    {"RESTART", SwitchKind::Restart, 0,
     "hash every file again, ignoring the journal of an interrupted job", true},
    {"RUN", SwitchKind::Run, 0, "start the job as soon as the window opens"},
    {"BGRUN", SwitchKind::BgRun, 0, "run the job without a window"},
    {"VERBOSE", SwitchKind::Verbose, 0, "with CHECK, list the matching files too", true},
    {"QUIET", SwitchKind::CheckOption, kCheckQuiet, "with CHECK, print only the files that fail",
     true},
    {"STATUS", SwitchKind::CheckOption, kCheckStatus,
     "with CHECK, print no verdicts: the exit status says", true},
    {"IGNORE-MISSING", SwitchKind::CheckOption, kCheckIgnoreMissing,
     "with CHECK, leave out listed files that do not exist", true},
    {"STRICT", SwitchKind::CheckOption, kCheckStrict,
     "with CHECK, exit 1 when a line of the list is not understood", true},
    {"WARN", SwitchKind::CheckOption, kCheckWarn,
     "with CHECK, warn about each line of the list that is not understood", true},
    {"W", SwitchKind::CheckOption, kCheckWarn, nullptr, true},
    {"FILES", SwitchKind::AsFiles, 0,
     "hash the inputs, even a single hash list, instead of offering to check it", true},
    {"KEEP-GOING", SwitchKind::KeepGoing, 0,
     "without a window, hash every readable file, name the others, exit 1", true},
    {"THREADS", SwitchKind::Threads, 0,
     "hash on N threads (0, the default: one per processor; 1: one file at a time)", true},
    {"HELP", SwitchKind::Help, 0, "show this help and exit", true},
    {"H", SwitchKind::Help, 0, nullptr, true},
    {"VERSION", SwitchKind::Version, 0, "show the version and exit", true},
};

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

struct Match {
    const SwitchDescriptor* descriptor = nullptr;
    bool hasValue = false;  // a path followed the name in the same argument
    std::string_view value;
};

// Looks the text after the prefix up. A path switch needs its separator right after the name
// (':' always, '=' in the dash forms), so that /OUTBOX/file stays a path; the dash forms also
// take the path from the next argument.
Match FindSwitch(std::string_view text, bool dashForm) {
    for (const SwitchDescriptor& descriptor : kSwitches) {
        if (descriptor.dashOnly && !dashForm) continue;
        std::string_view name = descriptor.name;
        if (!TakesValue(descriptor.kind)) {
            if (SameName(text, name)) return {&descriptor, false, {}};
            continue;
        }
        if (text.size() > name.size() && SameName(text.substr(0, name.size()), name)) {
            char separator = text[name.size()];
            if (separator == ':' || (dashForm && separator == '=')) {
                return {&descriptor, true, text.substr(name.size() + 1)};
            }
        } else if (dashForm && SameName(text, name)) {
            return {&descriptor, false, {}};
        }
    }
    return {};
}

void Apply(const SwitchDescriptor& descriptor, std::string_view value, AppSettings& settings) {
    switch (descriptor.kind) {
        case SwitchKind::Algorithm:
            settings.SetAlgorithmsFromMask(settings.AlgorithmMaskFromSettings() | descriptor.bit);
            settings.algorithmsOverride = true;
            break;
        case SwitchKind::Format:
            settings.SetListFormats(settings.ListFormatFromSettings() | descriptor.bit);
            settings.formatsOverride = true;
            break;
        case SwitchKind::Subfolder:
        case SwitchKind::NoSubfolder:
            settings.Subfolder = descriptor.kind == SwitchKind::Subfolder ? 1 : 0;
            settings.subfolderOverride = true;
            break;
        case SwitchKind::BasicMode:
        case SwitchKind::ListMode:
            settings.ListMode = descriptor.kind == SwitchKind::ListMode ? 1 : 0;
            settings.modeOverride = true;
            break;
        case SwitchKind::Output:
            settings.outputPath = std::string(value);
            break;
        case SwitchKind::Check:
            settings.checkPath = std::string(value);
            break;
        case SwitchKind::Convert:
            settings.convertPath = std::string(value);
            break;
        case SwitchKind::Update:
            settings.updatePath = std::string(value);
            break;
        case SwitchKind::Rehash:
            settings.rehash = true;
            break;
        case SwitchKind::Restart:
            settings.restart = true;
            break;
        case SwitchKind::Run:
            settings.run = true;
            break;
        case SwitchKind::BgRun:
            settings.bgRun = true;
            break;
        case SwitchKind::Verbose:
            settings.verbose = true;
            break;
        case SwitchKind::AsFiles:
            settings.inputsAreFiles = true;
            break;
        case SwitchKind::KeepGoing:
            settings.keepGoing = true;
            break;
        case SwitchKind::CheckOption:
            settings.checkOptions |= descriptor.bit;
            break;
        case SwitchKind::Threads:
            break;  // checked and applied by the caller
        case SwitchKind::Help:
        case SwitchKind::Version:
            break;  // handled by the caller
    }
}

CommandLineResult Failure(std::string message) {
    return {CommandLineAction::Error,
            "velquist: " + message + "\nTry 'velquist --help' for more information.\n", 2, {}};
}

// A count of decimal digits within range, else -1.
int32_t ParseThreadCount(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    int32_t count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        count = count * 10 + (c - '0');
    }
    return count <= AppSettings::kMaxHashThreads ? count : -1;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HasWildcard(std::string_view name) {
    return name.find_first_of("*?[") != std::string_view::npos;
}

// Whether a slash word that names no switch can be an input: an existing path, or a pattern in
// an existing folder. Anything else is far more likely a mistyped switch, and taking it as a
// path would send the lists to a folder made at the root of the file system.
bool IsPlausiblePath(const std::string& path) {
    if (Exists(path)) return true;
    if (!HasWildcard(GetFileName(path))) return false;
    const std::string folder = GetFolder(path);
    return !HasWildcard(folder) && IsFolder(folder);
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv, AppSettings& settings) {
    // Work on a copy so that help, version and errors leave the caller's settings untouched.
    AppSettings parsed = settings;
    parsed.algorithmsOverride = false;
    parsed.formatsOverride = false;
    parsed.subfolderOverride = false;

    std::string notes;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i] != nullptr ? argv[i] : "";
        if (argument.empty()) continue;  // an unset shell variable, most likely
        if (optionsEnded) {
            parsed.inputPaths.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        bool dashForm = argument.size() > 1 && argument.front() == '-';
        bool slashForm = argument.size() > 1 && argument.front() == '/';
        if (!dashForm && !slashForm) {
            parsed.inputPaths.emplace_back(argument);  // includes "-" and "/"
            continue;
        }
        std::string_view text = argument.substr(argument.starts_with("--") ? 2 : 1);
        Match match = FindSwitch(text, dashForm);
        if (match.descriptor == nullptr) {
            if (dashForm) return Failure("unknown option '" + std::string(argument) + "'");
            if (!IsPlausiblePath(std::string(argument))) {
                return {CommandLineAction::Error,
                        "velquist: '" + std::string(argument) +
                            "' is neither an option nor an existing path\n",
                        2, notes};
            }
            parsed.inputPaths.emplace_back(argument);  // an absolute path
            continue;
        }
        if (slashForm && Exists(std::string(argument))) {
            notes += "velquist: '" + std::string(argument) + "' is taken as the option /" +
                     match.descriptor->name + "; to name the path, write it after '--' (velquist "
                     "[OPTION]... -- " + std::string(argument) + ")\n";
        }

        switch (match.descriptor->kind) {
            case SwitchKind::Help:
                return {CommandLineAction::ShowHelp, UsageText(), 0, notes};
            case SwitchKind::Version:
                return {CommandLineAction::ShowVersion, VersionText(), 0, notes};
            default:
                break;
        }
        std::string_view value = match.value;
        const bool isThreads = match.descriptor->kind == SwitchKind::Threads;
        if (TakesValue(match.descriptor->kind) && !match.hasValue) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                return Failure("option '" + std::string(argument) + "' needs " +
                               (isThreads ? "a number" : "a path"));
            }
            value = argv[++i];
        }
        if (isThreads) {
            const int32_t count = ParseThreadCount(value);
            if (count < 0) {
                return Failure("invalid thread count '" + std::string(value) + "' (0 to " +
                               std::to_string(AppSettings::kMaxHashThreads) + ")");
            }
            parsed.threads = count;
            continue;
        }
        // An empty output path means the default one; an empty list to check means nothing.
        if ((match.descriptor->kind == SwitchKind::Check ||
             match.descriptor->kind == SwitchKind::Convert ||
             match.descriptor->kind == SwitchKind::Update) &&
            value.empty()) {
            return Failure("option '" + std::string(argument) + "' needs a path");
        }
        Apply(*match.descriptor, value, parsed);
    }

    if (!parsed.inputPaths.empty() && parsed.outputPath.empty()) {
        parsed.outputPath = parsed.bgRun ? HeadlessOutputPath(parsed.inputPaths.front())
                                         : DefaultOutputPath(parsed.inputPaths.front());
    }
    settings = std::move(parsed);
    CommandLineResult result;
    result.notes = std::move(notes);
    return result;
}

std::string HeadlessOutputPath(const std::string& firstInput) {
    std::string path = firstInput;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // A pattern is named after the folder it searches: a file called "*.md5" helps nobody.
    if (HasWildcard(GetFileName(path))) {
        path = GetFolder(path);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (path.empty()) path = ".";
    }
    std::string name = GetFileName(path);
    if (name.empty() || name == "." || name == "..") {
        // "." and ".." stand for a folder whose name the file system knows.
        char* resolved = realpath(path.c_str(), nullptr);
        name = resolved != nullptr ? GetFileName(resolved) : std::string();
        std::free(resolved);
    }
    if (name.empty()) return {};  // the root names nothing to call the lists after
    ReplaceExtension(name, ".txt");
    return name;
}

std::string DefaultOutputPath(const std::string& firstInput) {
    std::string output = firstInput;
    // "." and ".." name folders just as a trailing '/' does; treating them as file titles would
    // give names like "..txt".
    std::string name = GetFileName(output);
    if (name == "." || name == "..") output += '/';
    ReplaceExtension(output, ".txt");
    return output;
}

std::string UsageText() {
    std::string text =
        "Usage: velquist [OPTION]... [FILE | FOLDER | PATTERN]...\n"
        "Compute checksums and message digests of files and write them as hash lists.\n"
        "\n"
        "Options begin with '/', '-' or '--' and ignore case (/MD5, -md5, --md5).\n"
        "An argument beginning with '/' that names no option is an input path when\n"
        "it exists (or is a pattern in an existing folder) and an error otherwise;\n"
        "every argument after '--' is an input path, so '-- /run' names the folder\n"
        "/run rather than the option /RUN. A path option also takes the forms\n"
        "--out=PATH and --out PATH.\n"
        "\n";
    for (const SwitchDescriptor& descriptor : kSwitches) {
        if (descriptor.help == nullptr) continue;
        std::string lower = descriptor.name;
        for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        std::string names;
        if (descriptor.kind == SwitchKind::Threads) {
            names = "--" + lower + "=N";
        } else if (descriptor.dashOnly) {
            names = "--" + lower;
            if (descriptor.kind == SwitchKind::Help) names += "  -h";
            if (descriptor.kind == SwitchKind::CheckOption && descriptor.bit == kCheckWarn) names += "  -w";
        } else if (TakesPath(descriptor.kind)) {
            const std::string value = descriptor.kind == SwitchKind::Output ? "PATH" : "LIST";
            names = "/" + std::string(descriptor.name) + ":" + value + "  --" + lower + "=" + value;
        } else {
            names = "/" + std::string(descriptor.name) + "  --" + lower;
        }
        names.resize(std::max<size_t>(names.size() + 2, 30), ' ');
        text += "  " + names + descriptor.help + '\n';
    }
    text +=
        "\n"
        "CRC, as a column label and as the list extension .crc, means CRC-16;\n"
        "CRC-32 is labelled CRC32 (.crc32).\n"
        "\n"
        "List layouts (lines end with CR LF, folders are written with '\\'):\n"
        "  WinCRC     one list per algorithm, named with its extension (data.md5):\n"
        "             name, digest and size in columns, then the totals\n"
        "  FCTbyCRC   one list per algorithm, with .lft added (data.md5.lft): date,\n"
        "             time, size, digest and name\n"
        "  Format 1   one list per algorithm, with .lst added (data.md5.lst): date,\n"
        "             time, size, digest and name, then the totals\n"
        "  Format 2   one list with every chosen algorithm (data.alst): date, time,\n"
        "             size, name and a digest column per algorithm\n"
        "\n"
        "Choices not given on the command line come from the settings file\n"
        "$XDG_CONFIG_HOME/velquist/velquist.ini (by default ~/.config/velquist/),\n"
        "or velquist.ini beside the program when that file exists there. The windows\n"
        "save it when they close; runs with /BGRUN or /CHECK never write it.\n"
        "\n"
        "With /BGRUN and without /OUT the lists go into the current folder, named\n"
        "after the first input (/usr/share/doc gives doc.md5; a pattern is named\n"
        "after its folder). /OUT:- writes the only list to standard output.\n"
        "A pattern (quoted, such as 'photos/*.jpg') adds every file it matches.\n"
        "Inputs from several folders are named below the deepest folder they share\n"
        "(a/x.jpg and b/y.jpg keep their folders); a single input names its files\n"
        "below itself.\n"
        "\n"
        "/CONVERT writes the lists named after /OUT (or after LIST) in the formats\n"
        "chosen; lists without sizes (GNU, BSD, SFV) convert only into those three.\n"
        "/CHECK reads our four layouts and the lists of other tools: sha256sum and\n"
        "its siblings, b2sum, xxhsum, cksum (also --tag), openssl dgst, md5 -r and\n"
        "SFV; --check=- reads the list from standard input. Of these it reports only\n"
        "the files they name, opening each name as given (links followed) relative\n"
        "to the list's folder, or to the one folder given as input, or for standard\n"
        "input to the current folder: the tools use the current folder, so a list can\n"
        "be checked from anywhere. Lines it does not understand are skipped with a\n"
        "warning; '#' comments and a PGP signature's armour are skipped silently.\n"
        "The algorithm is the one a line's tag or the list's name says (SHA256SUMS,\n"
        "B2SUMS, image.xxh128, names matched as whole words); else the digest length\n"
        "decides, and where it fits several algorithms each is tried until a file\n"
        "matches under one, which then holds for the whole list. A list whose name or\n"
        "tags say an algorithm Velquist does not compute is refused; where only the\n"
        "length could be such an algorithm's, a file matching none of ours is\n"
        "undecided, never different. Names are bytes: one that is not UTF-8 is\n"
        "decoded from the setting ListCodePage (default CP932) only when its bytes\n"
        "name no file; a list of our layouts that is not UTF-8 is read in that code\n"
        "page.\n"
        "With /CHECK, as with sha256sum -c: --quiet prints only the files that fail,\n"
        "--status nothing but errors, --ignore-missing leaves out listed files that\n"
        "do not exist (exit 1 when no file was verified), --strict fails the check\n"
        "on a line not understood, -w warns about each such line.\n"
        "/CHECK without inputs looks for the files in the folder named like the list\n"
        "without its list extensions (data.md5.lst gives data), else in the list's own\n"
        "folder; it searches subfolders when the list names any, unless /SUBFOLDER or\n"
        "/NOSUBFOLDER says otherwise. Names that differ only in letter case are\n"
        "different files; other letter case matches only where that cannot be mixed up.\n"
        "Each file that does not match gets a line with its mark, then the counts:\n"
        "  ○  the file matches the list\n"
        "  △  undecided: the list has digests not computed here, or another time stamp\n"
        "  ×  the file differs (size or digest)\n"
        "  －  missing: listed but not found, or found but not listed\n"
        "\n"
        "/UPDATE rewrites LIST in its own layout and name from the files it describes\n"
        "(the inputs given, else the folder /CHECK would look in), with the list's\n"
        "algorithms. A file whose size and time stamp equal its row keeps the row's\n"
        "digests without being read; new files and files whose size or time stamp\n"
        "changed are read, rows whose file is gone are left out. As the lists keep\n"
        "local time in whole seconds, a file whose time stamp is not older than the\n"
        "list, or falls in the hour repeated when daylight saving time ends, is read\n"
        "again too. Lists without time stamps (WinCRC) trust an equal size, and lists\n"
        "without sizes (GNU, BSD, SFV) trust every listed name; --rehash reads every\n"
        "file. A file that cannot be read leaves LIST as it was (unless --keep-going).\n"
        "\n"
        "A job keeps a journal of the files it has finished beside its first list\n"
        "(a hidden file named after it, ending in .journal), made durable every two\n"
        "seconds and removed once the lists are written. Running the same job again\n"
        "after a crash, a kill or a cancel takes every file whose device, inode, size\n"
        "and times (to the nanosecond) are still those recorded and reads only the\n"
        "rest; --restart ignores the journal. /OUT:- keeps none.\n"
        "\n"
        "A check names a file whose digest differs although its size and time stamp\n"
        "are those of the list (possible corruption: no edit leaves both as they\n"
        "were), and counts such files in one line after the summary.\n"
        "\n"
        "Ctrl-C or SIGTERM cancels a job without writing any list; a second Ctrl-C at\n"
        "the terminal ends the program at once.\n"
        "\n"
        "Exit status: 0 success (with CHECK: every file matched); 1 the job failed\n"
        "(with CHECK: a file differs, is undecided, missing or not listed, or --strict\n"
        "met a line not understood), or standard output could not be written;\n"
        "2 unusable arguments or a hash list that cannot be used at all (missing, not\n"
        "a list, nothing in it understood; sha256sum -c gives 1 there); 130 cancelled\n"
        "by a signal.\n";
    return text;
}

std::string VersionText() {
    return std::string("velquist ") + VELQUIST_VERSION + '\n';
}

}  // namespace velquist
