#pragma once

#include <cstdint>
#include <string_view>

#include "hashlist/list_reader.h"

namespace velquist {

// Lines end with LF, and a CR right before it belongs to the line end: our lists are written
// with CR LF, but dos2unix, a git checkout or an editor leaves bare LF, and both must read the
// same. The last line may lack its end.
class LineCursor {
public:
    explicit LineCursor(std::string_view data) : data(data) {}

    bool Next(std::string_view* line) {
        if (position >= data.size()) return false;
        const size_t end = data.find('\n', position);
        if (end == std::string_view::npos) {
            *line = data.substr(position);
            position = data.size();
        } else {
            *line = data.substr(position, end - position);
            position = end + 1;
        }
        if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        ++number;
        return true;
    }

    bool NextNonEmpty(std::string_view* line) {
        while (Next(line)) {
            if (!line->empty()) return true;
        }
        return false;
    }

    // 1-based number of the line Next gave last.
    int32_t Number() const { return number; }

private:
    std::string_view data;
    size_t position = 0;
    int32_t number = 0;
};

// Counts lines as LineCursor cuts them, stopping once past the limit.
inline uint64_t CountLines(std::string_view data) {
    uint64_t lines = 0;
    size_t position = 0;
    while (position < data.size() && lines <= kMaxHashListLines) {
        ++lines;
        const size_t end = data.find('\n', position);
        if (end == std::string_view::npos) break;
        position = end + 1;
    }
    return lines;
}

}  // namespace velquist
