#include "hashlist/list_lines.h"

namespace velquist {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool ListLines::Next(std::string_view* line) {
    if (stop != Stop::None) return false;
    if (!reader.Next(line)) {
        if (reader.Error() != 0) stop = Stop::ReadFailed;
        return false;
    }
    cut = 0;
    if (reader.Number() == 1 && line->starts_with(kByteOrderMark)) {
        line->remove_prefix(kByteOrderMark.size());
        cut = kByteOrderMark.size();
    }
    if (decoder == nullptr) {
        if (anyBytes || IsValidUtf8(*line)) return true;
        stop = Stop::NotUtf8;
        return false;
    }
    // The blanks the reader dropped are ASCII in every code page we decode, so the line is
    // decoded piece by piece between them and their places carried over.
    decoded.clear();
    decodedDrops.clear();
    const std::vector<size_t>& drops = reader.DroppedAt();
    size_t from = 0;
    const auto decodePiece = [&](size_t to) {
        size_t bad = 0;
        if (decoder->Append(line->substr(from, to - from), decoded, &bad) != 0) {
            badOffset = from + bad;
            stop = Stop::NotDecodable;
            return false;
        }
        from = to;
        return true;
    };
    for (const size_t at : drops) {
        if (!decodePiece(at - cut)) return false;
        decodedDrops.push_back(decoded.size());
    }
    if (!decodePiece(line->size())) return false;
    *line = decoded;
    return true;
}

bool ListLines::RequireUtf8(std::string_view line) {
    anyBytes = false;
    if (decoder != nullptr || IsValidUtf8(line)) return true;
    stop = Stop::NotUtf8;
    return false;
}

bool ListLines::NextNonEmpty(std::string_view* line) {
    while (Next(line)) {
        if (!line->empty()) return true;
    }
    return false;
}

bool ListLines::Rewind() {
    stop = Stop::None;
    if (decoder != nullptr) decoder->Reset();
    if (reader.Rewind()) return true;
    stop = Stop::ReadFailed;
    return false;
}

bool ListLines::BlanksDroppedWithin(size_t start, size_t end) const {
    if (decoder == nullptr) return reader.BlanksDroppedWithin(start + cut, end + cut);
    for (const size_t at : decodedDrops) {
        if (at > start && at <= end) return true;
    }
    return false;
}

}  // namespace velquist
