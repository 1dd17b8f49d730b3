#include "app/command_line.h"

#include <algorithm>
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
    Run,
    BgRun,
    Verbose,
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
    return kind == SwitchKind::Output || kind == SwitchKind::Check || kind == SwitchKind::Convert;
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
    {"RUN", SwitchKind::Run, 0, "start the job as soon as the window opens"},
    {"BGRUN", SwitchKind::BgRun, 0, "run the job without a window"},
    {"VERBOSE", SwitchKind::Verbose, 0, "with CHECK, list the matching files too", true},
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
        if (!TakesPath(descriptor.kind)) {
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
        case SwitchKind::Run:
            settings.run = true;
            break;
        case SwitchKind::BgRun:
            settings.bgRun = true;
            break;
        case SwitchKind::Verbose:
            settings.verbose = true;
            break;
        case SwitchKind::Help:
        case SwitchKind::Version:
            break;  // handled by the caller
    }
}

CommandLineResult Failure(std::string message) {
    return {CommandLineAction::Error,
            "velquist: " + message + "\nTry 'velquist --help' for more information.\n", 2};
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv, AppSettings& settings) {
    // Work on a copy so that help, version and errors leave the caller's settings untouched.
    AppSettings parsed = settings;
    parsed.algorithmsOverride = false;
    parsed.formatsOverride = false;
    parsed.subfolderOverride = false;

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
            parsed.inputPaths.emplace_back(argument);  // an absolute path
            continue;
        }

        switch (match.descriptor->kind) {
            case SwitchKind::Help:
                return {CommandLineAction::ShowHelp, UsageText(), 0};
            case SwitchKind::Version:
                return {CommandLineAction::ShowVersion, VersionText(), 0};
            default:
                break;
        }
        std::string_view value = match.value;
        if (TakesPath(match.descriptor->kind) && !match.hasValue) {
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                return Failure("option '" + std::string(argument) + "' needs a path");
            }
            value = argv[++i];
        }
        // An empty output path means the default one; an empty list to check means nothing.
        if ((match.descriptor->kind == SwitchKind::Check ||
             match.descriptor->kind == SwitchKind::Convert) &&
            value.empty()) {
            return Failure("option '" + std::string(argument) + "' needs a path");
        }
        Apply(*match.descriptor, value, parsed);
    }

    if (!parsed.inputPaths.empty() && parsed.outputPath.empty()) {
        parsed.outputPath = DefaultOutputPath(parsed.inputPaths.front());
    }
    settings = std::move(parsed);
    return {};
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
        "An argument beginning with '/' that names no option is an input path;\n"
        "every argument after '--' is an input path. A path option also takes the\n"
        "forms --out=PATH and --out PATH.\n"
        "\n";
    for (const SwitchDescriptor& descriptor : kSwitches) {
        if (descriptor.help == nullptr) continue;
        std::string lower = descriptor.name;
        for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        std::string names;
        if (descriptor.dashOnly) {
            names = "--" + lower;
            if (descriptor.kind == SwitchKind::Help) names += "  -h";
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
        "Without options the choices of the last run apply. The options given take\n"
        "precedence and are kept for later runs.\n"
        "\n"
        "Without /OUT the lists are named after the first input (data gives data.md5).\n"
        "/CONVERT writes the lists named after /OUT (or after LIST) in the formats\n"
        "chosen; lists without sizes (GNU, BSD, SFV) convert only into those three.\n"
        "/CHECK reads our four layouts and the lists of sha256sum and its siblings\n"
        "(also --tag and SFV); of these it reports only the files they name. A list\n"
        "that is not UTF-8 is read in the code page of the setting ListCodePage\n"
        "(default CP932).\n"
        "/CHECK without inputs looks for the files in the folder named like the list\n"
        "without its extension, else in the list's own folder; it searches subfolders\n"
        "when the list names any, unless /SUBFOLDER or /NOSUBFOLDER says otherwise.\n"
        "\n"
        "Exit status: 0 success (with CHECK: every file matched); 1 the job failed\n"
        "(with CHECK: a file differs, is undecided, missing or not listed); 2 unusable\n"
        "arguments or an unreadable hash list; 130 cancelled by a signal.\n";
    return text;
}

std::string VersionText() {
    return std::string("velquist ") + VELQUIST_VERSION + '\n';
}

}  // namespace velquist
