#include "engine/file_lane.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/entry_list.h"
#include "engine/file_entry.h"
#include "engine/hash_worker.h"
#include "platform/disk_schedule.h"
#include "platform/error.h"

namespace velquist {

FileLane::FileLane(HashWorker& worker, const DigestLayout& layout, int hashThreads,
                   const std::atomic<int>* filesInFlight, DiskSchedule* disks)
    : worker(worker), disks(disks), algorithms(layout, hashThreads) {
    worker.AddLaneCancel(&cancel);
    reader.SetCancel(&cancel);
    algorithms.SetSpreadGate(filesInFlight);
}

FileLane::~FileLane() {
    // The read-ahead thread and its buffers belong to one run.
    reader.Release();
    worker.RemoveLaneCancel(&cancel);
}

int FileLane::OpenEntry(FileEntry* entry, EntryList& list, bool listChanging) {
    // In list mode the window and the enumeration change the list meanwhile, so the entry is
    // read and written under the list lock; a batch list only grows, and its sort moves pointers.
    const auto guarded = [&](auto&& step) {
        if (!listChanging) return step();
        std::lock_guard guard(list.lock);
        return step();
    };
    int error = guarded([&] { return reader.Open(entry->path.c_str(), worker.NoBuffering()); });
    if (error != 0) return error;
    error = WaitUntilSettled();
    if (error != 0) {
        reader.Close();
        return error;
    }

    uint64_t size = 0;
    LocalTime time;
    // The open's own fstat is as fresh as another would be, and it is what the check for a
    // change while reading compares with.
    error = reader.GetOpenedSizeAndTime(&size, &time);
    if (error != 0) {
        reader.Close();
        return error;
    }
    guarded([&] { entry->time = time; });
    Resize(entry, list, size);
    return 0;
}

int FileLane::WaitUntilSettled() {
    // A file changed moments ago may still be taking a write's data (see FileReader): its read
    // waits until that change is old enough. A file of an older tree costs one clock reading.
    // One that changes again while waited for is being written now; after a second wait it is
    // given up as changed, which is what reading it would most likely have found anyway.
    constexpr int kWaits = 2;
    constexpr int64_t kStepNanoseconds = 20'000'000;  // how soon a stop is seen
    for (int waited = 0;; ++waited) {
        int64_t wait = reader.NanosecondsUntilSettled();
        if (wait == 0) return 0;
        if (waited == kWaits) return kErrorChangedWhileRead;
        while (wait > 0 && !worker.IsStopRequested()) {
            const int64_t step = std::min(wait, kStepNanoseconds);
            std::this_thread::sleep_for(std::chrono::nanoseconds(step));
            wait -= step;
        }
        if (worker.IsStopRequested()) return 0;  // the read that follows sees the stop
        if (const int error = reader.Restat(); error != 0) return error;
    }
}

void FileLane::Resize(FileEntry* entry, EntryList& list, uint64_t size) {
    const uint64_t listed = entry->size;
    if (size == listed) return;
    entry->size = size;
    list.RaiseLargestSize(size);
    list.AddToTotal(static_cast<int64_t>(size - listed));
}

FileLane::FileRead FileLane::ReadToEnd(FileEntry* entry, EntryList& list,
                                       const std::function<bool(const uint8_t*, size_t)>& consume) {
    // Data that must come from a rotating disk waits for that disk's other readers: the
    // overlap is worth nothing there, the seeks between files cost a great deal. What the
    // page cache already holds is read at once.
    if (disks != nullptr && (!diskKnown || reader.Device() != lastDevice)) {
        lastDevice = reader.Device();
        lastDisk = disks->LockFor(lastDevice);
        diskKnown = true;
    }
    std::mutex* disk = disks != nullptr ? lastDisk : nullptr;
    if (disk == nullptr || reader.DataInMemory()) return ReadOpened(entry, list, consume);
    std::lock_guard turn(*disk);
    return ReadOpened(entry, list, consume);
}

FileLane::FileRead FileLane::ReadOpened(
    FileEntry* entry, EntryList& list, const std::function<bool(const uint8_t*, size_t)>& consume) {
    FileRead result;
    // A pseudo-file's size tells nothing of what a read returns, so no plan is made on it.
    if (!reader.IsPseudoFile()) reader.Expect(entry->size);
    // An empty file is still read once: it may have grown since it was measured.
    for (;;) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        const int error = reader.ReadChunk(&data, &length);
        // Checked first: a read the stop interrupted fails, and that is no failure of the file.
        if (worker.IsStopRequested()) {
            result.stopped = true;
            break;
        }
        if (error != 0) {
            result.error = error;
            break;
        }
        worker.WaitWhilePaused();
        if (worker.IsStopRequested()) {
            result.stopped = true;
            break;
        }
        if (length == 0) break;
        if (!consume(data, length)) {
            result.dropped = true;
            break;
        }
        result.bytes += length;
    }
    if (!result.stopped && !result.dropped && result.error == 0) {
        result.error = reader.CheckUnchanged(result.bytes);
        if (result.error == 0 && reader.IsPseudoFile()) Resize(entry, list, result.bytes);
    }
    reader.Close();
    return result;
}

}  // namespace velquist
