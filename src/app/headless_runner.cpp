#include "app/headless_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "settings/app_settings.h"
#include "app/message_text.h"
#include "app/progress_text.h"
#include "app/stop_signal.h"
#include "engine/app_messages.h"
#include "engine/hash_engine.h"
#include "algo/algorithm_set.h"
#include "engine/path_compare.h"
#include "hashlist/check_targets.h"
#include "hashlist/output_sink.h"
#include "hashlist/conversion.h"
#include "hashlist/list_writers.h"
#include "hashlist/sums_reader.h"
#include "platform/path_helpers.h"
#include "platform/error.h"

namespace velquist {

namespace {

constexpr std::chrono::milliseconds kPumpInterval{50};

// The name shared by the lists one job wrote: "sums.md5", "sums.md5.lst" and "sums.alst" all
// give "sums".
std::string ListStem(std::string name) {
    while (IsHashListFileName(name)) {
        const size_t before = name.size();
        ReplaceExtension(name, "");
        if (name.size() == before) break;
    }
    return name;
}

// How many list files a batch job with these choices writes.
int ListCount(AlgorithmMask algorithms, ListFormat formats) {
    const int perAlgorithm = std::popcount(static_cast<uint32_t>(
        formats & (kListWinCrc | kListFctByCrc | kListFormat1 | kListGnu)));
    const int algorithmCount = std::popcount(static_cast<uint32_t>(algorithms & kAllAlgorithms));
    return algorithmCount * perAlgorithm +
           std::popcount(static_cast<uint32_t>(formats & (kListFormat2 | kListBsd | kListSfv)));
}

// A cancel must also reach the reading of a long list, which runs before any worker does.
bool StopRequested() {
    return StopSignalGuard::Received() != 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string PrintableName(const char* name) {
    std::string text = name;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text;
}

HeadlessRunner::HeadlessRunner(AppSettings& settings, HashEngine& engine, std::FILE* out,
                               std::FILE* err)
    : settings(settings), engine(engine), out(out), err(err) {
    showProgress = isatty(fileno(err)) != 0;
    // Progress is read from the lists on a timer; the per-file messages serve a window's rows.
    static_assert(WM_APP_ENTRY_DONE == WM_APP_ENTRY_STARTED + 1);
    queue.DropRange(WM_APP_ENTRY_STARTED, WM_APP_ENTRY_DONE);
}

void HeadlessRunner::Message(const std::string& line) {
    ClearProgress();
    std::fprintf(err, "%s\n", line.c_str());
}

void HeadlessRunner::ClearProgress() {
    if (!progressShown) return;
    std::fputs("\r\033[K", err);
    std::fflush(err);
    progressShown = false;
}

void HeadlessRunner::ShowProgress(bool force) {
    if (!showProgress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && progressShown && now - lastShown < kPumpInterval) return;
    lastShown = now;
    std::string text;
    if (phase == Phase::Enumerating) {
        text = FoundText(engine.CurrentCount(), engine.CurrentTotal());
    } else {
        HashingProgress progress;
        progress.bytesFound = engine.CurrentTotal();
        if (batch) {
            progress.filesDone = engine.FilesFinished();
            progress.filesFound = engine.CurrentCount();
            progress.bytesDone = engine.BytesHashed();
            progress.fraction = engine.JobFraction();
        } else {
            progress.bytesDone = engine.WorkList().FinishedSize();
            progress.fraction = engine.WorkList().RunProgress();
        }
        progress.seconds = std::chrono::duration<double>(now - hashingStarted).count();
        text = HashingText(progress);
    }
    std::fprintf(err, "\r%s\033[K", text.c_str());
    std::fflush(err);
    progressShown = true;
}

HeadlessRunner::PumpResult HeadlessRunner::PumpUntil(uint32_t awaited) {
    while (true) {
        if (StopSignalGuard::Received() != 0) return PumpResult::Stopped;
        PostedMessage message;
        if (queue.Wait(kPumpInterval, &message)) {
            if (message.message == awaited) return PumpResult::Arrived;
            if (message.message == WM_APP_ENUM_DONE && batch) {
                // The batch job's own enumeration has ended; hashing follows on the same thread.
                ShowProgress(true);
                phase = Phase::Hashing;
                hashingStarted = std::chrono::steady_clock::now();
            }
        }
        ShowProgress(false);
    }
}

void HeadlessRunner::WarnAboutInputs(const std::vector<std::string>& inputs) {
    const EnumerationReport& report = engine.LastEnumeration();
    for (const std::string& path : report.specialFiles) {
        Message("velquist: warning: skipped '" + PrintableName(path.c_str()) + "': " +
                SystemErrorText(kErrorNotRegularFile));
    }
    const auto& special = report.specialFiles;
    for (size_t i = 0; i < report.filesPerInput.size() && i < inputs.size(); ++i) {
        // An input that is itself a FIFO or the like has had its line above.
        if (report.filesPerInput[i] == 0 &&
            std::find(special.begin(), special.end(), inputs[i]) == special.end()) {
            Message("velquist: warning: '" + inputs[i] + "' added no file");
        }
    }
    for (const UnreadableFolder& folder : report.unreadableFolders) {
        Message("velquist: warning: cannot read folder '" + folder.path +
                "': " + SystemErrorText(folder.error));
    }
}

void HeadlessRunner::WarnAboutNamesListsCannotCarry() {
    ForEachNameListsCannotCarry(
        engine.BatchList(), settings.ListFormatFromSettings(),
        [&](const std::string& name, const char* why) {
            Message("velquist: warning: the lists cannot carry the name '" +
                    PrintableName(name.c_str()) + "' (" + why +
                    "); checking them will not find this file");
        });
}

int HeadlessRunner::RunBatch() {
    batch = true;
    if (settings.inputPaths.empty()) {
        Message("velquist: no input given: name files, folders or patterns to hash");
        return kExitUsage;
    }
    if (settings.AlgorithmMaskFromSettings() == 0) {
        Message("velquist: no algorithm selected: choose one or more, such as /MD5 or --sha256");
        return kExitUsage;
    }
    if (settings.ListFormatFromSettings() == 0) {
        Message("velquist: no list format selected: choose /TCRC, /TLFT, /TLST, /TALST, "
                "/TGNU, /TBSD or /TSFV");
        return kExitUsage;
    }
    if ((settings.ListFormatFromSettings() & kListSfv) != 0 &&
        (settings.AlgorithmMaskFromSettings() & AlgoCrc32) == 0) {
        Message("velquist: SFV lists carry CRC-32 only: add /CRC32");
        return kExitUsage;
    }
    if (settings.outputPath.empty()) {
        Message("velquist: no output path given: name one with /OUT:PATH");
        return kExitUsage;
    }
    const bool toStdout = settings.outputPath == FileSink::kStandardOutputPath;
    if (toStdout) {
        const int lists = ListCount(settings.AlgorithmMaskFromSettings(),
                                    settings.ListFormatFromSettings());
        if (lists != 1) {
            Message("velquist: /OUT:- writes one list to standard output, but the choices make " +
                    std::to_string(lists) +
                    " lists: choose one algorithm and one list format alone");
            return kExitUsage;
        }
    }

    settings.AddInputHistory(JoinInputPaths(settings.inputPaths));
    const std::vector<std::string> inputs = settings.inputPaths;
    engine.SetMessageTarget(&queue);
    engine.PrepareBatchList();
    StopSignalGuard signals;
    phase = Phase::Enumerating;
    const bool keepGoing = settings.keepGoing || settings.KeepGoing != 0;
    const int started = engine.StartBatch(keepGoing, !showProgress);
    if (started != 0) {
        Message("velquist: cannot start the hashing thread: " + SystemErrorText(started));
        engine.ClearAll();
        engine.ReleaseBatchList();
        return kExitFailure;
    }

    if (PumpUntil(WM_APP_HASH_DONE) == PumpResult::Stopped) {
        engine.StopAll();
        // The job may have ended on its own just before the stop reached it; then its lists
        // are complete and written, and the truthful report is its completion.
        bool finished = false;
        PostedMessage message;
        while (queue.TryTake(&message)) finished = finished || message.message == WM_APP_HASH_DONE;
        if (!finished) return CancelBatch();
    }

    // Completion.
    ShowProgress(true);
    ClearProgress();
    engine.JoinHashing();
    WarnAboutInputs(inputs);
    const HashEngine::JournalUse& journal = engine.LastJournal();
    if (!journal.note.empty()) Message("velquist: note: " + journal.note);
    if (journal.taken > 0) {
        Message("velquist: continued: " + GroupedNumber(static_cast<uint64_t>(journal.taken)) +
                " of " + GroupedNumber(static_cast<uint64_t>(engine.CurrentCount())) +
                " files taken from the interrupted run");
    }
    const bool failed = engine.HasError();
    if (!failed) WarnAboutNamesListsCannotCarry();
    const std::string errorText = failed ? engine.LastErrorText() : std::string();
    const std::vector<std::string> written = engine.WrittenLists();
    if (update != nullptr && !written.empty()) updateReport = update->Report(engine.BatchList());
    const std::vector<SkippedFile> skipped = engine.SkippedFiles();
    // A job that keeps going promises lists of everything readable; a folder it could not read
    // (named in a warning above) leaves them short as surely as a file.
    const bool incomplete =
        !skipped.empty() || (keepGoing && !engine.LastEnumeration().unreadableFolders.empty());
    engine.ClearAll();
    engine.ReleaseBatchList();
    settings.inputPaths.clear();
    settings.outputPath.clear();

    // Every file left out is named, so that the user knows what the lists do not vouch for.
    for (const SkippedFile& file : skipped) {
        Message(std::string(file.reading ? "velquist: cannot read '" : "velquist: cannot open '") +
                PrintableName(file.path.c_str()) + "': " + SystemErrorText(file.error));
    }
    if (failed) {
        std::fprintf(err, "%s\n", Said(errorText).c_str());
        return kExitFailure;
    }
    if (!skipped.empty()) {
        Message("velquist: " + std::to_string(skipped.size()) +
                (skipped.size() == 1 ? " file is" : " files are") + " not in the lists");
    }
    // Standard output holds the list itself, and nothing else.
    if (toStdout) return incomplete ? kExitFailure : kExitSuccess;
    if (!incomplete) std::fprintf(out, "%s\n", Said("処理が正常に完了しました").c_str());
    for (const std::string& path : written) std::fprintf(out, "%s\n", path.c_str());
    std::fflush(out);
    return incomplete ? kExitFailure : kExitSuccess;
}

int HeadlessRunner::RunConvert() {
    const std::string source = settings.convertPath;
    const ListFormat formats = settings.ListFormatFromSettings();
    if (formats == 0) {
        Message("velquist: no list format selected: choose /TCRC, /TLFT, /TLST, /TALST, "
                "/TGNU, /TBSD or /TSFV");
        return kExitUsage;
    }
    // Without /OUT the lists are named after the source without its list extensions, so
    // "photos.md5" gives "photos.sha256sums", not "photos.md5.sha256sums".
    const std::string destination =
        settings.outputPath.empty() ? ListStem(source) : settings.outputPath;
    ErrorRecord error;
    ListReadError readError;
    std::vector<std::string> written;
    std::vector<UncarriedName> uncarried;
    const bool converted = ConvertHashList(
        error, settings, destination, source, formats, &readError,
        [&written](const std::string& path) { written.push_back(path); }, &uncarried,
        StopRequested);
    if (converted) {
        // As a batch job: every row the new lists do not carry as it was is named, and the
        // conversion is not called a success.
        for (const UncarriedName& row : uncarried) {
            Message("velquist: warning: the lists cannot carry the name '" +
                    PrintableName(row.name.c_str()) + "' (" + row.why + ")");
        }
        if (!uncarried.empty()) {
            Message("velquist: " + std::to_string(uncarried.size()) +
                    (uncarried.size() == 1 ? " row was" : " rows were") +
                    " not converted as they stand");
        } else {
            std::fprintf(out, "%s\n", Said("正しく変換できました").c_str());
        }
        for (const std::string& path : written) std::fprintf(out, "%s\n", path.c_str());
        std::fflush(out);
        return uncarried.empty() ? kExitSuccess : kExitFailure;
    }
    if (readError.errorNumber == ECANCELED) {
        Message("velquist: cancelled");
        return kExitCancelled;
    }
    Message(Said("変換できませんでした"));
    if (readError.errorNumber != 0) {
        std::string detail = "velquist: '" + source + "': " + readError.text;
        if (readError.line > 0) detail += " (line " + std::to_string(readError.line) + ")";
        Message(detail);
        return kExitUsage;
    }
    std::string detail = Said(error.errorText);
    for (char& c : detail) c = c == '\n' ? ' ' : c;
    if (error.lastError != 0 && error.lastError != EINVAL) {
        detail += ": " + SystemErrorText(static_cast<int>(error.lastError));
    }
    Message("velquist: " + detail);
    return error.lastError == EINVAL ? kExitUsage : kExitFailure;
}

int HeadlessRunner::CancelBatch() {
    // As the window's Cancel: everything stopped and joined, the job cleared, nothing written.
    engine.ClearAll();
    engine.ReleaseBatchList();
    settings.inputPaths.clear();
    settings.outputPath.clear();
    Message("velquist: cancelled");
    return kExitCancelled;
}

int HeadlessRunner::RunCheck() {
    batch = false;
    const std::string listPath = settings.checkPath;
    if (listPath.empty()) {
        Message("velquist: no hash list given: name one with /CHECK:LIST");
        return kExitUsage;
    }
    // A list on standard input is read twice, as every list is, so it is copied first; its
    // names are looked up from the current folder, as the tools look them up.
    const bool fromInput = listPath == "-";
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> inputCopy(nullptr, std::fclose);
    std::string readPath = listPath;
    if (fromInput) {
        inputCopy.reset(std::tmpfile());
        int copyError = inputCopy == nullptr ? errno : 0;
        char buffer[1 << 16];
        for (size_t n; copyError == 0 && (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
            if (std::fwrite(buffer, 1, n, inputCopy.get()) != n) copyError = errno;
        }
        if (copyError == 0 && (std::ferror(stdin) || std::fflush(inputCopy.get()) != 0)) {
            copyError = errno != 0 ? errno : EIO;
        }
        if (copyError != 0) {
            Message("velquist: cannot read the hash list from standard input: " +
                    SystemErrorText(copyError));
            return kExitUsage;
        }
        readPath = "/proc/self/fd/" + std::to_string(fileno(inputCopy.get()));
    }
    shownListPath = fromInput ? std::string("standard input") : "'" + listPath + "'";

    // Another tool's list names its files relative to one folder: the one given as the only
    // input, else the list's own (the tools use the current folder; ours lets a list be
    // checked from anywhere).
    std::vector<std::string> targets = settings.inputPaths;
    std::string namesFolder =
        ListedNamesFolder(fromInput ? std::string("./") : GetFolder(listPath), targets);

    engine.SetMessageTarget(&queue);
    engine.PrepareWorkList();
    ListReadError readError;
    // Where names that are not UTF-8 are looked up: there, and where our own layouts' files are.
    std::vector<std::string> lookupFolders{namesFolder};
    if (!fromInput && targets.empty()) lookupFolders.push_back(DefaultCheckTarget(listPath));
    if (!engine.LoadReferenceList(readPath, &readError, lookupFolders, StopRequested)) {
        engine.ReleaseWorkList();
        return ListNotRead(shownListPath, readError);
    }
    skippedLines = std::move(readError.skippedLines);
    armourLines = readError.armourLines;
    // Hash with exactly the list's algorithms: fewer would leave every file undecided, more
    // would cost time and change no verdict.
    engine.WorkList().SetMask(engine.HashListAlgorithms(),
                              engine.ReferenceList().layout.blake2bBytes);

    const bool namesSome = (engine.ReferenceList().listFlags & kListNamesSomeFiles) != 0;
    const bool byName = namesSome && !namesFolder.empty();
    if (byName && !fromInput && settings.inputPaths.empty()) {
        namesFolder = SettleListedNamesFolder(engine.ReferenceList(), listPath, namesFolder);
    }
    bool recurse = settings.subfolderOverride ? settings.Subfolder != 0
                                              : ListNamesFolders(engine.ReferenceList());
    // A checksum file of absolute names is checked where it says, each name a file of its own.
    bool fullPathNames = false;
    if (!byName && targets.empty() && namesSome) {
        targets = AbsoluteNames(engine.ReferenceList());
        fullPathNames = !targets.empty();
        if (fullPathNames) recurse = false;
    }
    if (!byName && targets.empty()) targets.push_back(DefaultCheckTarget(listPath));

    StopSignalGuard signals;
    phase = Phase::Enumerating;
    int started = 0;
    if (byName) {
        started = engine.StartListedNames(namesFolder);
    } else {
        // The enumeration takes its inputs and the subfolder choice when it starts; the
        // settings keep the user's own values, since they are saved at exit.
        const int32_t savedSubfolder = settings.Subfolder;
        settings.inputPaths = targets;
        settings.Subfolder = recurse ? 1 : 0;
        started = engine.StartEnumeration(fullPathNames, true);
        settings.Subfolder = savedSubfolder;
    }
    settings.inputPaths.clear();
    if (started != 0) {
        Message("velquist: cannot start the enumeration thread: " + SystemErrorText(started));
        engine.LeaveCompare();
        engine.ReleaseWorkList();
        return kExitFailure;
    }
    if (PumpUntil(WM_APP_ENUM_DONE) == PumpResult::Stopped) return CancelCheck();
    engine.JoinEnumeration();
    if (!byName && !fullPathNames) WarnAboutInputs(targets);  // a missing file gets its verdict
    if (!byName) {
        std::vector<UnreadableListedFolder> unreadable;
        for (const UnreadableFolder& folder : engine.LastEnumeration().unreadableFolders) {
            unreadable.push_back({folder.relativeFolder,
                                  "cannot read folder '" + PrintableName(folder.path.c_str()) +
                                      "': " + SystemErrorText(folder.error)});
        }
        engine.GetVerifier().SetUnreadableFolders(std::move(unreadable));
    }
    if (engine.LastEnumeration().error != 0) {
        Message("velquist: the files could not all be listed: " +
                SystemErrorText(engine.LastEnumeration().error));
        engine.ClearAll();
        engine.LeaveCompare();
        engine.ReleaseWorkList();
        return kExitUsage;
    }
    if (!byName) {
        ExcludeHashListFiles(listPath);
        DropFilesTheListDoesNotName();
    }

    engine.WorkList().QueueAll();
    phase = Phase::Hashing;
    hashingStarted = std::chrono::steady_clock::now();
    const int hashing = engine.StartHashing();
    if (hashing != 0) {
        Message("velquist: cannot start the hashing thread: " + SystemErrorText(hashing));
        engine.ClearAll();
        engine.LeaveCompare();
        engine.ReleaseWorkList();
        return kExitFailure;
    }
    if (PumpUntil(WM_APP_HASH_DONE) == PumpResult::Stopped) return CancelCheck();
    ShowProgress(true);
    ClearProgress();
    engine.JoinHashing();
    engine.FindMissing();

    const int status = ReportVerification(fromInput ? std::string() : listPath);
    engine.ClearAll();
    engine.LeaveCompare();
    engine.ReleaseWorkList();
    return status;
}

int HeadlessRunner::ListNotRead(const std::string& shownPath, const ListReadError& readError) {
    if (readError.errorNumber == ECANCELED) {
        Message("velquist: cancelled");
        return kExitCancelled;
    }
    Message(Said("ハッシュリストが読み込めませんでした"));
    std::string detail = "velquist: " + shownPath + ": " + readError.text;
    if (readError.line > 0) detail += " (line " + std::to_string(readError.line) + ")";
    Message(detail);
    return kExitUsage;
}

int HeadlessRunner::CancelCheck() {
    engine.StopAll();
    engine.ClearAll();
    engine.LeaveCompare();
    engine.ReleaseWorkList();
    settings.inputPaths.clear();
    Message("velquist: cancelled");
    return kExitCancelled;
}

void HeadlessRunner::ExcludeHashListFiles(const std::string& listPath) {
    // A list kept inside the tree it describes is no file of that tree: the list itself, and the
    // other lists written with it (same name, other list extensions), would otherwise always
    // come out as not listed. Those the list does name are checked as usual.
    struct stat listInfo {};
    if (stat(listPath.c_str(), &listInfo) != 0) return;
    const std::string stem = ListStem(GetFileName(listPath));
    std::string listFolder = GetFolder(listPath);
    struct stat folderInfo {};
    if (stat(listFolder.empty() ? "." : listFolder.c_str(), &folderInfo) != 0) return;

    IndexedEntryList& work = engine.WorkList();
    IndexedEntryList& reference = engine.ReferenceList();
    std::vector<int32_t> excluded;
    {
        std::lock_guard guard(work.lock);
        for (int32_t i = 0; i < work.Count(); ++i) {
            const FileEntry* entry = work.EntryAt(i);
            if (entry == nullptr || !IsHashListFileName(entry->path) ||
                ListStem(GetFileName(entry->path)) != stem) {
                continue;
            }
            struct stat info {};
            if (stat(entry->path.c_str(), &info) != 0) continue;
            if (SameFile(info, listInfo)) {
                excluded.push_back(i);
                continue;
            }
            const std::string folder = GetFolder(entry->path);
            struct stat entryFolder {};
            if (stat(folder.empty() ? "." : folder.c_str(), &entryFolder) != 0 ||
                !SameFile(entryFolder, folderInfo)) {
                continue;
            }
            std::lock_guard referenceGuard(reference.lock);
            if (reference.FindByName(entry->RelativeName()) == nullptr) excluded.push_back(i);
        }
    }
    if (!excluded.empty()) {
        work.RemoveEntries(excluded.data(), static_cast<int32_t>(excluded.size()));
    }
}

void HeadlessRunner::DropFilesTheListDoesNotName() {
    // Files another tool's checksum file does not name are never reported, so reading them
    // would only cost time (a download folder's SHA256SUMS beside its large files).
    IndexedEntryList& reference = engine.ReferenceList();
    if ((reference.listFlags & kListNamesSomeFiles) == 0) return;
    IndexedEntryList& work = engine.WorkList();
    std::vector<int32_t> unnamed;
    {
        std::lock_guard guard(work.lock);
        std::lock_guard referenceGuard(reference.lock);
        for (int32_t i = 0; i < work.Count(); ++i) {
            const FileEntry* entry = work.EntryAt(i);
            if (entry != nullptr && reference.FindByName(entry->RelativeName()) == nullptr) {
                unnamed.push_back(i);
            }
        }
    }
    if (!unnamed.empty()) work.RemoveEntries(unnamed.data(), static_cast<int32_t>(unnamed.size()));
}

void HeadlessRunner::WarnAboutSkippedLines() {
    const int options = settings.checkOptions;
    if ((options & kCheckWarn) != 0) {
        for (const int64_t line : skippedLines) {
            Message("velquist: " + shownListPath + ": line " + std::to_string(line) +
                    " is not a checksum line and was skipped");
        }
        return;
    }
    if (skippedLines.empty() || (options & kCheckStatus) != 0) return;
    // One warning for them all, as the tools give, with the first numbers to look at.
    constexpr size_t kNumbersShown = 5;
    std::string numbers;
    for (size_t i = 0; i < skippedLines.size() && i < kNumbersShown; ++i) {
        numbers += (i == 0 ? "" : ", ") + std::to_string(skippedLines[i]);
    }
    if (skippedLines.size() > kNumbersShown) numbers += ", ...";
    const size_t n = skippedLines.size();
    Message("velquist: warning: " + shownListPath + ": " + std::to_string(n) +
            (n == 1 ? " line is" : " lines are") + " not a checksum line and " +
            (n == 1 ? "was" : "were") + " skipped (line" + (n == 1 ? " " : "s ") + numbers + ")");
}

int HeadlessRunner::ReportVerification(const std::string& listPath) {
    const int options = settings.checkOptions;
    const bool status = (options & kCheckStatus) != 0;
    const bool quiet = status || (options & kCheckQuiet) != 0;
    const bool ignoreMissing = (options & kCheckIgnoreMissing) != 0;
    WarnAboutSkippedLines();

    IndexedEntryList& reference = engine.ReferenceList();
    const AlgorithmMask candidates = reference.candidateAlgorithms;
    if (candidates != 0 && !status) {
        // Which algorithm the files decided, since the list itself did not say.
        const AlgorithmMask decided = reference.decidedAlgorithm.load();
        std::string names;
        for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
            if ((candidates & algorithm.id) == 0) continue;
            if (!names.empty()) names += " or ";
            names += algorithm.name;
        }
        if (decided != 0) {
            // One algorithm per digest column of the list.
            std::vector<const char*> taken;
            for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
                if ((decided & algorithm.id) != 0) taken.push_back(algorithm.name);
            }
            std::string text;
            for (size_t i = 0; i < taken.size(); ++i) {
                text += std::string(i == 0 ? "" : i + 1 == taken.size() ? " and " : ", ") +
                        taken[i];
            }
            Message("velquist: " + shownListPath + ": the digests were taken as " + text +
                    (taken.size() == 1 ? ", the algorithm" : ", the algorithms") +
                    " the first matching file matched under");
        } else {
            std::string text = "velquist: " + shownListPath + ": no file matched under " + names;
            if (!reference.uncomputedCandidates.empty()) {
                text += "; the list may have been made with " + reference.uncomputedCandidates;
            }
            Message(text);
        }
    }

    if (settings.verbose && !quiet) {
        IndexedEntryList& work = engine.WorkList();
        std::lock_guard guard(work.lock);
        for (int32_t i = 0; i < work.Count(); ++i) {
            const FileEntry* entry = work.EntryAt(i);
            if (entry != nullptr && entry->compareStatus == VerdictMatch) {
                std::fprintf(out, "%s %s\n", VerdictMark(VerdictMatch),
                             PrintableName(entry->RelativeName()).c_str());
            }
        }
    }
    struct stat listInfo {};
    const bool listKnown = !listPath.empty() && stat(listPath.c_str(), &listInfo) == 0;
    const std::string listName = GetFileName(listPath);
    const Verifier& verifier = engine.GetVerifier();
    const int32_t records = verifier.RecordCount();
    int32_t missingLeftOut = 0;
    int32_t untouched = 0;
    for (int32_t i = 0; i < records; ++i) {
        VerifyRecord record;
        if (!verifier.RecordAt(i, &record) || record.entry == nullptr) continue;
        untouched += record.reason == kUntouchedDiffersReason;
        if (ignoreMissing && record.verdict == VerdictMissing && record.message == kMissingMessage) {
            ++missingLeftOut;
            continue;
        }
        if (status) continue;
        std::string message = record.message != nullptr ? Said(record.message) : std::string();
        // Why the hash could not be obtained: the folder's error, or the file's own.
        if (record.reason != nullptr) {
            message += ": " + Said(record.reason);
        } else if (record.verdict == VerdictNotListed && record.entry->lastError != 0) {
            message += ": " + SystemErrorText(static_cast<int>(record.entry->lastError.load()));
        }
        // A list that names itself (md5sum * > SUMS.md5, run twice) can never hold its own
        // digest; the tools call it failed, and so do we, saying why.
        struct stat info {};
        if (listKnown && record.entry->Name() == listName &&
            stat(record.entry->path.c_str(), &info) == 0 && SameFile(info, listInfo)) {
            message += " (" + Said("リストそのものです") + ")";
        }
        std::fprintf(out, "%s %s\t%s\n", VerdictMark(record.verdict),
                     PrintableName(record.entry->RelativeName()).c_str(), message.c_str());
    }
    VerificationCounts counts = engine.GetVerificationCounts();
    counts.missingOrNotListed -= missingLeftOut;
    if (!quiet) {
        std::fprintf(out, "%s\n", SummaryLine(counts).c_str());
        if (untouched > 0) {
            std::fprintf(out, "%s\n",
                         Said("破損の可能性 : " + GroupedNumber(static_cast<uint64_t>(untouched)))
                             .c_str());
        }
    }
    std::fflush(out);
    const bool allMatched =
        counts.uncertain == 0 && counts.differ == 0 && counts.missingOrNotListed == 0;
    if (ignoreMissing && counts.match + counts.uncertain + counts.differ +
                                 counts.missingOrNotListed ==
                             0) {
        Message("velquist: " + shownListPath + ": no file was verified");
        return kExitFailure;
    }
    if ((options & kCheckStrict) != 0 && (!skippedLines.empty() || armourLines != 0)) {
        return kExitFailure;
    }
    return allMatched ? kExitSuccess : kExitFailure;
}

}  // namespace velquist
