#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velquist {

// Reads a text line by line, from memory or from a regular file, with memory bounded by the
// longest line rather than by the file.
//
// Lines end with LF, and a CR right before it belongs to the line end: lists are written with
// CR LF, but dos2unix, a git checkout or an editor leaves bare LF, and both must read the same.
// The last line may lack its end.
//
// A file is read in chunks of kChunkBytes, and a line that fits one is handed out as a view of
// the chunk, so reading costs no copy per line. A line longer than a chunk is gathered in a line
// buffer of its own; in such a line a run of more than kKeptBlanks blanks is kept as kKeptBlanks
// blanks, so that a line of padding costs no more than its other text. No file name can hold such
// a run (a run of blanks never crosses a '/', and a name component is at most 255 bytes), so only
// padding between fields is shortened; BlanksDroppedWithin tells a caller whether a range it
// takes as a name lost blanks.
//
// No row of any list is longer than its digests, a size, a time and a name, and even a name of
// a tree thousands of folders deep stays far below kMaxLineBytes: a line whose kept text grows
// past that is no list's, and reading stops there with EOVERFLOW, instead of gathering a file
// without line ends (a sparse file, a disk image) into memory.
class LineReader {
public:
    static constexpr size_t kChunkBytes = size_t{1} << 20;
    static constexpr size_t kKeptBlanks = 256;
    static constexpr size_t kMaxLineBytes = size_t{16} << 20;

    // Asked before each chunk is read from a file; true stops the reading with ECANCELED, so a
    // cancel reaches a long list's reading within one chunk.
    using CancelQuery = bool (*)();

    // Lines of a text in memory, which must outlive the reader.
    explicit LineReader(std::string_view text);
    // Lines of a file; Open must succeed before Next is called.
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a regular file for reading. Without blocking: a FIFO named as the file is refused
    // at once instead of waiting in open for a writer, and a device that blocks its readers
    // fails instead of hanging. Returns 0, EISDIR for a folder, EINVAL for anything else that
    // is no regular file, or the errno of the failure.
    int Open(const std::string& path);

    // The next line without its end; false at the end of the text or when a read failed
    // (Error() says which).
    bool Next(std::string_view* line);
    // Starts again at the first line; false (and Error() set) when the file cannot seek.
    bool Rewind();
    void SetCancelQuery(CancelQuery query) { cancelled = query; }

    // 1-based number of the line Next gave last; 0 before the first.
    uint64_t Number() const { return number; }
    // errno of a failed read or seek, 0 otherwise.
    int Error() const { return error; }
    // The size of the text (of the file when it was opened).
    uint64_t Size() const { return size; }
    // Bytes of the text before the line Next gives next.
    uint64_t Position() const { return chunkStart + begin; }
    // Whether blanks were dropped from the last line within [start, end] of it: inside the
    // range, or right at its end.
    bool BlanksDroppedWithin(size_t start, size_t end) const {
        for (const size_t at : dropped) {
            if (at > start && at <= end) return true;
        }
        return false;
    }
    // Where blanks were dropped from the last line, in order: each offset just after the kept
    // part of a run. Empty for every line that fits a chunk.
    const std::vector<size_t>& DroppedAt() const { return dropped; }

private:
    bool Fill();
    bool NextLong(std::string_view* line);
    void TakeLongPiece(const char* piece, size_t length);
    void FlushBlanks();

    int fd = -1;
    int error = 0;
    CancelQuery cancelled = nullptr;
    uint64_t size = 0;
    uint64_t number = 0;
    // The chunk: the text itself in memory, else the buffer.
    const char* data = nullptr;
    std::unique_ptr<char[]> buffer;
    size_t begin = 0;         // start of the next line in data
    size_t end = 0;           // end of the valid bytes of data
    uint64_t chunkStart = 0;  // offset of data[0] in the text
    bool atEnd = false;       // nothing more to read beyond end
    // A line longer than a chunk, its pending run of blanks, and where in it blanks were
    // dropped.
    std::string longLine;
    uint64_t pendingBlanks = 0;
    std::vector<size_t> dropped;
};

}  // namespace velquist
