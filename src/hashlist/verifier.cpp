#include "hashlist/verifier.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "algo/algorithm_set.h"
#include "engine/indexed_entry_list.h"
#include "engine/path_compare.h"
#include "hashlist/sums_reader.h"

namespace velquist {
namespace {

// listFlags bits of a hash list read from a file.
constexpr int32_t kListHasSizes = 1;
constexpr int32_t kListHasTimes = 2;

// Holes left by removed records are closed once they outnumber the live records (and are more
// than a few), so a compaction's cost is spread over the removals that made it necessary.
constexpr int32_t kMinHolesToCompact = 64;

size_t LowBit(size_t i) {
    return i & (~i + 1);
}

bool HasDigest(const FileEntry* entry, AlgorithmId id) {
    return entry->digests != nullptr && entry->digestLayout != nullptr &&
           entry->digestLayout->OffsetOf(id) >= 0 &&
           (entry->rowAlgorithms == 0 || (entry->rowAlgorithms & id) != 0);
}

// A file another tool's list names, opened by that name and not there: the listed file is
// missing, which its verdict must say rather than that it could not be read.
bool Vanished(const FileEntry* entry) {
    const uint32_t error = entry->lastError;
    return entry->status == EntryFailed && (error == ENOENT || error == ENOTDIR);
}

// The entry of other that stands for the same file as entry of own. An exact name always wins,
// since on Linux names that differ only in letter case are different files. Letter case is
// ignored only where that cannot pair one row with two files or leave a file's own row to
// another: neither side holds the name exactly, and each holds just one name that folds to it.
// So a list made on Windows in other letter case still verifies. The caller holds both locks.
FileEntry* PartnerOf(const FileEntry* entry, const IndexedEntryList& own,
                     const IndexedEntryList& other) {
    const char* name = entry->RelativeName();
    if (FileEntry* exact = other.FindExactName(name)) return exact;
    FileEntry* folded = nullptr;
    if (other.CountFoldedNames(name, &folded) != 1) return nullptr;
    return own.CountFoldedNames(name) == 1 ? folded : nullptr;
}

}  // namespace

struct Verifier::Record {
    const char* message;
    FileEntry* shown;
    Owner owner;
    Verdict verdict;
    int32_t slot;
    const char* reason;
};

Verifier::Verifier(IndexedEntryList& workList, IndexedEntryList& referenceList)
    : workList(workList), referenceList(referenceList) {}

Verifier::~Verifier() = default;

int Verifier::CompareDigests(const FileEntry* workEntry, const FileEntry* referenceEntry,
                             AlgorithmId id) {
    const int32_t size = DigestStorageSize(id, false);
    const bool inWork = size > 0 && workEntry != nullptr && HasDigest(workEntry, id);
    const bool inReference = size > 0 && referenceEntry != nullptr && HasDigest(referenceEntry, id);
    if (!inWork || !inReference) return inWork == inReference ? 0 : (inWork ? 1 : -1);
    // Digests of different lengths (BLAKE2b-256 against BLAKE2b-512) are different digests.
    if (workEntry->digestLayout->DigestBytes(id) != referenceEntry->digestLayout->DigestBytes(id)) {
        return 1;
    }
    return std::memcmp(workEntry->digests + workEntry->digestLayout->OffsetOf(id),
                       referenceEntry->digests + referenceEntry->digestLayout->OffsetOf(id),
                       static_cast<size_t>(workEntry->digestLayout->DigestBytes(id)));
}

void Verifier::VerifyEntry(FileEntry* entry, bool always) {
    if (entry == nullptr) return;
    std::lock_guard guard(workList.lock);
    if (!always && entry->status != EntryDone) return;
    // A second verification replaces the first instead of adding to it.
    RetractVerdict(entry);
    entry->compareStatus = VerdictNone;
    // The digests are only worth comparing when the file was read to its end.
    const bool failed = entry->status != EntryDone || entry->lastError != 0;
    Judge(entry, failed);
}

void Verifier::Judge(FileEntry* entry, bool failed) {
    std::lock_guard referenceGuard(referenceList.lock);
    FileEntry* reference = PartnerOf(entry, workList, referenceList);
    if (reference != nullptr) {
        // The file exists after all, whatever becomes of it below.
        RemoveRecordOf(reference);
        if (reference->compareStatus == VerdictMissing) reference->compareStatus = VerdictNone;
    }

    const auto notListed = [&](const char* message) {
        AddRecord(entry, entry, VerdictNotListed, message);
        entry->compareStatus = VerdictNotListed;
    };
    const auto judged = [&](Verdict verdict, const char* message,
                            const char* reason = nullptr) {
        AddRecord(entry, reference, verdict, message, reason);
        entry->compareStatus = verdict;
        reference->compareStatus = verdict;
    };

    // Another tool's checksum file names only the files it cares about (a download folder's
    // SHA256SUMS): the others are none of the check's business, as for sha256sum -c.
    const bool namesSome = (referenceList.listFlags & kListNamesSomeFiles) != 0;
    if (reference == nullptr && namesSome) return;
    // Its files are opened by their listed names; one that is not there is missing, as
    // FindMissing says.
    if (failed && namesSome && Vanished(entry)) return;
    if (failed) return notListed(kNoDigestMessage);
    if (reference == nullptr) return notListed(kNotListedMessage);

    // Rows that contradict each other prove nothing, not even a difference: the one that
    // happens to agree with the file may be the stale one.
    if (referenceList.CountExactNames(reference->RelativeName()) > 1) {
        return judged(VerdictUncertain, kConflictingRowsMessage);
    }
    if ((reference->rowAlgorithms & kRowCandidates) != 0) return JudgeCandidates(entry, reference);
    const int32_t flags = referenceList.listFlags;
    if ((flags & kListHasSizes) != 0 && entry->size != reference->size) {
        return judged(VerdictDiffers, kSizeDiffersMessage);
    }

    bool compared = false;
    bool notComputed = false;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        const bool inWork = HasDigest(entry, algorithm.id);
        const bool inReference = HasDigest(reference, algorithm.id);
        if (inWork && inReference) {
            compared = true;
            if (CompareDigests(entry, reference, algorithm.id) != 0) {
                const bool untouched = (flags & kListHasSizes) != 0 &&
                                       (flags & kListHasTimes) != 0 &&
                                       entry->time == reference->time;
                return judged(VerdictDiffers, kDigestDiffersMessage,
                              untouched ? kUntouchedDiffersReason : nullptr);
            }
        } else if (inReference) {
            notComputed = true;
        }
    }
    notComputed = notComputed || (reference->rowAlgorithms & kRowNotComputed) != 0;
    // Nothing compared proves nothing, even when the hash list offers no digest at all.
    if (notComputed || !compared) return judged(VerdictUncertain, kNotComputedMessage);
    if ((flags & kListHasTimes) != 0 && entry->time != reference->time) {
        return judged(VerdictUncertain, kTimeDiffersMessage);
    }
    ++matchCount;
    entry->compareStatus = VerdictMatch;
}

