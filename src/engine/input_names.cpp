#include "engine/input_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/path_helpers.h"

namespace velquist {

namespace {

struct Levels {
    bool absolute = false;
    std::vector<std::string> names;
};

Levels Split(std::string_view path) {
    Levels levels;
    levels.absolute = path.starts_with('/');
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".") levels.names.emplace_back(name);
        start = end + 1;
    }
    return levels;
}

// The text of the first count levels, ending with '/' unless it is empty.
std::string Join(const Levels& levels, size_t count) {
    std::string text = levels.absolute ? "/" : "";
    for (size_t i = 0; i < count; ++i) {
        text += levels.names[i];
        text += '/';
    }
    return text;
}

std::string CurrentFolder() {
    std::string folder(256, '\0');
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return {};
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

struct Input {
    Levels path;        // the whole input
    size_t folderSize;  // how many of its levels make the folder it comes from
};

// The folder an input comes from, or false when it names nothing that exists.
bool Locate(const std::string& text, Input* input) {
    struct stat info {};
    input->path = Split(text);
    if (stat(text.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        input->folderSize = input->path.names.size();
        return true;
    }
    bool exists = lstat(text.c_str(), &info) == 0;
    if (!exists && GetFileName(text).find_first_of("*?[") != std::string::npos) {
        const std::string folder = GetFolder(text);
        exists = stat(folder.empty() ? "." : folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (!exists || input->path.names.empty()) return false;
    input->folderSize = input->path.names.size() - 1;
    return true;
}

}  // namespace

std::vector<InputNaming> NameInputs(const std::vector<std::string>& inputs) {
    std::vector<InputNaming> naming;
    for (const std::string& input : inputs) naming.push_back({input});

    std::vector<Input> located(inputs.size());
    std::vector<size_t> taking;  // positions of the inputs that take part
    bool anyAbsolute = false;
    bool anyRelative = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].empty() || !Locate(inputs[i], &located[i])) continue;
        taking.push_back(i);
        (located[i].path.absolute ? anyAbsolute : anyRelative) = true;
    }
    if (taking.size() < 2) return naming;

    if (anyAbsolute && anyRelative) {
        const Levels current = Split(CurrentFolder());
        if (!current.absolute) return naming;  // no current folder: leave every name alone
        for (size_t i : taking) {
            Input& input = located[i];
            if (input.path.absolute) continue;
            std::vector<std::string> names = current.names;
            names.insert(names.end(), input.path.names.begin(), input.path.names.end());
            input.path = {true, std::move(names)};
            input.folderSize += current.names.size();
        }
    }

    // The deepest shared folder: the longest run of leading levels all folders agree on.
    const Input& first = located[taking.front()];
    size_t shared = first.folderSize;
    bool oneFolder = true;
    for (size_t i : taking) {
        const Input& input = located[i];
        oneFolder = oneFolder && input.folderSize == first.folderSize;
        size_t n = 0;
        while (n < shared && n < input.folderSize && input.path.names[n] == first.path.names[n]) {
            ++n;
        }
        oneFolder = oneFolder && n == first.folderSize;
        shared = n;
    }
    if (oneFolder) return naming;

    for (size_t i : taking) {
        const Input& input = located[i];
        std::string path = Join(input.path, input.path.names.size());
        if (path.size() > 1) path.pop_back();  // the '/' Join ends with
        size_t offset = Join(input.path, shared).size();
        // The current folder itself as an input: its walk runs over "./".
        if (path.empty()) {
            path.assign(1, '.');  // assigning "." trips GCC 12's false -Wrestrict warning
            offset = 2;
        }
        naming[i] = {std::move(path), offset};
    }
    return naming;
}

}  // namespace velquist
