#pragma once

#include <string>

#include "settings/app_settings.h"

namespace velquist {

// What the program should do after its arguments were read.
enum class CommandLineAction {
    Run,          // start normally with the settings filled in
    ShowHelp,     // print text to standard output and exit with status 0
    ShowVersion,  // the same
    Error,        // print text to standard error and exit with status 2
};

struct CommandLineResult {
    CommandLineAction action = CommandLineAction::Run;
    std::string text;
    int exitStatus = 0;
    // Lines for standard error whatever the action: how an ambiguous argument was taken.
    std::string notes;
};

// Fills settings from the program's arguments (argv[0] is the program). Options may begin with
// '/', '-' or '--' and ignore case: /MD5, -md5 and --md5 are the same. The output path is given
// as /OUT:path, --out=path, --out:path or --out path. An argument beginning with '/' that is no
// option is an input path when it exists or is a pattern in an existing folder, and an error
// otherwise; every argument without such a prefix and everything after "--" is an input path.
// Unknown options after '-' or '--' are an error; empty arguments are skipped. A slash option
// that is also an existing path stays the option, and the result's notes say so.
//
// For help, version and errors the settings are left exactly as they were, so that the caller
// can exit at once without reading or writing the settings file. Otherwise, when inputs were
// given but no output path, the output path is derived from the first input: for a job without
// a window (BGRUN) by HeadlessOutputPath, else by DefaultOutputPath.
CommandLineResult ParseCommandLine(int argc, const char* const* argv, AppSettings& settings);

// The output path the windows use when inputs but no output were given: the first input with
// the extension of its last component replaced by ".txt".
std::string DefaultOutputPath(const std::string& firstInput);

// The output path of a job without a window when none was given: in the current folder, named
// after the first input's last component (trailing '/' ignored; a pattern by its folder; "."
// and ".." by the folder they stand for) with ".txt" for its extension. Empty for the root.
std::string HeadlessOutputPath(const std::string& firstInput);

std::string UsageText();
std::string VersionText();

}  // namespace velquist