void Verifier::JudgeCandidates(FileEntry* entry, FileEntry* reference) {
    const auto matches = [&](AlgorithmMask id) {
        return HasDigest(entry, static_cast<AlgorithmId>(id)) &&
               CompareDigests(entry, reference, static_cast<AlgorithmId>(id)) == 0;
    };
    const auto judged = [&](Verdict verdict, const char* message, const char* reason) {
        AddRecord(entry, reference, verdict, message, reason);
        entry->compareStatus = verdict;
        reference->compareStatus = verdict;
    };
    // Tagged lines of the same file give other algorithms for sure.
    const AlgorithmMask row = reference->rowAlgorithms;
    const AlgorithmMask candidates = referenceList.candidateAlgorithms;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((row & ~candidates & algorithm.id) != 0 && !matches(algorithm.id)) {
            return judged(VerdictDiffers, kDigestDiffersMessage, nullptr);
        }
    }
    // The candidates of one digest length are one column of the row (an untagged list has
    // one); the length is the list's, which chooses BLAKE2b's. In each, the first file that
    // matches under a candidate decides the column for every file; found gets those this file
    // would decide.
    const auto BytesOf = [&](AlgorithmMask id) {
        return referenceList.layout.DigestBytes(static_cast<AlgorithmId>(id));
    };
    enum class Outcome { Match, Differs, Unsure };
    const auto judge = [&](AlgorithmMask decided, AlgorithmMask* found) {
        Outcome outcome = Outcome::Match;
        AlgorithmMask seen = 0;
        for (const AlgorithmDescriptor& size : kAlgorithms) {
            if ((candidates & row & size.id & ~seen) == 0) continue;
            const int32_t bytes = BytesOf(size.id);
            AlgorithmMask column = 0;
            for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
                if (BytesOf(algorithm.id) == bytes) column |= algorithm.id;
            }
            column &= candidates & row;
            seen |= column;
            if ((decided & column) != 0) {
                if (!matches(decided & column)) return Outcome::Differs;
                continue;
            }
            AlgorithmMask first = 0;
            for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
                if ((column & algorithm.id) != 0 && matches(algorithm.id)) {
                    first = algorithm.id;
                    break;
                }
            }
            if (first != 0) {
                *found |= first;
            } else if ((referenceList.uncomputedCandidateSizes >> (bytes - 1) & 1) != 0) {
                outcome = Outcome::Unsure;
            } else {
                return Outcome::Differs;
            }
        }
        return outcome;
    };
    AlgorithmMask decided = referenceList.decidedAlgorithm.load();
    AlgorithmMask found = 0;
    Outcome outcome = judge(decided, &found);
    if (outcome == Outcome::Match && found != 0) {
        // Another file may decide a column at the same time; whichever came first holds.
        const auto undecidedOf = [&](AlgorithmMask now) {
            AlgorithmMask added = 0;
            for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
                if ((found & algorithm.id) == 0) continue;
                bool taken = false;
                for (const AlgorithmDescriptor& other : kAlgorithms) {
                    taken = taken ||
                            ((now & other.id) != 0 && BytesOf(other.id) == BytesOf(algorithm.id));
                }
                if (!taken) added |= algorithm.id;
            }
            return now | added;
        };
        while (!referenceList.decidedAlgorithm.compare_exchange_weak(decided,
                                                                     undecidedOf(decided))) {
        }
        decided = referenceList.decidedAlgorithm.load();
        found = 0;
        outcome = judge(decided, &found);
    }
    if (outcome == Outcome::Match) {
        if ((row & kRowNotComputed) != 0) {
            return judged(VerdictUncertain, kNotComputedMessage, nullptr);
        }
        ++matchCount;
        entry->compareStatus = VerdictMatch;
        return;
    }
    if (outcome == Outcome::Unsure) {
        return judged(VerdictUncertain, kMaybeUncomputedMessage,
                      referenceList.uncomputedCandidates.c_str());
    }
    judged(VerdictDiffers, kDigestDiffersMessage, nullptr);
}

