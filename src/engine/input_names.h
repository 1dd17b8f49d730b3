#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velquist {

// Where the relative names of one input's entries begin.
struct InputNaming {
    std::string path;  // the text to enumerate, which may be a normalised form of the input
    // Offset into path (and into every entry path below it) of the relative names, or
    // kOwnNames for the names an input has on its own: below a folder input, the file name of
    // a file or of a pattern's match.
    size_t nameOffset = kOwnNames;

    static constexpr size_t kOwnNames = static_cast<size_t>(-1);
};

// Decides the relative names of a job's inputs. Inputs that all come from one folder (a folder
// input counts as coming from itself, a file or pattern from the folder it is in) keep their own
// names. Inputs from several folders, such as a shell's expansion of */*.jpg, would give the
// same bare name to different files; their names are made relative to the deepest folder they
// share instead, so that a.jpg of folder x becomes x/a.jpg.
//
// The folders are compared as written, after dropping empty and "." levels; ".." is kept, since
// a symbolic link can make "a/.." something other than ".". When absolute and relative inputs
// are mixed, the relative ones are made absolute from the current folder. Inputs that do not
// exist (or patterns whose folder does not) take no part and are left as they are.
std::vector<InputNaming> NameInputs(const std::vector<std::string>& inputs);

}  // namespace velquist
