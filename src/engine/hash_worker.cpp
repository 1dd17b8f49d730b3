#include "engine/hash_worker.h"

#include <cerrno>
#include <mutex>
#include <string>

#include "algo/algorithm_set.h"
#include "algo/hash_algorithm.h"
#include "settings/app_settings.h"
#include "engine/app_messages.h"
#include "engine/batch_entry_list.h"
#include "engine/digest_team.h"
#include "engine/enumeration.h"
#include "engine/file_entry.h"
#include "engine/indexed_entry_list.h"
#include "platform/message_target.h"
#include "platform/thread.h"

namespace velquist {

namespace {

constexpr char kOpenErrorText[] = "ファイルOpenエラー";
constexpr char kReadErrorText[] = "ファイルReadエラー";
constexpr char kBatchOpenErrorText[] = "上記のファイルをOpenできませんでした";
constexpr char kBatchReadErrorText[] = "上記のファイルをRead中にエラーが発生しました";
constexpr char kNoFilesText[] = "ハッシュを取得すべきファイル数が0個でした";

constexpr size_t kSortStackSize = 0x40000;

std::string PathAndText(const std::string& path, const char* text) {
    std::string result = path;
    result += '\n';
    result += text;
    return result;
}

}  // namespace

HashWorker::~HashWorker() {
    Join();
}

void HashWorker::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (job.target != nullptr) job.target->Post(message, wParam, lParam);
}

bool HashWorker::NoBuffering() const {
    return job.settings != nullptr && job.settings->FileAccessNoBuffering != 0;
}

void HashWorker::Run() {
    RunBody();
    // The read-ahead thread and its buffers belong to one run.
    reader.Release();
}

void HashWorker::RunBody() {
    if (mode == HashModeBatch) {
        const AlgorithmMask mask =
            job.settings != nullptr ? job.settings->AlgorithmMaskFromSettings() : 0;
        const ListFormat formats =
            job.settings != nullptr ? job.settings->ListFormatFromSettings() : 0;
        if (job.batchList != nullptr) {
            BatchRun(mask, formats, *job.batchList, job.enumWorker, job.sortWorker);
            return;
        }
    } else if (job.workList != nullptr) {
        ListRun(*job.workList);
        return;
    }
    Post(WM_APP_HASH_DONE, 0, 0);
}

int HashWorker::OpenEntry(FileEntry* entry, EntryList& list, int64_t* grownBy) {
    *grownBy = 0;
    int error;
    {
        std::lock_guard guard(list.lock);
        error = reader.Open(entry->path.c_str(), NoBuffering());
    }
    if (error != 0) return error;

    uint64_t size = 0;
    LocalTime time;
    error = reader.GetSizeAndTime(&size, &time);
    if (error != 0) {
        reader.Close();
        return error;
    }
    {
        std::lock_guard guard(list.lock);
        entry->time = time;
    }
    const uint64_t listed = entry->size;
    if (size != listed) {
        entry->size = size;
        list.RaiseLargestSize(size);
        *grownBy = static_cast<int64_t>(size - listed);
    }
    return 0;
}

void HashWorker::ListRun(IndexedEntryList& list) {
    DigestTeam algorithms(list.layout, job.hashThreads);
    FileEntry* entry = list.FirstQueued();
    while (entry != nullptr) {
        entry->bytesDone = 0;
        entry->lastError = 0;
        bool stored = false;
        Post(WM_APP_ENTRY_STARTED, reinterpret_cast<uintptr_t>(entry), 0);

        int64_t grownBy = 0;
        const int openError = OpenEntry(entry, list, &grownBy);
        if (openError != 0) {
            entry->lastError = static_cast<uint32_t>(openError);
            {
                std::lock_guard guard(list.lock);
                entry->errorText = kOpenErrorText;
            }
            list.FinishEntry(entry, false);
        } else {
            if (grownBy != 0) list.AddToTotal(grownBy);
            int64_t remaining = static_cast<int64_t>(entry->size.load());
            reader.Expect(entry->size);
            // An empty file is still read once: it may have grown since it was measured.
            while (true) {
                const uint8_t* data = nullptr;
                size_t length = 0;
                const int readError = reader.ReadChunk(&data, &length);
                if (readError != 0) {
                    entry->lastError = static_cast<uint32_t>(readError);
                    std::lock_guard guard(list.lock);
                    entry->errorText = kReadErrorText;
                    entry->status = EntryFailed;
                    break;
                }
                WaitWhilePaused();
                if (IsStopRequested()) break;
                if (length == 0 || entry->status != EntryHashing) break;
                algorithms.Update(data, length);
                remaining -= static_cast<int64_t>(length);
                entry->bytesDone += length;
                list.AddCurrentBytes(length);
                if (remaining <= 0) break;
            }
            reader.Close();

            if (entry->lastError != 0) {
                list.FinishEntry(entry, false);
                entry->bytesDone = 0;
                algorithms.Reset();
            } else if (IsStopRequested()) {
                entry->bytesDone = 0;
                entry->status = EntryIdle;
                algorithms.Reset();
                Post(WM_APP_ENTRY_DONE, reinterpret_cast<uintptr_t>(entry), 0);
                break;
            } else if (entry->status == EntryHashing) {
                algorithms.TakeDigests(entry->digests);
                stored = true;
                list.FinishEntry(entry, true);
            } else {
                // Unqueued while being read. The status is the user's now (idle, or queued
                // again), so it is left as it is.
                entry->bytesDone = 0;
                algorithms.Reset();
            }
        }
        Post(WM_APP_ENTRY_DONE, reinterpret_cast<uintptr_t>(entry), stored ? 1 : 0);
        entry = list.NextQueued();
    }
    list.EndRun();
    Post(WM_APP_HASH_DONE, 0, 0);
}

