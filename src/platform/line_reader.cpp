#include "platform/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velquist {

LineReader::LineReader(std::string_view text)
    : size(text.size()), data(text.data()), end(text.size()), atEnd(true) {}

LineReader::LineReader() = default;

LineReader::~LineReader() {
    if (fd >= 0) close(fd);
}

int LineReader::Open(const std::string& path) {
    if (fd >= 0) close(fd);
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat st;
    int result = 0;
    if (fstat(fd, &st) != 0) {
        result = errno;
    } else if (S_ISDIR(st.st_mode)) {
        result = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        result = EINVAL;  // a FIFO or device could block or never end
    }
    if (result != 0) {
        close(fd);
        fd = -1;
        return result;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    size = static_cast<uint64_t>(st.st_size);
    if (buffer == nullptr) buffer.reset(new char[kChunkBytes]);
    data = buffer.get();
    begin = end = 0;
    chunkStart = 0;
    atEnd = false;
    number = 0;
    error = 0;
    return 0;
}

bool LineReader::Rewind() {
    number = 0;
    dropped.clear();
    if (fd < 0) {
        begin = 0;
        return true;
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        error = errno;
        return false;
    }
    begin = end = 0;
    chunkStart = 0;
    atEnd = false;
    error = 0;
    return true;
}

// Moves the unread part of the chunk to its start and reads behind it.
bool LineReader::Fill() {
    if (cancelled != nullptr && cancelled()) {
        error = ECANCELED;
        return false;
    }
    if (begin > 0) {
        std::memmove(buffer.get(), buffer.get() + begin, end - begin);
        chunkStart += begin;
        end -= begin;
        begin = 0;
    }
    while (end < kChunkBytes) {
        const ssize_t got = read(fd, buffer.get() + end, kChunkBytes - end);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (got == 0) {
            atEnd = true;
            break;
        }
        end += static_cast<size_t>(got);
        // One read is enough when it found a line end; the search starts over anyway.
        break;
    }
    return true;
}

bool LineReader::Next(std::string_view* line) {
    if (error != 0) return false;
    if (!dropped.empty()) dropped.clear();
    for (;;) {
        if (begin < end) {
            const char* start = data + begin;
            const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end - begin));
            if (lf != nullptr || atEnd) {
                const size_t length = lf != nullptr ? static_cast<size_t>(lf - start) : end - begin;
                begin += length + (lf != nullptr ? 1 : 0);
                *line = std::string_view(start, length);
                if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
                ++number;
                return true;
            }
        }
        if (atEnd) return false;
        if (begin == 0 && end == kChunkBytes) return NextLong(line);
        if (!Fill()) return false;
    }
}

// The chunk is full and holds no line end: the line goes to a buffer of its own, piece by piece.
bool LineReader::NextLong(std::string_view* line) {
    longLine.clear();
    pendingBlanks = 0;
    for (;;) {
        const char* start = data + begin;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end - begin));
        const size_t length = lf != nullptr ? static_cast<size_t>(lf - start) : end - begin;
        TakeLongPiece(start, length);
        begin += length;
        if (longLine.size() + std::min<uint64_t>(pendingBlanks, kKeptBlanks) > kMaxLineBytes) {
            error = EOVERFLOW;
            longLine.clear();
            longLine.shrink_to_fit();
            return false;
        }
        if (lf != nullptr) {
            ++begin;
            break;
        }
        if (atEnd) break;
        if (!Fill()) return false;
        if (begin == end && atEnd) break;
    }
    FlushBlanks();
    // A buffer grown for one huge line is not kept for the many ordinary ones after it.
    if (longLine.capacity() > 4 * kChunkBytes && longLine.size() < kChunkBytes) {
        longLine.shrink_to_fit();
    }
    *line = longLine;
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    ++number;
    return true;
}

void LineReader::TakeLongPiece(const char* piece, size_t length) {
    size_t i = 0;
    while (i < length) {
        if (piece[i] == ' ') {
            const size_t from = i;
            while (i < length && piece[i] == ' ') ++i;
            pendingBlanks += i - from;
            continue;
        }
        FlushBlanks();
        const auto* blank = static_cast<const char*>(std::memchr(piece + i, ' ', length - i));
        const size_t stop = blank != nullptr ? static_cast<size_t>(blank - piece) : length;
        longLine.append(piece + i, stop - i);
        i = stop;
    }
}

void LineReader::FlushBlanks() {
    if (pendingBlanks == 0) return;
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(pendingBlanks, kKeptBlanks));
    longLine.append(kept, ' ');
    if (pendingBlanks > kept) dropped.push_back(longLine.size());
    pendingBlanks = 0;
}

}  // namespace velquist
