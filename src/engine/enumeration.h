#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_names.h"
#include "engine/worker_thread.h"

namespace velquist {

class EntryList;
class IndexedEntryList;
class ListedFiles;
class MessageTarget;

// A folder met during enumeration whose items could not be read, with the reason (errno).
struct UnreadableFolder {
    std::string path;
    int error = 0;
    // What the relative names of the files inside it begin with: its path below the input
    // folder followed by '/', or empty for the input folder itself.
    std::string relativeFolder;
};

// What one enumeration did. Nothing here is shown by the enumeration itself: an input that adds
// no file is silent, and a front end decides what to warn about.
struct EnumerationReport {
    // 0, or the errno value of the entry that the list refused (ENOSPC when the list is full);
    // the enumeration stopped there, and the entries added before it stay in the list.
    int error = 0;
    uint64_t filesAdded = 0;
    // Files each input reached, in input order: those it added and those an earlier input had
    // added already. Inputs not reached after a stop are absent.
    std::vector<uint32_t> filesPerInput;
    // Files left out because an earlier input, or the list before this enumeration, already
    // held them under the same relative name.
    uint64_t filesRepeated = 0;
    // Files left out because the job writes them (its hash lists of an earlier run).
    uint64_t ownOutputsLeftOut = 0;
    // Folders that were skipped because they could not be listed, in the order met.
    std::vector<UnreadableFolder> unreadableFolders;
    // FIFOs, sockets and devices met (named directly or inside a folder), in the order met:
    // never hashed, since reading them could block or never end.
    std::vector<std::string> specialFiles;
};

// Adds one entry to list for every file that the input names:
// - a folder (or a link to one): the files directly in it, or with recurse every file below it,
//   depth first, a subfolder's files inserted where the subfolder was met. Relative names are
//   the paths below the folder. Links to folders inside it are not descended, so a link loop
//   cannot trap the walk. A trailing '/' does not change the entries;
// - a file (or a link to one): that file, its relative name being its file name;
// - a wildcard pattern in the last component: every match that is a file, in byte order of the
//   names, each named by its file name.
// FIFOs, sockets, devices (noted in the report) and links that resolve to nothing are skipped.
// Sizes and times come
// from the listing; no file is opened. Ends with the list's Compact.
//
// Returns 0, or the error of an entry the list refused (also in report->error), at which point
// the input's enumeration stopped. An input that does not exist or matches nothing adds nothing
// and is not an error.
//
// With a controller, the walk ends early (ECANCELED) once that worker is asked to stop, so that
// a cancel does not wait for a whole tree to be listed. A nameOffset other than
// InputNaming::kOwnNames is where the relative names begin in every entry's path.
//
// With a sizeSource (a hash list about to be checked, whose files are all opened next, which
// measures them) the regular files inside folders are not examined one by one: each gets the
// size sizeSource gives its relative name (0 for a name it lacks) and no time, until the open.
// With measureWhenOpened (a job whose progress nobody watches) they get size 0 until the open.
// Not with a ListedFiles filter that tracks repeats, which needs every file's identity.
int EnumerateInput(EntryList& list, std::string_view path, bool recurse, EnumerationReport* report,
                   const WorkerThread* controller = nullptr, ListedFiles* listed = nullptr,
                   size_t nameOffset = InputNaming::kOwnNames,
                   const IndexedEntryList* sizeSource = nullptr, bool measureWhenOpened = false);

// Enumerates every input in order into list, stopping at the first error, then posts
// WM_APP_ENUM_DONE (wParam 0, lParam 0) to target when one is given, error or not. Returns 0 or
// the error. The report is reset first. Inputs from several folders are named as NameInputs
// decides.
//
// A file that several inputs reach under the same relative name is added once, and the files
// at excludedFiles (the job's own output, compared by identity, not by spelling) not at all.
// With fullPathNames every entry's relative name is its whole path as the input gave it. A
// sizeSource and measureWhenOpened are passed on to EnumerateInput. The files of alreadyListed
// (the list being added to, when files are registered again) count as added before.
int Enumerate(EntryList& list, const std::vector<std::string>& inputs, bool recurse,
              MessageTarget* target, EnumerationReport* report,
              const WorkerThread* controller = nullptr,
              const std::vector<std::string>& excludedFiles = {}, bool fullPathNames = false,
              const IndexedEntryList* sizeSource = nullptr, bool measureWhenOpened = false,
              const IndexedEntryList* alreadyListed = nullptr);

// Adds one entry for every file that the hash list reference names, once per name, without
// looking at the file system: each is opened by its name when it is hashed, as the tools that
// check such lists open them, so links are followed, "d//f" and "../d/f" reach their files and
// nothing the list does not name is read. Relative names are looked up in folder (which ends
// with '/'), absolute ones where they say; the entries' relative names are the listed names.
// Ends early (ECANCELED) when controller is asked to stop; returns 0 or the error of an entry
// the list refused.
int EnumerateListedNames(EntryList& list, const IndexedEntryList& reference,
                         const std::string& folder, EnumerationReport* report,
                         const WorkerThread* controller = nullptr);

// The worker that enumerates a list-mode job's inputs on a thread of its own; the hashing thread
// of a batch job calls Enumerate() of the same object directly instead.
class EnumWorker final : public WorkerThread {
public:
    EnumWorker() = default;
    ~EnumWorker() override;

