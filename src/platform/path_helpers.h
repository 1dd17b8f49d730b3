#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velquist {

// Small stateless helpers on native paths ('/' between folder levels, UTF-8 bytes never
// converted). A path is split into its folder (everything up to and including the last '/') and
// its file name; the file name into title and extension. Leading dots belong to the title, so
// ".photos" and ".." have no extension, while "list." has the extension ".".

// Full path of the running executable, or an empty text when it cannot be found.
std::string GetModulePath();

// Replaces the extension of the last component, or appends one when there is none. A dot is
// supplied when extension does not begin with one; an empty extension removes the old one.
// "/out/list.txt" with ".md5" gives "/out/list.md5"; "/out/" gives "/out/.md5".
void ReplaceExtension(std::string& path, std::string_view extension);

// The extension including its dot, or an empty text.
std::string GetExtension(std::string_view path);
// File title and extension: the part after the last '/'.
std::string GetFileName(std::string_view path);
// File title without its extension.
std::string GetFileTitle(std::string_view path);
// The folder part, ending with '/' whenever the path has one; empty for a bare file name.
std::string GetFolder(std::string_view path);
// Length of the folder part, which is the offset at which the file name begins.
size_t FolderLength(std::string_view path);

// Splits the text of an input box into paths. Without any double quote the whole text is one
// path, blanks included. Otherwise each pair of double quotes encloses one path (an empty pair
// an empty one), text outside the pairs is ignored, and an opening quote without its closing one
// takes the rest of the text. The list is emptied first.
void ParseInputPaths(std::vector<std::string>& list, std::string_view text);
// The text an input box holds for paths, which ParseInputPaths splits again: one path as it
// is, several each in double quotes separated by a blank.
std::string JoinInputPaths(const std::vector<std::string>& paths);

// True when the extension, without its dot and ignoring ASCII case, is one that the hash list
// writers produce (".md5", ".lst", ".alst", ".sha256sums", ".sums", ".sfv", ...), or when a
// name without one, or with ".txt", is an algorithm's with "SUMS" ("SHA256SUMS", "b2sums.txt").
bool IsHashListFileName(std::string_view path);

}  // namespace velquist
