#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace velquist {

// Creates the folder and every missing parent (mkdir -p). An existing folder is success; a
// component that exists but is no folder gives ENOTDIR. Returns 0 or an errno value.
int CreateFolders(const std::string& path, mode_t mode = 0777);

// Replaces the file at path with data so that readers see either the old or the new content,
// never a mixture: the data goes to a temporary file in the same folder, is flushed to disk and
// renamed over the target. On any failure the temporary file is removed and an existing file at
// path is left as it was. A symbolic link at path is written through to its target, and an
// existing file keeps its permission bits. Returns 0 or an errno value.
int WriteFileAtomically(const std::string& path, std::string_view data);

// Reads a whole regular file into out. A file larger than maxBytes is refused with EFBIG so that
// a stray huge file cannot exhaust memory. Returns 0 or an errno value; out is empty on failure.
int ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes);

}  // namespace velquist