void Verifier::RejudgeCandidates() {
    std::lock_guard guard(workList.lock);
    if (referenceList.decidedAlgorithm.load() == 0) return;
    for (int32_t i = 0;; ++i) {
        FileEntry* entry = workList.EntryAt(i);
        if (entry == nullptr) break;
        const auto found = recordIndex.find(entry);
        if (found != recordIndex.end() && found->second->message == kMaybeUncomputedMessage) {
            VerifyEntry(entry, false);
        }
    }
}

void Verifier::RecheckAll() {
    std::lock_guard guard(workList.lock);
    ForgetAll();
    for (int32_t i = 0;; ++i) {
        FileEntry* entry = workList.EntryAt(i);
        if (entry == nullptr) break;
        VerifyEntry(entry, false);
    }
}

void Verifier::FindMissing() {
    // Called when a run has ended: the files hashed before the list's algorithm was decided
    // get the verdict the decision gives them.
    RejudgeCandidates();
    // One reference entry per turn of the locks, so that the hashing thread is not held up for
    // the whole of a long list.
    for (int32_t i = 0;; ++i) {
        std::lock_guard guard(workList.lock);
        std::lock_guard referenceGuard(referenceList.lock);
        FileEntry* reference = referenceList.EntryAt(i);
        if (reference == nullptr) break;
        const FileEntry* partner = PartnerOf(reference, referenceList, workList);
        const bool namesSome = (referenceList.listFlags & kListNamesSomeFiles) != 0;
        if (partner != nullptr && !(namesSome && Vanished(partner))) {
            RemoveRecordOf(reference);
            if (reference->compareStatus == VerdictMissing) {
                reference->compareStatus = VerdictNone;
            }
            continue;
        }
        // A file named on several rows is missing once: the first row stands for the others.
        if (referenceList.FindExactName(reference->RelativeName()) != reference) continue;
        // An entry found missing before keeps its record where it is.
        if (recordIndex.find(reference) == recordIndex.end()) {
            // Whether a file inside an unreadable folder exists cannot be known; saying it is
            // missing would send the user looking for a deleted file.
            if (const char* reason = UnreadableReason(reference->RelativeName())) {
                AddRecord(reference, reference, VerdictMissing, kNoDigestMessage, reason);
            } else {
                AddRecord(reference, reference, VerdictMissing, kMissingMessage);
            }
        }
        reference->compareStatus = VerdictMissing;
    }
}

