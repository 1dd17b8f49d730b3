#include "engine/enumeration.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/app_messages.h"
#include "engine/entry_list.h"
#include "engine/indexed_entry_list.h"
#include "engine/file_entry.h"
#include "engine/listed_files.h"
#include "engine/input_names.h"
#include "platform/path_helpers.h"
#include "platform/folder_listing.h"
#include "platform/message_target.h"

namespace velquist {

namespace {

// Shown to the user above the error number when the list takes no more entries.
constexpr const char* kListRefusedText = "ファイル一覧に追加できません";

// Past this depth a folder's remaining items are read into memory and its descriptor closed
// before the walk descends, so that no tree is too deep for the process's descriptor limit.
constexpr size_t kMaxOpenFolders = 32;

// One folder of the walk, read from its open listing or, once drained, from memory.
class Level {
public:
    Level(bool filesByType, const std::vector<uint64_t>& watchedInodes) {
        listing.DescribeFilesByType(filesByType, watchedInodes);
    }

    int Open(const std::string& folder) {
        items.clear();
        nextItem = 0;
        drained = false;
        error = 0;
        noted = false;
        folderLength = folder.size();
        return listing.Open(folder.c_str());
    }

    bool Next(FolderItem* item) {
        if (!drained) {
            if (listing.Next(item)) return true;
            error = listing.Error();
            listing.Close();
            return false;
        }
        if (nextItem == items.size()) return false;
        std::swap(*item, items[nextItem++]);
        return true;
    }

    void Drain() {
        if (drained) return;
        FolderItem item;
        while (listing.Next(&item)) items.push_back(std::move(item));
        error = listing.Error();
        listing.Close();
        drained = true;
    }

    // A read error that ended the listing early; what was listed before it has been walked.
    int Error() const { return error; }
    // Whether the folder was already reported as unreadable because of an item in it.
    bool Noted() const { return noted; }
    void SetNoted() { noted = true; }
    // Length of the walk's path text for this folder, its trailing '/' included.
    size_t FolderLength() const { return folderLength; }

private:
    FolderListing listing;
    std::vector<FolderItem> items;
    size_t nextItem = 0;
    bool drained = false;
    int error = 0;
    bool noted = false;
    size_t folderLength = 0;
};

class InputWalk {
public:
    InputWalk(EntryList& list, bool recurse, EnumerationReport& report,
              const WorkerThread* controller, ListedFiles* listed,
              const IndexedEntryList* sizeSource, bool measureWhenOpened)
        : list(list),
          recurse(recurse),
          report(report),
          controller(controller),
          listed(listed),
          sizeSource(sizeSource),
          // Telling repeats apart needs every file's device and inode; the excluded files are
          // few, and only a file listed under one of their inode numbers needs a closer look.
          filesByType((sizeSource != nullptr || measureWhenOpened) &&
                      (listed == nullptr || !listed->TracksRepeats())),
          watchedInodes(listed != nullptr ? listed->ExcludedInodes() : std::vector<uint64_t>{}) {}

    // Opens the input folder, given with its trailing '/'. Fails as FolderListing::Open does.
    int OpenFolder(const std::string& path) {
        levels.push_back(std::make_unique<Level>(filesByType, watchedInodes));
        return levels[0]->Open(path);
    }

    // Walks the folder opened by OpenFolder. path is that folder's text; it serves as the one
    // working buffer of the walk, subfolder names appended and cut off again. The relative names
    // begin after path unless nameOffset says where.
    int WalkFolder(std::string& path, size_t nameOffset) {
        if (nameOffset == InputNaming::kOwnNames) nameOffset = path.size();
        size_t depth = 1;
        FolderItem item;
        while (depth > 0) {
            if (controller != nullptr && controller->IsStopRequested()) return ECANCELED;
            Level& level = *levels[depth - 1];
            path.resize(level.FolderLength());
            if (!level.Next(&item)) {
                if (level.Error() != 0) NoteUnreadable(path, level.Error(), nameOffset);
                --depth;
                continue;
            }
            if (item.kind == FileKind::File) {
                if (int error = Add(path, item, nameOffset); error != 0) return error;
            } else if (item.error != 0 && !level.Noted()) {
                // Names without a way to look at them: whatever files the folder holds are out
                // of reach, which a check must not mistake for missing files.
                level.SetNoted();
                NoteUnreadable(path, item.error, nameOffset);
            } else if (item.kind == FileKind::Special) {
                report.specialFiles.push_back(path + item.name);
            } else if (item.kind == FileKind::Folder && recurse) {
                path += item.name;
                path += '/';
                if (depth >= kMaxOpenFolders) level.Drain();
                if (levels.size() == depth) {
                    levels.push_back(std::make_unique<Level>(filesByType, watchedInodes));
                }
                if (int error = levels[depth]->Open(path); error != 0) {
                    NoteUnreadable(path, error, nameOffset);
                    continue;
                }
                ++depth;
            }
            // Links to folders and dangling links are not files.
        }
        return 0;
    }

