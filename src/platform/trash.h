#pragma once

#include <string>

namespace velquist {

// Moves a file or folder into the user's trash as the freedesktop.org trash layout has it, so
// that file managers list it and can put it back:
// - on the file system of the home trash ($XDG_DATA_HOME/Trash, ~/.local/share/Trash when that
//   variable is unset or not absolute), which is made with files/ and info/ (mode 0700) when
//   missing;
// - elsewhere into that volume's own trash: $top/.Trash/$uid when $top/.Trash is a real folder
//   with the sticky bit, else $top/.Trash-$uid, made when missing.
// The item is renamed, never copied: a move that would have to copy, or a trash folder that is
// a link or someone else's, is refused, and so is a relative path.
//
// Returns 0, or the errno that says why nothing was moved (EXDEV: no trash on the item's file
// system could be used; ENOENT: the item does not exist). *where receives the trash folder used
// or tried, when given.
int MoveToTrash(const std::string& path, std::string* where = nullptr);

}  // namespace velquist
