#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquist {

// Creates the folder and every missing parent (mkdir -p). An existing folder is success; a
// component that exists but is no folder gives ENOTDIR. Returns 0 or an errno value.
int CreateFolders(const std::string& path, mode_t mode = 0777);
// The same, appending every folder it made to created, parents before children, so that a caller
// whose work fails can take away what it added (RemoveCreatedFolders) and nothing else.
int CreateFolders(const std::string& path, mode_t mode, std::vector<std::string>& created);
// Removes the given folders, the last one first, each only while it is still empty; a folder
// that someone else has put something into stays, and so do its parents. Best effort.
void RemoveCreatedFolders(const std::vector<std::string>& created);

// Whether writing may follow the symbolic link at link (linkInfo its lstat): only when the link
// is the user's own and lies in a folder only the user can write (the user's own folder, not
// writable by others, and writable by its group only when that is the user's private group, as
// a umask of 002 leaves every folder). Any other link may have been
// planted by someone else to make our write land in their choice of file; the kernel stops a
// shell's `>` from following such links in sticky shared folders (fs.protected_symlinks), and
// this applies the rule to every folder others can write.
bool MayWriteThroughLink(const std::string& link, const struct stat& linkInfo);

// Where writing to path really goes: a symbolic link at path, and any link it leads to, is
// followed to the name at the end of the chain, which need not exist yet (a link into a folder
// of configuration files before the file is there), as long as each link may be written through
// (MayWriteThroughLink). The first link that may not is itself the target: the new file
// replaces it. A path that is no link is returned as it is. Relative links count from the
// folder of the link. ELOOP after 40 links.
int FollowLinks(const std::string& path, std::string& target);

// Replaces the file at path with data so that readers see either the old or the new content,
// never a mixture: the data goes to a temporary file in the same folder, is flushed to disk and
// renamed over the target. On any failure the temporary file is removed and an existing file at
// path is left as it was. A symbolic link at path is written through to the end of its chain
// as far as FollowLinks follows it, the temporary file then lives in the target's folder, and
// the link stays a link; a link it does not follow is replaced. An existing file keeps its
// permission bits. Returns 0 or an errno value.
int WriteFileAtomically(const std::string& path, std::string_view data);

// Reads a whole regular file into out. A file larger than maxBytes is refused with EFBIG so that
// a stray huge file cannot exhaust memory. Returns 0 or an errno value; out is empty on failure.
int ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes);

}  // namespace velquist
