#include "engine/hash_worker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "algo/algorithm_set.h"
#include "algo/hash_algorithm.h"
#include "settings/app_settings.h"
#include "engine/app_messages.h"
#include "engine/batch_entry_list.h"
#include "engine/digest_team.h"
#include "engine/enumeration.h"
#include "engine/file_entry.h"
#include "engine/file_lane.h"
#include "engine/indexed_entry_list.h"
#include "engine/small_file_group.h"
#include "platform/disk_schedule.h"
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
// A lane runs the algorithms' block functions and the reader; as the worker's own thread.
constexpr size_t kLaneStackSize = 0x80000;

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

int HashWorker::Threads() const {
    return job.hashThreads > 0 ? job.hashThreads : DigestTeam::ProcessorCount();
}

void HashWorker::Run() {
    RunBody();
}

void HashWorker::CancelReads() {
    reads.Cancel();
    std::lock_guard guard(laneCancelsLock);
    for (ReadCancel* cancel : laneCancels) cancel->Cancel();
}

void HashWorker::AddLaneCancel(ReadCancel* cancel) {
    std::lock_guard guard(laneCancelsLock);
    laneCancels.push_back(cancel);
    // RequestStop makes the stop visible before it cancels under this lock, so either the
    // loop in CancelReads meets this lane or this check meets the stop.
    if (IsStopRequested()) cancel->Cancel();
}

