#pragma once

namespace velquist {

// open(2) for paths of any length. The kernel refuses a path of PATH_MAX bytes or more with
// ENAMETOOLONG, yet a tree may be deeper than that, and its listing reaches such names. Those
// are opened a piece at a time: each piece (whole components, below PATH_MAX) relative to the
// one before, the folders on the way as bare O_PATH anchors, so that the walk needs no more
// permission than ordinary path resolution; only the last piece is opened with flags.
//
// Returns the descriptor, or -1 with errno set, as open does.
int OpenDeepPath(const char* path, int flags);

}  // namespace velquist
