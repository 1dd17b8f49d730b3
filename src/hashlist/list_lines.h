#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"
#include "platform/text_encoding.h"

namespace velquist {

// The lines of a hash list as UTF-8, for the readers of every layout.
//
// A list is UTF-8, or it was written on Windows in a legacy code page. Which of the two is
// known for sure only at the end of the file, and a list is read once, as a stream: so it is
// read as UTF-8 first, each line checked, and the first line that is not UTF-8 stops the
// reading (Stopped() is NotUtf8); the caller then reads the whole list again with a decoder.
// A line feed is never part of a multibyte sequence in UTF-8 or in the legacy code pages, so
// checking line by line decides exactly as checking the whole file would.
//
// A UTF-8 byte order mark before the first line (Windows editors write one) is not part of the text.
class ListLines {
public:
    enum class Stop { None, ReadFailed, NotUtf8, NotDecodable };

    // Lines as they are, each checked to be UTF-8.
    explicit ListLines(LineReader& reader) : reader(reader), decoder(nullptr) {}
    // Lines decoded from a legacy code page.
    ListLines(LineReader& reader, LegacyDecoder& decoder) : reader(reader), decoder(&decoder) {}

    // The next line; false at the end of the list, or when reading stopped (see Stopped()).
    bool Next(std::string_view* line);
    bool NextNonEmpty(std::string_view* line);
    // Back to the first line.
    bool Rewind();
    // Lines as they are, UTF-8 or not, from the next one on: the names in other tools' lists
    // are bytes, as file names are, and are decoded one by one where they must be.
    void AcceptAnyBytes() { anyBytes = true; }
    // Back to checking every line from the next one on, starting with line, a line already
    // given; false when it is not UTF-8 (then Stopped() is NotUtf8, as if Next had refused it).
    bool RequireUtf8(std::string_view line);

    // 1-based number of the line Next gave last.
    int64_t Number() const { return static_cast<int64_t>(reader.Number()); }
    // Why Next last returned false, when not for the end of the list.
    Stop Stopped() const { return stop; }
    // The errno of a failed read.
    int ReadError() const { return reader.Error(); }
    // Where in the raw line the decoding failed (NotDecodable).
    size_t BadOffset() const { return badOffset; }
    // Whether the line reader dropped blanks of the last line within [start, end] of it (see
    // LineReader): such a range is padding, never a name.
    bool BlanksDroppedWithin(size_t start, size_t end) const;
    // Bytes of the list not yet read, for estimates.
    uint64_t BytesLeft() const {
        return reader.Size() > reader.Position() ? reader.Size() - reader.Position() : 0;
    }

private:
    LineReader& reader;
    LegacyDecoder* decoder;
    Stop stop = Stop::None;
    bool anyBytes = false;
    size_t badOffset = 0;
    size_t cut = 0;  // bytes cut from the start of the reader's line (a byte order mark)
    std::string decoded;
    std::vector<size_t> decodedDrops;  // DroppedAt of the reader, in decoded offsets
};

}  // namespace velquist