    // A file, or every match of a pattern that is a file, in byte order of the names whatever
    // the listing's order. Anything else adds nothing. The relative names are the file names
    // unless nameOffset says where they begin.
    int AddMatches(const std::string& pattern, size_t nameOffset) {
        FolderListing matches;
        if (matches.OpenPattern(pattern.c_str()) != 0) return 0;
        std::vector<FolderItem> files;
        FolderItem item;
        const size_t folderLength = velquist::FolderLength(pattern);
        const std::string_view folder = std::string_view(pattern).substr(0, folderLength);
        while (matches.Next(&item)) {
            if (item.kind == FileKind::File) {
                files.push_back(std::move(item));
            } else if (item.kind == FileKind::Special) {
                report.specialFiles.push_back(std::string(folder) + item.name);
            }
        }
        std::sort(files.begin(), files.end(),
                  [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
        if (nameOffset == InputNaming::kOwnNames) nameOffset = folderLength;
        for (const FolderItem& file : files) {
            if (controller != nullptr && controller->IsStopRequested()) return ECANCELED;
            if (int error = Add(folder, file, nameOffset); error != 0) return error;
        }
        return 0;
    }

    // folder ends with '/'; the relative names of its files begin at nameOffset.
    void NoteUnreadable(std::string_view folder, int error, size_t nameOffset) {
        std::string relative(folder.substr(std::min(nameOffset, folder.size())));
        if (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
        report.unreadableFolders.push_back({std::string(folder), error, std::move(relative)});
    }

private:
    int Add(std::string_view folder, const FolderItem& item, size_t nameOffset) {
        if (listed != nullptr) {
            relativeName.assign(folder.substr(std::min(nameOffset, folder.size())));
            relativeName += item.name;
            switch (listed->Admit(item.device, item.inode, relativeName)) {
                case ListedFiles::Admission::Listed:
                    break;
                case ListedFiles::Admission::Excluded:
                    ++report.ownOutputsLeftOut;
                    return 0;
                case ListedFiles::Admission::Repeat:
                    ++filesRepeated;
                    return 0;
            }
        }
        const uint64_t size =
            item.examined || sizeSource == nullptr
                ? item.size
                : ListedSize(folder.substr(std::min(nameOffset, folder.size())), item.name);
        errno = 0;
        if (list.AddEntry(folder, item.name, item.time, size, static_cast<int32_t>(nameOffset)) ==
            nullptr) {
            report.error = errno != 0 ? errno : ENOSPC;
            return report.error;
        }
        ++report.filesAdded;
        return 0;
    }

    // The size the hash list gives the name, which the file should still have, so that totals
    // and progress mean what they would after a stat; the hashing open sets the true size.
    uint64_t ListedSize(std::string_view relativeFolder, const std::string& name) {
        relativeName.assign(relativeFolder);
        relativeName += name;
        std::lock_guard guard(sizeSource->lock);
        const FileEntry* row = sizeSource->FindByName(relativeName.c_str());
        return row != nullptr ? row->size.load() : 0;
    }

public:
    // Files met again that an earlier input had added.
    uint64_t FilesRepeated() const { return filesRepeated; }

private:
    EntryList& list;
    const bool recurse;
    EnumerationReport& report;
    const WorkerThread* controller;
    ListedFiles* listed;
    const IndexedEntryList* sizeSource;
    const bool filesByType;
    const std::vector<uint64_t> watchedInodes;
    std::string relativeName;  // kept from file to file
    uint64_t filesRepeated = 0;
    std::vector<std::unique_ptr<Level>> levels;
};

int AddInput(EntryList& list, std::string_view input, size_t nameOffset, bool recurse,
             EnumerationReport& report, const WorkerThread* controller, ListedFiles* listed,
             const IndexedEntryList* sizeSource, bool measureWhenOpened, uint64_t* repeated) {
    if (input.empty()) return 0;
    std::string path(input);
    // "data", "data/" and "data//" name one folder and give the same paths.
    while (path.size() > 1 && path.ends_with("//")) path.pop_back();
    std::string folder = path;
    if (!folder.ends_with('/')) folder += '/';

    InputWalk walk(list, recurse, report, controller, listed, sizeSource, measureWhenOpened);
    int error = 0;
    const int openError = walk.OpenFolder(folder);
    if (openError == 0) {
        error = walk.WalkFolder(folder, nameOffset);
    } else if (openError != ENOTDIR && openError != ENOENT) {
        // Not a file (ENOTDIR), a pattern or a missing path (ENOENT): a folder that exists but
        // cannot be read.
        walk.NoteUnreadable(folder, openError,
                            nameOffset == InputNaming::kOwnNames ? folder.size() : nameOffset);
    } else {
        error = walk.AddMatches(path, nameOffset);
    }
    *repeated = walk.FilesRepeated();
    return error;
}

}  // namespace

int EnumerateInput(EntryList& list, std::string_view path, bool recurse, EnumerationReport* report,
                   const WorkerThread* controller, ListedFiles* listed, size_t nameOffset,
                   const IndexedEntryList* sizeSource, bool measureWhenOpened) {
    const uint64_t before = report->filesAdded;
    uint64_t repeated = 0;
    const int error = AddInput(list, path, nameOffset, recurse, *report, controller, listed,
                               sizeSource, measureWhenOpened, &repeated);
    report->filesPerInput.push_back(static_cast<uint32_t>(report->filesAdded - before + repeated));
    report->filesRepeated += repeated;
    list.Compact();
    return error;
}

int Enumerate(EntryList& list, const std::vector<std::string>& inputs, bool recurse,
              MessageTarget* target, EnumerationReport* report, const WorkerThread* controller,
              const std::vector<std::string>& excludedFiles, bool fullPathNames,
              const IndexedEntryList* sizeSource, bool measureWhenOpened,
              const IndexedEntryList* alreadyListed) {
    *report = EnumerationReport{};
    // One input alone never meets a file twice: folder links are not descended, and hard
    // links have names of their own.
    const bool seeded = alreadyListed != nullptr && alreadyListed->Count() > 0;
    ListedFiles listed;
    listed.Reset(excludedFiles, inputs.size() > 1 || seeded);
    if (seeded) {
        // The files registered before count as met, by the same identity as the new ones.
        std::lock_guard guard(alreadyListed->lock);
        for (int32_t i = 0; i < alreadyListed->Count(); ++i) {
            const FileEntry* entry = alreadyListed->EntryAt(i);
            struct stat info {};
            if (entry != nullptr && stat(entry->path.c_str(), &info) == 0) {
                listed.Admit(info.st_dev, info.st_ino, entry->RelativeName());
            }
        }
    }
    ListedFiles* filter = listed.Active() ? &listed : nullptr;
    int error = 0;
    std::vector<InputNaming> naming;
    if (fullPathNames) {
        for (const std::string& input : inputs) naming.push_back({input, 0});
    } else {
        naming = NameInputs(inputs);
    }
    for (const InputNaming& input : naming) {
        error = EnumerateInput(list, input.path, recurse, report, controller, filter,
                               input.nameOffset, sizeSource, measureWhenOpened);
        if (error != 0) break;
    }
    if (target != nullptr) target->Post(WM_APP_ENUM_DONE, 0, 0);
    return error;
}

int EnumerateListedNames(EntryList& list, const IndexedEntryList& reference,
                         const std::string& folder, EnumerationReport* report,
                         const WorkerThread* controller) {
    // The names are copied out first: the reference list's lock may be taken while the work
    // list's is held, never the other way round, and adding an entry takes the work list's.
    std::vector<std::string> names;
    {
        std::lock_guard guard(reference.lock);
        names.reserve(static_cast<size_t>(reference.Count()));
        for (int32_t i = 0; i < reference.Count(); ++i) {
            const FileEntry* entry = reference.EntryAt(i);
            // A name on several rows is one file.
            if (entry != nullptr && reference.FindExactName(entry->RelativeName()) == entry) {
                names.emplace_back(entry->RelativeName());
            }
        }
    }
    std::string path;
    int error = 0;
    for (const std::string& name : names) {
        if (controller != nullptr && controller->IsStopRequested()) {
            error = ECANCELED;
            break;
        }
        const bool absolute = name[0] == '/';
        path = absolute ? name : folder + name;
        const size_t fileStart = FolderLength(path);
        errno = 0;
        if (list.AddEntry(std::string_view(path).substr(0, fileStart),
                          std::string_view(path).substr(fileStart), LocalTime{}, 0,
                          absolute ? 0 : static_cast<int32_t>(folder.size())) == nullptr) {
            report->error = errno != 0 ? errno : ENOSPC;
            error = report->error;
            break;
        }
        ++report->filesAdded;
    }
    report->filesPerInput.push_back(static_cast<uint32_t>(report->filesAdded));
    list.Compact();
    return error;
}

EnumWorker::~EnumWorker() {
    Join();
}

void EnumWorker::SetJob(EntryList* list, std::vector<std::string> inputs, bool recurse,
                        MessageTarget* target) {
    this->list = list;
    this->inputs = std::move(inputs);
    this->recurse = recurse;
    this->target = target;
    excludedFiles.clear();
    fullPathNames = false;
    sizeSource = nullptr;
    measureWhenOpened = false;
    namesSource = nullptr;
    namesFolder.clear();
    alreadyListed = nullptr;
}

void EnumWorker::Enumerate(const WorkerThread* controller) {
    lastError = 0;
    errorText.clear();
    report = EnumerationReport{};
    if (list == nullptr) {
        if (target != nullptr) target->Post(WM_APP_ENUM_DONE, 0, 0);
        return;
    }
    int error = 0;
    if (namesSource != nullptr) {
        error = EnumerateListedNames(*list, *namesSource, namesFolder, &report, controller);
        if (target != nullptr) target->Post(WM_APP_ENUM_DONE, 0, 0);
    } else {
        error = velquist::Enumerate(*list, inputs, recurse, target, &report, controller,
                                    excludedFiles, fullPathNames, sizeSource, measureWhenOpened,
                                    alreadyListed);
    }
    if (error != 0 && error != ECANCELED) {
        lastError = static_cast<uint32_t>(error);
        errorText = kListRefusedText;
    }
}

}  // namespace velquist