void HashWorker::RemoveLaneCancel(ReadCancel* cancel) {
    std::lock_guard guard(laneCancelsLock);
    std::erase(laneCancels, cancel);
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

void HashWorker::RunLanes(int count, const std::function<void(int)>& lane) {
    std::vector<std::unique_ptr<Thread>> threads;
    for (int i = 1; i < count; ++i) {
        auto thread = std::make_unique<Thread>();
        if (thread->Start([&lane, i] { lane(i); }, kLaneStackSize, ThreadPriority::Normal) != 0) {
            break;  // the lanes that did start (and this one) do the work
        }
        threads.push_back(std::move(thread));
    }
    lane(0);
    for (auto& thread : threads) thread->Join();
}

// What the lanes of a list run share.
struct HashWorker::ListShared {
    int threads = 1;
    bool parallel = false;
    std::atomic<int> filesInFlight{0};
    DiskSchedule disks;
    // A lane that finds nothing queued waits while others are busy: a file they finish may be
    // followed by entries queued meanwhile.
    std::mutex lock;
    std::condition_variable changed;
    int busy = 0;
    bool ended = false;
};

void HashWorker::ListRun(IndexedEntryList& list) {
    ListShared shared;
    shared.threads = Threads();
    shared.parallel = shared.threads > 1;
    RunLanes(shared.threads, [&](int) { ListLane(shared, list); });
    list.EndRun();
    Post(WM_APP_HASH_DONE, 0, 0);
}

void HashWorker::ListLane(ListShared& shared, IndexedEntryList& list) {
    // One lane alone spreads its files' algorithms over every thread; beside others, a file's
    // algorithms are spread only while it is the only one in flight.
    FileLane lane(*this, list.layout, shared.threads,
                  shared.parallel ? &shared.filesInFlight : nullptr,
                  shared.parallel ? &shared.disks : nullptr);
    DigestTeam& algorithms = lane.Algorithms();
    for (;;) {
        FileEntry* entry = nullptr;
        {
            std::unique_lock guard(shared.lock);
            for (;;) {
                if (shared.ended || IsStopRequested()) return;
                entry = list.NextQueued();
                if (entry != nullptr) break;
                if (shared.busy == 0) {
                    shared.ended = true;
                    shared.changed.notify_all();
                    return;
                }
                shared.changed.wait(guard);
            }
            ++shared.busy;
        }
        ++shared.filesInFlight;
        entry->bytesDone = 0;
        entry->lastError = 0;
        bool stored = false;
        bool stopped = false;
        Post(WM_APP_ENTRY_STARTED, reinterpret_cast<uintptr_t>(entry), 0);

        const int openError = lane.OpenEntry(entry, list, true);
        if (openError != 0) {
            entry->lastError = static_cast<uint32_t>(openError);
            {
                std::lock_guard guard(list.lock);
                entry->errorText = kOpenErrorText;
            }
            list.FinishEntry(entry, false);
        } else {
            const FileLane::FileRead read =
                lane.ReadToEnd(entry, list, [&](const uint8_t* data, size_t length) {
                    // Unqueued while being read: the status is the user's now (idle, or queued
                    // again), so it is left as it is.
                    if (entry->status != EntryHashing) return false;
                    algorithms.Update(data, length);
                    list.AddEntryBytes(entry, length);
                    return true;
                });
            if (read.stopped) {
                stopped = true;
                {
                    std::lock_guard guard(list.lock);
                    if (entry->status == EntryHashing) entry->status = EntryIdle;
                }
                list.LeaveEntry(entry);
                algorithms.Reset();
            } else if (read.error != 0) {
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
                list.LeaveEntry(entry);
                algorithms.Reset();
            }
        }
        --shared.filesInFlight;
        Post(WM_APP_ENTRY_DONE, reinterpret_cast<uintptr_t>(entry), stored ? 1 : 0);
        {
            std::lock_guard guard(shared.lock);
            --shared.busy;
            if (stopped) shared.ended = true;
        }
        shared.changed.notify_all();
        if (stopped) return;
    }
}

// What the lanes of a batch run share.
struct HashWorker::BatchShared {
    int threads = 1;
    bool parallel = false;
    std::atomic<int32_t> next{0};
    std::atomic<int> filesInFlight{0};
    DiskSchedule disks;
    // The first failure in the order the files were found, which alone is reported, and the
    // files a job that keeps going left out, with that order. Under lock.
    std::mutex lock;
    std::atomic<int32_t> failed{INT32_MAX};
    uint32_t failure = 0;
    std::string failureText;
    std::vector<std::pair<int32_t, SkippedFile>> skipped;
    std::atomic<bool> stopped{false};
    // While the walk still adds files, lanes take them as they come; a lane that has caught up
    // waits a moment for more. abandon: the walk failed or found nothing, the lanes end.
    std::atomic<bool> listing{false};
    std::atomic<bool> abandon{false};
    std::mutex listedLock;
    std::condition_variable listed;

    void EndListing() {
        {
            std::lock_guard guard(listedLock);
            listing = false;
        }
        listed.notify_all();
    }

    void Fail(int32_t index, int error, const std::string& text) {
        std::lock_guard guard(lock);
        if (index >= failed.load()) return;
        failed = index;
        failure = static_cast<uint32_t>(error);
        failureText = text;
    }
};

void HashWorker::BatchLane(BatchShared& shared, BatchEntryList& list) {
    FileLane lane(*this, list.layout, shared.threads,
                  shared.parallel ? &shared.filesInFlight : nullptr,
                  shared.parallel ? &shared.disks : nullptr);
    DigestTeam& algorithms = lane.Algorithms();
    // One thread keeps the plain one-file-at-a-time way.
    const std::unique_ptr<SmallFileGroup> group =
        shared.threads > 1 ? SmallFileGroup::For(list.layout) : nullptr;
    // Only for a job that keeps going: the file is left out of the lists, and the run goes on.
    const auto skip = [&](int32_t index, FileEntry* entry, int error, bool reading) {
        entry->status = EntryFailed;
        std::lock_guard guard(shared.lock);
        shared.skipped.push_back({index, {entry->path, error, reading}});
    };
    // Gathered files are told finished only once their group has been hashed.
    std::vector<std::pair<const FileEntry*, struct stat>> waiting;
    const auto tellWaiting = [&] {
        for (const auto& [done, opened] : waiting) job.finished(*done, opened);
        waiting.clear();
    };
    for (;;) {
        const int32_t index = shared.next.fetch_add(1);
        FileEntry* entry = nullptr;
        for (;;) {
            // Files after a failure would not be reported: the first failure ends the job.
            if (index > shared.failed.load() || IsStopRequested() || shared.abandon) return;
            if (!shared.listing.load()) {
                entry = list.InsertedAt(index);
                break;
            }
            entry = list.FoundAt(index);
            if (entry != nullptr) break;
            std::unique_lock guard(shared.listedLock);
            shared.listed.wait_for(guard, std::chrono::milliseconds(1),
                                   [&] { return !shared.listing.load(); });
        }
        if (entry == nullptr) {
            if (!waiting.empty()) {
                group->Hash();
                tellWaiting();
            }
            return;
        }
        ++filesAttempted;
        if (uint64_t size = 0; job.knownDigests) {
            LocalTime time;
            if (job.knownDigests(entry, &size, &time)) {
                entry->time = time;
                FileLane::Resize(entry, list, size);
                continue;
            }
        }
        const int openError = lane.OpenEntry(entry, list, false);
        if (openError != 0) {
            ++filesFinished;
            if (job.keepGoing) {
                skip(index, entry, openError, false);
            } else {
                shared.Fail(index, openError, PathAndText(entry->path, kBatchOpenErrorText));
            }
            continue;
        }
        ++shared.filesInFlight;
        bool gathering = group != nullptr && lane.SizeIsKnown() && group->Begin(entry->size);
        if (!waiting.empty() && group->Waiting() == 0) tellWaiting();
        const FileLane::FileRead read =
            lane.ReadToEnd(entry, list, [&](const uint8_t* data, size_t length) {
                if (index > shared.failed.load(std::memory_order_relaxed)) return false;
                if (gathering && !group->Append(data, length)) {
                    // It grew past what a group takes: hashed alone after all.
                    const std::span<const uint8_t> gathered = group->Gathered();
                    algorithms.Update(gathered.data(), gathered.size());
                    group->Drop();
                    gathering = false;
                }
                if (!gathering) algorithms.Update(data, length);
                bytesHashed += length;
                return true;
            });
        --shared.filesInFlight;
        if (!read.stopped) ++filesFinished;
        if (gathering && (read.stopped || read.dropped || read.error != 0)) group->Drop();
        if (read.stopped) {
            shared.stopped = true;
            algorithms.Reset();
            return;
        }
        if (read.dropped) {
            algorithms.Reset();
            continue;
        }
        if (read.error != 0) {
            algorithms.Reset();
            if (job.keepGoing) {
                skip(index, entry, read.error, true);
                continue;
            }
            shared.Fail(index, read.error,
                        PathAndText(entry->path, read.error == kErrorChangedWhileRead
                                                     ? kBatchChangedErrorText
                                                     : kBatchReadErrorText));
            continue;
        }
        if (gathering) {
            group->End(entry->digests);
            if (job.finished) waiting.emplace_back(entry, lane.OpenedStat());
        } else {
            algorithms.TakeDigests(entry->digests);
            if (job.finished && lane.SizeIsKnown()) job.finished(*entry, lane.OpenedStat());
        }
    }
}

void HashWorker::BatchRun(AlgorithmMask mask, ListFormat formats, BatchEntryList& list,
                          EnumWorker* enumWorker, WorkerThread* sortWorker) {
    lastError = 0;
    errorText.clear();
    skippedFiles.clear();

    // With several lanes the walk runs on the first while the others hash what it has found
    // so far; on one thread it comes first, as it always did.
    BatchShared shared;
    shared.threads = Threads();
    const bool overlap = enumWorker != nullptr && shared.threads > 1;
    if (enumWorker != nullptr && !overlap) {
        enumWorker->Enumerate(this);
        shared.abandon = IsStopRequested() || enumWorker->lastError != 0 || list.Count() == 0;
    }

    bool sortStarted = false;
    auto startSort = [&] {
        if (sortWorker != nullptr) {
            sortStarted = sortWorker->Start(ThreadPriority::BelowNormal, kSortStackSize) == 0;
        }
    };
    auto stopSort = [&] {
        if (sortStarted) {
            sortWorker->RequestStop();
            sortWorker->Join();
        }
    };

    if (overlap) {
        shared.listing = true;
        shared.parallel = true;
        RunLanes(shared.threads, [&](int index) {
            if (index == 0) {
                enumWorker->Enumerate(this);
                if (IsStopRequested() || enumWorker->lastError != 0 || list.Count() == 0) {
                    shared.abandon = true;
                } else {
                    // The sort puts the complete list in path order while the hashing goes on.
                    startSort();
                }
                shared.EndListing();
            }
            BatchLane(shared, list);
        });
    } else if (!shared.abandon && list.Count() > 0) {
        startSort();
        const int lanes = std::min(shared.threads, list.Count());
        shared.parallel = lanes > 1;
        RunLanes(lanes, [&](int) { BatchLane(shared, list); });
    }

    if (enumWorker != nullptr) {
        // Cancelled while listing: nothing is written and nothing is reported.
        if (IsStopRequested()) {
            stopSort();
            return;
        }
        // A list that refused entries would give hash lists that silently leave files out.
        if (enumWorker->lastError != 0) {
            stopSort();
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
    if (shared.stopped || IsStopRequested()) {
        // Cancelled: nothing is written and nothing is reported; the canceller joins us.
        stopSort();
        return;
    }
    if (shared.failed.load() != INT32_MAX) {
        lastError = shared.failure;
        errorText = std::move(shared.failureText);
        stopSort();
        Post(WM_APP_HASH_DONE, 0, 0);
        return;
    }
    std::sort(shared.skipped.begin(), shared.skipped.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [index, file] : shared.skipped) skippedFiles.push_back(std::move(file));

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
    WriteHashLists(error, outputPath, mask, formats, list, job.written,
                   [this] { return IsStopRequested(); });
    // Cancelled while writing: the old lists stay, and the canceller joins us, as above.
    if (error.lastError == ECANCELED) return;
    if (error.lastError != 0) {
        lastError = error.lastError;
        errorText = error.errorText;
    }
    Post(WM_APP_HASH_DONE, 0, 0);
}

}  // namespace velquist
