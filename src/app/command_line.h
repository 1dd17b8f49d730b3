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
};

// Fills settings from the program's arguments (argv[0] is the program). Options may begin with
// '/', '-' or '--' and ignore case: /MD5, -md5 and --md5 are the same. The output path is given
// as /OUT:path, --out=path, --out:path or --out path. An argument beginning with '/' that is no
// option is an input path, as is every argument without such a prefix and everything after "--".
// Unknown options after '-' or '--' are an error; empty arguments are skipped.
//
// For help, version and errors the settings are left exactly as they were, so that the caller
// can exit at once without reading or writing the settings file. Otherwise, when inputs were
// given but no output path, the output path is derived from the first input (its extension
// replaced by ".txt").
CommandLineResult ParseCommandLine(int argc, const char* const* argv, AppSettings& settings);

// The output path used when inputs but no output were given.
std::string DefaultOutputPath(const std::string& firstInput);

std::string UsageText();
std::string VersionText();

}  // namespace velquist
