#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/reserved_buffer.h"

namespace velquist {

// Where a hash list's text goes. A writer opens a sink, hands it the text piece by piece, and
// calls Flush once at the end; only a sink that was flushed after all its writes succeeded
// delivers anything. Whatever stops short of that (a failed write, an early return, Close or
// destruction before Flush) leaves the destination as it was. One writer call owns its sink.
class OutputSink {
public:
    virtual ~OutputSink() = default;

    virtual bool Open(const std::string& path) = 0;
    virtual bool Write(const char* data, size_t length) = 0;
    // The end of the text: pushes out what is held back and delivers the whole.
    virtual bool Flush() = 0;
    // Releases the sink; an unflushed text is dropped.
    virtual void Close() = 0;

    // The errno value of the operation that failed last, 0 when none did. Kept here because the
    // cleanup after a failure makes system calls of its own that may change errno.
    int Error() const { return error; }

protected:
    OutputSink() = default;
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    int error = 0;
};

class FileSink;

// Files written together that go into place together or not at all: the lists of one job, which
// would otherwise contradict each other when the disk fills up half way through them. Each
// FileSink opened with the batch leaves its complete, durable temporary file here at Flush, and
// Commit renames them all over their targets. Until then no target has changed; a batch that is
// discarded, or destroyed without a Commit, removes the temporary files and the folders its
// sinks created.
class FileBatch {
public:
    FileBatch() = default;
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Puts every file in place and returns 0, or returns an errno value with every target as it
    // was before and failedPath naming the file whose rename failed. A rename can still fail
    // when everything was written (the target became a folder, the file system went read-only),
    // so the targets replaced before it are put back from links to their old content, made
    // before the first rename. Either way the batch is empty afterwards.
    int Commit(std::string& failedPath);
    // Drops every file and removes the folders created for them, deepest first, if empty.
    void Discard();

    size_t Count() const { return files.size(); }

private:
    friend class FileSink;
    struct File {
        std::string path;       // as the caller named it, for messages
        std::string target;     // the file it replaces (where a link led)
        std::string temporary;  // the complete text, beside the target
        std::string backup;     // a second name of the target's old content during Commit
        bool existed = false;
    };
    std::vector<File> files;
    std::vector<std::string> createdFolders;  // in the order made: parents first
};

// Writes a file through a 1 MiB staging buffer, so that the file system sees writes of whole
// MiB only, and a single shorter one at the end.
//
// The text goes to a temporary file beside the target; Flush makes it durable and renames it
// over the target, or, for a sink opened with a FileBatch, hands it to the batch. A failed write
// therefore never leaves a truncated list where a good one was, and never leaves a partial file
// behind. Missing folders of the path as given are created (never a link's target's), and
// removed again when nothing is delivered. A target that is the user's own symbolic link in a
// folder only the user can write (or a chain of them) is written through to the file it names,
// which must then be in an existing folder; any other link is replaced by the list
// (FollowLinks). A file that is replaced keeps its permission bits. Anything else that is no
// regular file (a FIFO, a device, a socket) is refused at once with kErrorNotRegularFile, so no
// open can block; the program's standard output is written in place when the path is "-", and
// what it received before a failure stays there.
class FileSink : public OutputSink {
public:
    static constexpr size_t kStagingSize = 0x100000;
    static constexpr const char* kStandardOutputPath = "-";

    FileSink() = default;
    // Flush leaves the finished file to batch, which must outlive the sink.
    explicit FileSink(FileBatch& batch) : batch(&batch) {}
    ~FileSink() override;

    // Fails (see Error) when a folder cannot be created, the target is a folder or an existing
    // file we may not write, the temporary file cannot be created, or memory is short.
    bool Open(const std::string& path) override;
    bool Write(const char* data, size_t length) override;
    // After Flush, successful or not, the sink is closed.
    bool Flush() override;
    void Close() override;

    // The file being written until Flush; empty when closed. For tests.
    const std::string& TemporaryPath() const { return temporary; }

protected:
    // Sends one piece to the temporary file, retrying short writes and interruptions; returns 0
    // or an errno value. Every piece but the last is a multiple of kStagingSize. Tests override
    // it to watch or break the writes.
    virtual int WriteOut(int fd, const char* data, size_t length);

private:
    bool Fail(int errorNumber);
    bool OpenFile(const std::string& path);
    bool AllocateStaging();
    bool IsOpen() const { return fd >= 0; }

    int fd = -1;
    char* staging = nullptr;
    size_t buffered = 0;  // always below kStagingSize
    bool failed = false;  // a write failed; nothing may be delivered any more
    std::string path;
    std::string target;
    std::string temporary;
    FileBatch* batch = nullptr;
    // Folders Open made, taken away again when nothing is delivered; with a batch the batch
    // keeps them, since its other files may live there too.
    std::vector<std::string> createdFolders;
};

// Gathers the text in address space reserved once and committed in 1 MiB steps, and puts it on
// the clipboard when the sink is closed after a successful Flush. The text is limited to the
// reservation (32 MiB and a page); a write beyond it fails with ENOBUFS and spoils the copy.
class ClipboardSink : public OutputSink {
public:
    static constexpr size_t kTextLimit = 0x2000000;

    ClipboardSink() = default;
    ~ClipboardSink() override;

    // The path is ignored.
    bool Open(const std::string& path) override;
    bool Write(const char* data, size_t length) override;
    bool Flush() override;
    // Puts the text on the clipboard if the sink was flushed, and releases the text.
    void Close() override;

    size_t Size() const { return text.Used(); }

private:
    ReservedBuffer text;
    bool committed = false;
    bool failed = false;
};

}  // namespace velquist