void HashWorker::BatchRun(AlgorithmMask mask, ListFormat formats, BatchEntryList& list,
                          EnumWorker* enumWorker, WorkerThread* sortWorker) {
    lastError = 0;
    errorText.clear();
    skippedFiles.clear();

    if (enumWorker != nullptr) {
        enumWorker->Enumerate(this);
        // Cancelled while listing: nothing is written and nothing is reported.
        if (IsStopRequested()) return;
        // A list that refused entries would give hash lists that silently leave files out.
        if (enumWorker->lastError != 0) {
            lastError = enumWorker->lastError;
            errorText = enumWorker->errorText;
            Post(WM_APP_HASH_DONE, 0, 0);
            return;
        }
    }
    if (list.Count() == 0) {
        lastError = ENOENT;
        errorText = kNoFilesText;
        Post(WM_APP_HASH_DONE, 0, 0);
        return;
    }

    DigestTeam algorithms(list.layout, job.hashThreads);
    bool sortStarted = false;
    if (sortWorker != nullptr) {
        sortStarted = sortWorker->Start(ThreadPriority::BelowNormal, kSortStackSize) == 0;
    }
    auto stopSort = [&] {
        if (sortStarted) {
            sortWorker->RequestStop();
            sortWorker->Join();
        }
    };

    // Only for a job that keeps going: the file is left out of the lists, and the run goes on.
    const auto skip = [&](FileEntry* entry, int error, bool reading) {
        entry->status = EntryFailed;
        std::lock_guard guard(list.lock);
        skippedFiles.push_back({entry->path, error, reading});
    };
    for (FileEntry* entry = list.FirstInserted(); entry != nullptr; entry = list.NextInserted()) {
        ++filesAttempted;
        int64_t grownBy = 0;
        const int openError = OpenEntry(entry, list, &grownBy);
        if (openError != 0 && job.keepGoing) {
            skip(entry, openError, false);
            continue;
        }
        if (openError != 0) {
            lastError = static_cast<uint32_t>(openError);
            errorText = PathAndText(entry->path, kBatchOpenErrorText);
            stopSort();
            Post(WM_APP_HASH_DONE, 0, 0);
            return;
        }
        int64_t remaining = static_cast<int64_t>(entry->size.load());
        if (remaining > 0) reader.Expect(entry->size);
        while (remaining > 0) {
            const uint8_t* data = nullptr;
            size_t length = 0;
            const int readError = reader.ReadChunk(&data, &length);
            if (readError != 0 && job.keepGoing) {
                skip(entry, readError, true);
                break;
            }
            if (readError != 0) {
                lastError = static_cast<uint32_t>(readError);
                errorText = PathAndText(entry->path, kBatchReadErrorText);
                reader.Close();
                stopSort();
                Post(WM_APP_HASH_DONE, 0, 0);
                return;
            }
            WaitWhilePaused();
            if (IsStopRequested() || length == 0) break;
            algorithms.Update(data, length);
            remaining -= static_cast<int64_t>(length);
            bytesHashed += length;
        }
        reader.Close();
        if (IsStopRequested()) {
            // Cancelled: nothing is written and nothing is reported; the canceller joins us.
            stopSort();
            return;
        }
        if (entry->status == EntryFailed) {
            algorithms.Reset();
            continue;
        }
        algorithms.TakeDigests(entry->digests);
    }

    if (sortStarted) {
        sortWorker->Join();
    } else {
        list.Sort();
    }
    // A cancel that came after the last file still means no list may be written.
    if (IsStopRequested()) return;
    if (!skippedFiles.empty()) {
        list.LeaveOutFailed();
        // Lists without a single file would only hide that nothing could be read.
        if (skippedFiles.size() == static_cast<size_t>(list.Count())) {
            lastError = ENOENT;
            errorText = kNoFilesText;
            Post(WM_APP_HASH_DONE, 0, 0);
            return;
        }
    }
    ErrorRecord error;
    const std::string outputPath = job.settings != nullptr ? job.settings->outputPath : "";
    WriteHashLists(error, outputPath, mask, formats, list, job.written);
    if (error.lastError != 0) {
        lastError = error.lastError;
        errorText = error.errorText;
    }
    Post(WM_APP_HASH_DONE, 0, 0);
}

}  // namespace velquist