void Verifier::SetUnreadableFolders(std::vector<UnreadableListedFolder> folders) {
    std::lock_guard guard(workList.lock);
    unreadableFolders = std::move(folders);
}

const char* Verifier::UnreadableReason(const char* relativeName) const {
    const std::string_view name(relativeName);
    for (const UnreadableListedFolder& folder : unreadableFolders) {
        // As names pair: a list made on Windows may spell the folder in other letter case.
        if (name.size() >= folder.prefix.size() &&
            CompareNoCase(name.substr(0, folder.prefix.size()), folder.prefix) == 0) {
            return folder.reason.c_str();
        }
    }
    return nullptr;
}

void Verifier::RetractVerdict(FileEntry* entry) {
    if (entry == nullptr) return;
    std::lock_guard guard(workList.lock);
    if (entry->compareStatus == VerdictMatch) --matchCount;
    RemoveRecordOf(entry);
}

void Verifier::ResetVerifier() {
    ForgetAll();
}

void Verifier::StartVerifier() {
    std::lock_guard guard(workList.lock);
    ForgetAll();
}

void Verifier::ReleaseVerifier() {
    std::lock_guard guard(workList.lock);
    ForgetAll();
    std::vector<std::unique_ptr<Record>>().swap(slots);
    std::vector<int32_t>().swap(liveTree);
    std::unordered_map<Owner, Record*>().swap(recordIndex);
    std::vector<UnreadableListedFolder>().swap(unreadableFolders);
}

bool Verifier::RecordAt(int32_t position, VerifyRecord* record) const {
    std::lock_guard guard(workList.lock);
    if (position < 0 || position >= RecordCount()) return false;
    const Record& found = *slots[static_cast<size_t>(SlotAtPosition(position))];
    record->message = found.message;
    record->entry = found.shown;
    record->position = position;
    record->verdict = found.verdict;
    record->reason = found.reason;
    return true;
}