    // What the next run enumerates, and where it reports. Only while no run is going on; the
    // inputs are copied, so the caller may empty its own list at once.
    void SetJob(EntryList* list, std::vector<std::string> inputs, bool recurse,
                MessageTarget* target);
    // Files the next run must not add (see velquist::Enumerate); SetJob forgets them.
    void ExcludeFiles(std::vector<std::string> paths) { excludedFiles = std::move(paths); }
    // The next run names every entry by its whole path, as a list of absolute names does;
    // SetJob forgets it.
    void NameByFullPath() { fullPathNames = true; }
    // The next run leaves files to be measured when they are opened, sized meanwhile as the
    // hash list about to be checked says (see velquist::EnumerateInput); SetJob forgets it.
    void TakeSizesFrom(const IndexedEntryList* list) { sizeSource = list; }
    // The next run leaves files to be measured when they are opened, sized 0 meanwhile: for a
    // job whose progress nobody watches, a stat per file saved; SetJob forgets it.
    void MeasureWhenOpened() { measureWhenOpened = true; }
    // The next run adds the files the hash list names instead of walking the inputs (see
    // velquist::EnumerateListedNames); SetJob forgets it.
    void TakeNamesFrom(const IndexedEntryList* reference, std::string folder) {
        namesSource = reference;
        namesFolder = std::move(folder);
    }
    // The next run adds no file that list holds already (same identity and relative name), so
    // registering a folder again adds only what is new; SetJob forgets it.
    void SkipFilesIn(const IndexedEntryList* list) { alreadyListed = list; }

    // The enumeration body. Sets lastError and errorText when the list refused an entry. It
    // ends early when this worker, or the given controller (the hashing thread that runs a batch
    // job's enumeration itself), is asked to stop; that is no error.
    void Enumerate(const WorkerThread* controller = nullptr);

    // The outcome of the last run; read it after the run has been joined (or, in a batch job, on
    // the thread that called Enumerate).
    const EnumerationReport& Report() const { return report; }

protected:
    void Run() override { Enumerate(this); }

private:
    EntryList* list = nullptr;
    std::vector<std::string> inputs;
    bool recurse = false;
    MessageTarget* target = nullptr;
    std::vector<std::string> excludedFiles;
    bool fullPathNames = false;
    const IndexedEntryList* sizeSource = nullptr;
    bool measureWhenOpened = false;
    const IndexedEntryList* namesSource = nullptr;
    std::string namesFolder;
    const IndexedEntryList* alreadyListed = nullptr;
    EnumerationReport report;
};

}  // namespace velquist
