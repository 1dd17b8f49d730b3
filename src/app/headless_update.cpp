// The update of a hash list without a window: a batch job over the list's files whose output is
// the list itself, fed the list's digests for every file its row still vouches for (ListUpdate).

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "app/headless_runner.h"
#include "app/message_text.h"
#include "app/progress_text.h"
#include "app/stop_signal.h"
#include "algo/algorithm_set.h"
#include "engine/hash_engine.h"
#include "hashlist/check_targets.h"
#include "hashlist/list_writers.h"
#include "hashlist/sums_reader.h"
#include "platform/path_helpers.h"
#include "settings/app_settings.h"

namespace velquist {

namespace {

struct ListShape {
    ListFormat format = 0;
    std::string outputPath;  // the job's output path that gives the list's own name back
};

// The layout and output path under which a job writes exactly this list file, told from the
// name alone (the reader knows only whether the rows are ours); none when no job names a list
// so (a sums file renamed "CHECKSUMS"): rewriting it under another name would leave the old one.
std::optional<ListShape> ShapeOf(const std::string& listPath, AlgorithmMask mask, bool ours) {
    std::string shorter = listPath;
    ReplaceExtension(shorter, "");
    const ListFormat formats[] = {kListWinCrc, kListFctByCrc, kListFormat1, kListFormat2};
    const ListFormat sums[] = {kListGnu, kListBsd, kListSfv};
    for (const std::string& output : {listPath, shorter}) {
        for (const ListFormat format : ours ? std::span<const ListFormat>(formats)
                                            : std::span<const ListFormat>(sums)) {
            const std::vector<std::string> names = HashListFileNames(output, mask, format);
            if (names.size() == 1 && names[0] == listPath) return ListShape{format, output};
        }
    }
    return std::nullopt;
}

std::string AlgorithmNames(AlgorithmMask mask) {
    std::string names;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        if ((mask & algorithm.id) == 0) continue;
        if (!names.empty()) names += ", ";
        names += algorithm.label;
    }
    return names;
}

}  // namespace

int HeadlessRunner::RunUpdate() {
    const std::string listPath = settings.updatePath;
    engine.PrepareWorkList();
    ListReadError readError;
    const auto stopRequested = [] { return StopSignalGuard::Received() != 0; };
    struct stat listInfo {};
    // Names that are not UTF-8 are looked up where the files are: the one folder given, or the
    // folder a check would look in.
    std::vector<std::string> lookupFolders;
    struct stat inputInfo {};
    if (settings.inputPaths.size() == 1 && stat(settings.inputPaths[0].c_str(), &inputInfo) == 0 &&
        S_ISDIR(inputInfo.st_mode)) {
        lookupFolders.push_back(settings.inputPaths[0]);
        if (lookupFolders[0].back() != '/') lookupFolders[0] += '/';
    } else if (settings.inputPaths.empty()) {
        lookupFolders.push_back(DefaultCheckTarget(listPath));
    }
    if (!engine.LoadReferenceList(listPath, &readError, lookupFolders, stopRequested) ||
        stat(listPath.c_str(), &listInfo) != 0) {
        engine.LeaveCompare();
        engine.ReleaseWorkList();
        if (readError.errorNumber == 0) {
            readError.errorNumber = errno;
            readError.text = std::strerror(errno);
        }
        return ListNotRead("'" + listPath + "'", readError);
    }
    IndexedEntryList& reference = engine.ReferenceList();
    const AlgorithmMask mask = engine.HashListAlgorithms();
    const bool ours = (reference.listFlags & kListNamesSomeFiles) == 0;
    const auto fail = [&](const std::string& text) {
        engine.LeaveCompare();
        engine.ReleaseWorkList();
        Message("velquist: " + text);
        return kExitUsage;
    };
    // The rows keep the digests they have: a different set of algorithms would leave some of
    // them without a digest to take, or take ones the list never had.
    if (settings.algorithmsOverride && settings.AlgorithmMaskFromSettings() != mask) {
        return fail("'" + listPath + "' carries " + AlgorithmNames(mask) +
                    ": an update computes exactly the list's algorithms");
    }
    // New files would get full BLAKE2b digests beside the list's shorter ones.
    if (reference.layout.blake2bBytes != DigestLayout::kFullBlake2bBytes) {
        return fail("'" + listPath + "' carries BLAKE2b digests of " +
                    std::to_string(8 * reference.layout.blake2bBytes) +
                    " bits: an update computes BLAKE2b of 512 bits only");
    }
    const std::optional<ListShape> shape = ShapeOf(listPath, mask, ours);
    if (!shape) {
        return fail("cannot tell the layout of '" + listPath +
                    "' from its name: an update writes lists named as velquist names them "
                    "(.md5, .md5.lft, .md5.lst, .alst, .md5sums, .sums, .sfv)");
    }

    ListUpdate listUpdate(reference, listInfo.st_mtim.tv_sec, settings.rehash);
    if (!settings.rehash && !listUpdate.ListHasTimes()) {
        Message(listUpdate.ListHasSizes()
                    ? "velquist: note: the list has no time stamps: files of its size were "
                      "not read again, so an edit that kept the size is not seen (--rehash "
                      "reads every file)"
                    : "velquist: note: the list has neither sizes nor time stamps: only new "
                      "files were read, so a listed file that changed is not seen (--rehash "
                      "reads every file)");
    }

    if (settings.inputPaths.empty()) {
        settings.inputPaths.push_back(DefaultCheckTarget(listPath));
    }
    const int32_t savedSubfolder = settings.Subfolder;
    if (!settings.subfolderOverride) settings.Subfolder = ListNamesFolders(reference) ? 1 : 0;
    settings.SetAlgorithmsFromMask(mask);
    settings.SetListFormats(shape->format);
    settings.outputPath = shape->outputPath;
    engine.SetKnownDigests([&listUpdate](FileEntry* entry, uint64_t* size, LocalTime* time) {
        return listUpdate.Take(entry, size, time);
    });
    update = &listUpdate;
    const int status = RunBatch();
    update = nullptr;
    engine.SetKnownDigests({});
    settings.Subfolder = savedSubfolder;
    engine.LeaveCompare();
    engine.ReleaseWorkList();
    if (updateReport) ReportUpdate(*updateReport);
    updateReport.reset();
    return status;
}

void HeadlessRunner::ReportUpdate(const ListUpdateReport& report) {
    for (const std::string& name : report.changed) {
        std::fprintf(out, "changed\t%s\n", PrintableName(name.c_str()).c_str());
    }
    for (const std::string& name : report.removed) {
        std::fprintf(out, "removed\t%s\n", PrintableName(name.c_str()).c_str());
    }
    std::fprintf(out, "%s added, %s changed, %s removed, %s unchanged (%s not read)\n",
                 GroupedNumber(static_cast<uint64_t>(report.added)).c_str(),
                 GroupedNumber(report.changed.size()).c_str(),
                 GroupedNumber(report.removed.size()).c_str(),
                 GroupedNumber(static_cast<uint64_t>(report.unchanged + report.readAgain)).c_str(),
                 GroupedNumber(static_cast<uint64_t>(report.unchanged)).c_str());
    std::fflush(out);
}

}  // namespace velquist
