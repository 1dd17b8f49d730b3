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
#include "platform/error.h"
#include "platform/message_target.h"
#include "platform/thread.h"

namespace velquist {

namespace {

constexpr char kOpenErrorText[] = "ファイルOpenエラー";
constexpr char kReadErrorText[] = "ファイルReadエラー";
constexpr char kBatchOpenErrorText[] = "上記のファイルをOpenできませんでした";
constexpr char kBatchReadErrorText[] = "上記のファイルをRead中にエラーが発生しました";
constexpr char kChangedErrorText[] = "ファイルRead中に変更されました";
constexpr char kBatchChangedErrorText[] = "上記のファイルはRead中に変更されました";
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
    reader.SetCancel(&reads);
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

int HashWorker::OpenEntry(FileEntry* entry, EntryList& list) {
    int error;
    {
        std::lock_guard guard(list.lock);
        error = reader.Open(entry->path.c_str(), NoBuffering());
    }
    if (error != 0) return error;

    uint64_t size = 0;
    LocalTime time;
    // The open's own fstat is as fresh as another would be, and it is what the check for a
    // change while reading compares with.
    error = reader.GetOpenedSizeAndTime(&size, &time);
    if (error != 0) {
        reader.Close();
        return error;
    }
    {
        std::lock_guard guard(list.lock);
        entry->time = time;
    }
    Resize(entry, list, size);
    return 0;
}

void HashWorker::Resize(FileEntry* entry, EntryList& list, uint64_t size) {
    const uint64_t listed = entry->size;
    if (size == listed) return;
    entry->size = size;
    list.RaiseLargestSize(size);
    list.AddToTotal(static_cast<int64_t>(size - listed));
}

HashWorker::FileRead HashWorker::ReadToEnd(
    FileEntry* entry, EntryList& list,
    const std::function<bool(const uint8_t*, size_t)>& consume) {
    FileRead result;
    // A pseudo-file's size tells nothing of what a read returns, so no plan is made on it.
    if (!reader.IsPseudoFile()) reader.Expect(entry->size);
    // An empty file is still read once: it may have grown since it was measured.
    for (;;) {
        const uint8_t* data = nullptr;
        size_t length = 0;
        const int error = reader.ReadChunk(&data, &length);
        // Checked first: a read the stop interrupted fails, and that is no failure of the file.
        if (IsStopRequested()) {
            result.stopped = true;
            break;
        }
        if (error != 0) {
            result.error = error;
            break;
        }
        WaitWhilePaused();
        if (IsStopRequested()) {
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

void HashWorker::ListRun(IndexedEntryList& list) {
    DigestTeam algorithms(list.layout, job.hashThreads);
    FileEntry* entry = list.FirstQueued();
    while (entry != nullptr) {
        entry->bytesDone = 0;
        entry->lastError = 0;
        bool stored = false;
        Post(WM_APP_ENTRY_STARTED, reinterpret_cast<uintptr_t>(entry), 0);

        const int openError = OpenEntry(entry, list);
        if (openError != 0) {
            entry->lastError = static_cast<uint32_t>(openError);
            {
                std::lock_guard guard(list.lock);
                entry->errorText = kOpenErrorText;
            }
            list.FinishEntry(entry, false);
        } else {
            const FileRead read =
                ReadToEnd(entry, list, [&](const uint8_t* data, size_t length) {
                    // Unqueued while being read: the status is the user's now (idle, or queued
                    // again), so it is left as it is.
                    if (entry->status != EntryHashing) return false;
                    algorithms.Update(data, length);
                    entry->bytesDone += length;
                    list.AddCurrentBytes(length);
                    return true;
                });
            if (read.stopped) {
                entry->bytesDone = 0;
                entry->status = EntryIdle;
                algorithms.Reset();
                Post(WM_APP_ENTRY_DONE, reinterpret_cast<uintptr_t>(entry), 0);
                break;
            }
            if (read.error != 0) {
                entry->lastError = static_cast<uint32_t>(read.error);
                {
                    std::lock_guard guard(list.lock);
                    entry->errorText =
                        read.error == kErrorChangedWhileRead ? kChangedErrorText : kReadErrorText;
                    entry->status = EntryFailed;
                }
                list.FinishEntry(entry, false);
                entry->bytesDone = 0;
                algorithms.Reset();
            } else if (!read.dropped && entry->status == EntryHashing) {
                algorithms.TakeDigests(entry->digests);
                stored = true;
                list.FinishEntry(entry, true);
            } else {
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
        // Inputs that were all FIFOs, sockets or devices are there, but nothing to hash.
        const bool onlySpecial =
            enumWorker != nullptr && !enumWorker->Report().specialFiles.empty();
        lastError = onlySpecial ? kErrorNotRegularFile : ENOENT;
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
        const int openError = OpenEntry(entry, list);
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
        const FileRead read = ReadToEnd(entry, list, [&](const uint8_t* data, size_t length) {
            algorithms.Update(data, length);
            bytesHashed += length;
            return true;
        });
        if (read.stopped) {
            // Cancelled: nothing is written and nothing is reported; the canceller joins us.
            stopSort();
            return;
        }
        if (read.error != 0) {
            algorithms.Reset();
            if (job.keepGoing) {
                skip(entry, read.error, true);
                continue;
            }
            lastError = static_cast<uint32_t>(read.error);
            errorText = PathAndText(entry->path, read.error == kErrorChangedWhileRead
                                                     ? kBatchChangedErrorText
                                                     : kBatchReadErrorText);
            stopSort();
            Post(WM_APP_HASH_DONE, 0, 0);
            return;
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