std::atomic<int32_t>& Verifier::CountOf(Verdict verdict) {
    switch (verdict) {
        case VerdictMissing:
            return missingCount;
        case VerdictDiffers:
            return differCount;
        case VerdictUncertain:
            return uncertainCount;
        default:
            return notListedCount;
    }
}

void Verifier::AddRecord(Owner owner, FileEntry* shown, Verdict verdict, const char* message,
                         const char* reason) {
    RemoveRecordOf(owner);
    auto record = std::make_unique<Record>(Record{message, shown, owner, verdict, -1, reason});
    recordIndex[owner] = record.get();
    AppendSlot(std::move(record));
    ++CountOf(verdict);
    ++added;
}

void Verifier::RemoveRecordOf(Owner owner) {
    const auto found = recordIndex.find(owner);
    if (found == recordIndex.end()) return;
    Record* record = found->second;
    recordIndex.erase(found);
    --CountOf(record->verdict);
    FreeSlot(record->slot);
    changed = true;
}

void Verifier::ForgetAll() {
    std::lock_guard guard(workList.lock);
    slots.clear();
    liveTree.clear();
    recordIndex.clear();
    holes = 0;
    recordCount = 0;
    matchCount = 0;
    uncertainCount = 0;
    differCount = 0;
    missingCount = 0;
    notListedCount = 0;
    changed = true;
    // A verdict left on an entry would be taken back later from a count that no longer
    // holds it.
    for (int32_t i = 0;; ++i) {
        FileEntry* entry = workList.EntryAt(i);
        if (entry == nullptr) break;
        entry->compareStatus = VerdictNone;
    }
    std::lock_guard referenceGuard(referenceList.lock);
    for (int32_t i = 0;; ++i) {
        FileEntry* entry = referenceList.EntryAt(i);
        if (entry == nullptr) break;
        entry->compareStatus = VerdictNone;
    }
}

void Verifier::AppendSlot(std::unique_ptr<Record> record) {
    record->slot = static_cast<int32_t>(slots.size());
    slots.push_back(std::move(record));
    if (liveTree.empty()) liveTree.push_back(0);
    // Node i of the tree counts the live slots in (i - LowBit(i), i]: the new record itself
    // plus the nodes that already cover the rest of that range.
    const size_t i = slots.size();
    int32_t live = 1;
    for (size_t j = i - 1, stop = i - LowBit(i); j > stop; j -= LowBit(j)) live += liveTree[j];
    liveTree.push_back(live);
    ++recordCount;
}

void Verifier::FreeSlot(int32_t slot) {
    slots[static_cast<size_t>(slot)].reset();
    for (size_t i = static_cast<size_t>(slot) + 1; i < liveTree.size(); i += LowBit(i)) {
        --liveTree[i];
    }
    --recordCount;
    ++holes;
    if (holes >= kMinHolesToCompact && holes > RecordCount()) CompactSlots();
}

int32_t Verifier::SlotAtPosition(int32_t position) const {
    // Descends the tree to the first slot before which position live records lie.
    const size_t n = slots.size();
    size_t step = 1;
    while (step * 2 <= n) step *= 2;
    size_t slot = 0;
    int32_t remaining = position + 1;
    for (; step > 0; step /= 2) {
        if (slot + step <= n && liveTree[slot + step] < remaining) {
            slot += step;
            remaining -= liveTree[slot];
        }
    }
    return static_cast<int32_t>(slot);
}

void Verifier::CompactSlots() {
    size_t kept = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] == nullptr) continue;
        slots[i]->slot = static_cast<int32_t>(kept);
        if (i != kept) slots[kept] = std::move(slots[i]);
        ++kept;
    }
    slots.resize(kept);
    liveTree.assign(kept + 1, 0);
    for (size_t i = 1; i <= kept; ++i) {
        liveTree[i] += 1;
        if (const size_t parent = i + LowBit(i); parent <= kept) liveTree[parent] += liveTree[i];
    }
    holes = 0;
}

}  // namespace velquist
