// Measures the list window's file list over a large work list, each figure against a reference
// taken in the same run:
//
// - paint: a full screen of the list painted at random scroll positions, over a list of
//   --entries synthetic entries, against the same over a list of 1,000 entries. The list reads
//   every visible cell from the engine's entries, so a screen should cost the same whatever the
//   list's length (goal: ratio at most 1.2). Timed by the thread's processor time, with the
//   wall time beside it.
// - memory: what the window holds per entry beyond the engine's list: the heap the large list's
//   view adds, less what the small list's view adds, over the difference in entries (mallinfo2,
//   so only what is really allocated counts). Qt's header keeps a small record per row; nothing
//   else should grow with the list (goal: at most 16 bytes).
// - sort: the engine's sort by file name (on its sort thread, one lock per comparison and swap,
//   as the window runs it) against std::sort of the same names in the same order with the same
//   ASCII case folding (goal: at most 2x); and, to tell the layout's cost from the sort's,
//   std::sort of the entry pointers by the names in the entries.
//
// - stall: a tree of --tree-files empty files enumerated and hashed in a list run driven as the
//   list window drives it, with the list shown; the longest time the event loop could not run,
//   measured by a 5 ms timer's lateness (goal: under 100 ms).
//
// Also reported: the longest single AddEntry while the large list is filled, the time the list
// lock is held at once while an enumeration adds (the path index grows then).
//
// Runs headless (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise).

#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "engine/app_messages.h"
#include "engine/file_entry.h"
#include "engine/hash_engine.h"
#include "platform/file_info.h"
#include "settings/app_settings.h"
#include "ui/common/posted_message.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/file_list_model.h"

namespace velquist::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kSmallList = 1000;

struct Options {
    int32_t entries = 1000000;
    int screens = 1000;
    int rounds = 3;
    int32_t treeFiles = 200000;
    int32_t threads = 0;  // files hashed at once in the stall's run; 0 is one per processor
    std::string tree = "/tmp/velquist-bench-list-tree";
};

int Usage(const char* program, int status) {
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: %s [--entries N] [--screens N] [--rounds N] [--tree-files N] [--tree DIR]\n"
                 "          [--threads N]\n"
                 "  --entries N     entries of the large list (default 1000000)\n"
                 "  --screens N     screens painted per sample (default 1000)\n"
                 "  --rounds N      samples of each measurement; the best counts (default 3)\n"
                 "  --tree-files N  files of the tree enumerated and hashed (default 200000;\n"
                 "                  0 leaves that measurement out)\n"
                 "  --tree DIR      where that tree is kept (default %s)\n"
                 "  --threads N     files hashed at once in that run (default 0: one per\n"
                 "                  processor)\n",
                 program, Options().tree.c_str());
    return status;
}

int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(argv[0], 0);
        if (i + 1 >= argc) return Usage(argv[0], 2);
        const char* text = argv[++i];
        const int value = std::atoi(text);
        if (arg == "--tree") {
            options.tree = text;
        } else if (arg == "--tree-files") {
            options.treeFiles = value;
        } else if (arg == "--entries") {
            options.entries = value;
        } else if (arg == "--screens") {
            options.screens = value;
        } else if (arg == "--rounds") {
            options.rounds = value;
        } else if (arg == "--threads") {
            options.threads = value;
        } else {
            return Usage(argv[0], 2);
        }
    }
    if (options.entries <= kSmallList || options.screens <= 0 || options.rounds <= 0 ||
        options.treeFiles < 0 || options.threads < 0) {
        return Usage(argv[0], 2);
    }
    return -1;
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// A work list of synthetic entries as a hashed tree would leave it: names in random order and
// letter case, 1,000 to a folder, most done with digests, some queued, a few failed.
struct SyntheticList {
    AppSettings settings;
    HashEngine engine;
    // The longest single AddEntry: the list lock is held that long while an enumeration adds,
    // and the window's paint waits for it.
    Clock::duration longestAdd{};

    SyntheticList(int32_t count, std::mt19937& random) {
        settings.SetAlgorithmsFromMask(AlgoCrc32 | AlgoMd5 | AlgoSha1);
        settings.CalcHashAutoStart = 0;
        settings.LV_GridLines = 1;
        engine.SetOwner(settings);
        engine.PrepareWorkList();
        std::vector<int32_t> numbers(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) numbers[size_t(i)] = i;
        std::shuffle(numbers.begin(), numbers.end(), random);
        LocalTime time;
        time.year = 2024;
        time.month = 5;
        time.day = 17;
        IndexedEntryList& list = engine.WorkList();
        const int32_t digestBytes = list.layout.total;
        char folder[64];
        char name[64];
        for (int32_t i = 0; i < count; ++i) {
            const int32_t number = numbers[size_t(i)];
            std::snprintf(folder, sizeof folder, "/bench/tree/d%04d/", number / 1000);
            std::snprintf(name, sizeof name, "%s%07d.dat", random() % 2 != 0 ? "File" : "file",
                          number);
            time.second = uint16_t(number % 60);
            const uint64_t size = random() % 100000000;
            const Clock::time_point start = Clock::now();
            FileEntry* entry = list.AddEntry(folder, name, time, size, 7);
            longestAdd = std::max(longestAdd, Clock::now() - start);
            if (entry == nullptr) {
                std::fprintf(stderr, "cannot add entry %d\n", i);
                std::exit(1);
            }
            const uint32_t kind = random() % 20;
            if (kind == 0) {
                entry->errorText = "Permission denied";
                entry->status = EntryFailed;
            } else if (kind < 4) {
                entry->status = EntryQueued;
            } else {
                for (int32_t b = 0; b < digestBytes; ++b) entry->digests[b] = uint8_t(random());
                entry->status = EntryDone;
            }
        }
    }
};

// A list window over a list, shown at a fixed size.
std::unique_ptr<CFileListCtrl> ShowList(SyntheticList& list) {
    auto view = std::make_unique<CFileListCtrl>(list.engine, list.settings);
    view->InitialUpdate();
    view->RefreshItemCount();
    view->resize(1400, 1000);
    view->show();
    QApplication::processEvents();
    view->viewport()->repaint();
    QApplication::processEvents();
    return view;
}

// The calling thread's processor time in seconds: painting runs on this thread alone, and
// unlike wall time this hardly moves with a shared machine's neighbours.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct PaintTime {
    double wall = 1e30;
    double cpu = 1e30;
    void KeepBest(const PaintTime& other) {
        wall = std::min(wall, other.wall);
        cpu = std::min(cpu, other.cpu);
    }
};

// Paints screens full screens at random positions.
PaintTime PaintScreens(CFileListCtrl& view, int screens, std::mt19937& random) {
    QScrollBar* bar = view.verticalScrollBar();
    const int top = std::max(1, bar->maximum());
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadSeconds();
    for (int i = 0; i < screens; ++i) {
        bar->setValue(int(random() % uint32_t(top)));
        view.viewport()->repaint();
    }
    return {Seconds(Clock::now() - start), ThreadSeconds() - cpuStart};
}

bool FoldedLess(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

// The tree of the stall measurement: empty files, 100 to a folder in folders of 10 x 10 x ...
// below the root. Built once and kept; a marker beside it says it is complete.
bool BuildTree(const std::string& root, int32_t files) {
    const std::string marker = root + ".complete-" + std::to_string(files);
    if (access(marker.c_str(), F_OK) == 0) return true;
    std::fprintf(stderr, "building %d files under %s (kept for the next run)\n", files,
                 root.c_str());
    std::error_code error;
    std::filesystem::remove_all(root, error);
    for (int32_t i = 0; i < files; ++i) {
        const int32_t folder = i / 100;
        const std::string dir = root + "/" + std::to_string(folder / 100) + "/" +
                                std::to_string(folder % 100);
        if (i % 100 == 0) std::filesystem::create_directories(dir, error);
        const std::string path = dir + "/file" + std::to_string(i) + ".bin";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        close(fd);
    }
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    return true;
}

// Drives a list run the way the list window does: enumeration and hashing at once, the list's
// count followed every 100 ms, the rows of files that start and end redrawn, the progress cells
// of the files in flight repainted every 100 ms. A 5 ms timer measures its own lateness: the
// longest time the event loop could not run.
class StallProbe final : public QObject {
public:
    StallProbe(HashEngine& engine, CFileListCtrl& view) : engine(engine), view(view) {
        refresh.setInterval(100);
        QObject::connect(&refresh, &QTimer::timeout, this, [this] {
            this->view.RefreshItemCount();
            const std::vector<const FileEntry*> files(inFlight.begin(), inFlight.end());
            this->view.InvalidateProgressCells(files);
            Continue();
        });
        flush.setSingleShot(true);
        flush.setInterval(20);
        QObject::connect(&flush, &QTimer::timeout, this, [this] {
            this->view.RedrawEntryRows(changed);
            changed.clear();
        });
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, this, [this] {
            const double now = Seconds(Clock::now() - start);
            const double cpu = ThreadSeconds();
            if (now - last - 0.005 > longest) {
                longest = now - last - 0.005;
                longestAt = now;
                longestCpu = cpu - lastCpu;
            }
            last = now;
            lastCpu = cpu;
        });
    }

    int Run() {
        start = Clock::now();
        lastCpu = ThreadSeconds();
        refresh.start();
        probe.start();
        if (engine.StartEnumeration() != 0 || engine.StartHashing() != 0) return 1;
        hashing = true;
        loop.exec();
        return 0;
    }

    double longest = 0;
    double longestAt = 0;  // seconds into the run
    // The window thread's processor time during that stall: the rest of it the thread waited,
    // for a lock or for a processor.
    double longestCpu = 0;
    double seconds = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != PostedMessageEvent::EventType()) return QObject::event(event);
        const auto* message = static_cast<const PostedMessageEvent*>(event);
        auto* entry = reinterpret_cast<FileEntry*>(message->wParam);
        switch (message->message) {
            // As the window does: the rows are redrawn together, at most every 20 ms.
            case WM_APP_ENTRY_STARTED:
                inFlight.insert(entry);
                changed.push_back(entry);
                if (!flush.isActive()) flush.start();
                break;
            case WM_APP_ENTRY_DONE:
                inFlight.erase(entry);
                changed.push_back(entry);
                if (!flush.isActive()) flush.start();
                break;
            case WM_APP_ENUM_DONE:
                engine.JoinEnumeration();
                enumerating = false;
                Continue();
                break;
            case WM_APP_HASH_DONE:
                engine.JoinHashing();
                hashing = false;
                if (!enumerating) Continue();
                break;
            default: break;
        }
        return true;
    }

private:
    // A run ends when no entry is queued, which can happen while the enumeration is still adding:
    // another run starts then at the next refresh, and once more after the enumeration ended.
    void Continue() {
        if (hashing) return;
        if (enumerating || !ranAfterEnumeration) {
            if (engine.StartHashing() == 0) hashing = true;
            ranAfterEnumeration = hashing && !enumerating;
            return;
        }
        seconds = Seconds(Clock::now() - start);
        view.RefreshItemCount();
        loop.quit();
    }

    HashEngine& engine;
    CFileListCtrl& view;
    QEventLoop loop;
    QTimer refresh;
    QTimer probe;
    QTimer flush;
    std::vector<const FileEntry*> changed;
    Clock::time_point start;
    double last = 0;
    double lastCpu = 0;
    bool enumerating = true;
    bool hashing = false;
    bool ranAfterEnumeration = false;
    std::set<const FileEntry*> inFlight;
};

int MeasureStall(const Options& options) {
    if (!BuildTree(options.tree, options.treeFiles)) return 1;
    AppSettings settings;
    settings.SetAlgorithmsFromMask(AlgoMd5);
    settings.CalcHashAutoStart = 1;
    settings.HashThreads = options.threads;
    settings.Subfolder = 1;
    settings.inputPaths = {options.tree};
    HashEngine engine;
    engine.SetOwner(settings);
    CFileListCtrl view(engine, settings);
    StallProbe probe(engine, view);
    QtMessageTarget target(&probe);
    engine.SetMessageTarget(&target);
    engine.PrepareWorkList();
    view.InitialUpdate();
    view.resize(1400, 1000);
    view.show();
    QApplication::processEvents();
    if (probe.Run() != 0) {
        std::fprintf(stderr, "cannot start the run\n");
        return 1;
    }
    int32_t done = 0;
    for (int32_t i = 0; i < engine.WorkList().Count(); ++i) {
        if (engine.WorkList().EntryAt(i)->status == EntryDone) ++done;
    }
    std::printf("list run of %d files (%d done) in %.1f s: longest stall of the event loop "
                "%.1f ms, %.1f s into the run (goal < 100), %.1f ms of it the window's thread's "
                "processor time\n",
                engine.WorkList().Count(), done, probe.seconds, probe.longest * 1000,
                probe.longestAt, probe.longestCpu * 1000);
    return 0;
}

int Run(const Options& options) {
    std::mt19937 random(20240517);
    std::printf("CPU: %s\n", CpuModel().c_str());
    PrintBuildNotes();
    if (options.treeFiles > 0 && MeasureStall(options) != 0) return 1;

    // Qt's one-time costs (fonts, style, glyph caches) fall on a first window that is not
    // measured.
    {
        SyntheticList warm(kSmallList, random);
        auto view = ShowList(warm);
        PaintScreens(*view, 50, random);
    }

    SyntheticList small(kSmallList, random);
    SyntheticList large(options.entries, random);
    const size_t beforeSmall = HeapInUse();
    auto smallView = ShowList(small);
    PaintScreens(*smallView, 20, random);
    const size_t smallHeap = HeapInUse() - beforeSmall;
    const size_t beforeLarge = HeapInUse();
    auto largeView = ShowList(large);
    PaintScreens(*largeView, 20, random);
    const size_t largeHeap = HeapInUse() - beforeLarge;
    const double perEntry = (double(largeHeap) - double(smallHeap)) /
                            double(options.entries - kSmallList);
    std::printf("longest single AddEntry while the list grew to %d entries: %.2f ms\n",
                options.entries, Seconds(large.longestAdd) * 1000);
    const int rows = largeView->viewport()->height() / largeView->rowHeight(0);
    std::printf("screen: %d rows x %d columns\n", rows, largeView->Model()->columnCount());

    PaintTime smallBest;
    PaintTime largeBest;
    for (int round = 0; round < options.rounds; ++round) {
        ShowProgress(round, options.rounds);
        // Alternating which goes first spreads a neighbour's burst over both.
        if (round % 2 == 0) {
            smallBest.KeepBest(PaintScreens(*smallView, options.screens, random));
            largeBest.KeepBest(PaintScreens(*largeView, options.screens, random));
        } else {
            largeBest.KeepBest(PaintScreens(*largeView, options.screens, random));
            smallBest.KeepBest(PaintScreens(*smallView, options.screens, random));
        }
    }
    ShowProgress(options.rounds, options.rounds);
    std::printf("paint %d screens, processor time: %d entries %.3f s, %d entries %.3f s, "
                "ratio %.2f (goal <= 1.2)\n",
                options.screens, options.entries, largeBest.cpu, kSmallList, smallBest.cpu,
                largeBest.cpu / smallBest.cpu);
    std::printf("paint %d screens, wall time: %d entries %.3f s, %d entries %.3f s, ratio %.2f\n",
                options.screens, options.entries, largeBest.wall, kSmallList, smallBest.wall,
                largeBest.wall / smallBest.wall);
    std::printf("memory the view adds: %d entries %zu bytes, %d entries %zu bytes, "
                "%.1f bytes per entry (goal <= 16)\n",
                options.entries, largeHeap, kSmallList, smallHeap, perEntry);

    // The list starts each round in the random order of its sizes, a key other than the name.
    IndexedEntryList& list = large.engine.WorkList();
    double engineBest = 1e30;
    double plainBest = 1e30;
    double pointerBest = 1e30;
    for (int round = 0; round < options.rounds; ++round) {
        ShowProgress(round, options.rounds);
        large.engine.SortByColumnKey(round % 2 == 0 ? SortBySize : SortByTime, true);
        large.engine.JoinSort();
        std::vector<std::string> names;
        names.reserve(size_t(options.entries));
        for (int32_t i = 0; i < list.Count(); ++i) names.emplace_back(list.EntryAt(i)->Name());
        std::vector<const FileEntry*> pointers;
        pointers.reserve(size_t(options.entries));
        for (int32_t i = 0; i < list.Count(); ++i) pointers.push_back(list.EntryAt(i));
        Clock::time_point start = Clock::now();
        std::sort(names.begin(), names.end(), FoldedLess);
        plainBest = std::min(plainBest, Seconds(Clock::now() - start));
        start = Clock::now();
        std::sort(pointers.begin(), pointers.end(), [](const FileEntry* a, const FileEntry* b) {
            return strcasecmp(a->Name().data(), b->Name().data()) < 0;
        });
        pointerBest = std::min(pointerBest, Seconds(Clock::now() - start));

        start = Clock::now();
        large.engine.SortByColumnKey(SortByName, true);
        large.engine.JoinSort();
        engineBest = std::min(engineBest, Seconds(Clock::now() - start));
        for (int32_t i = 0; i < list.Count(); i += 997) {
            if (names[size_t(i)] != list.EntryAt(i)->Name()) {
                std::fprintf(stderr, "the engine's order differs at %d\n", i);
                return 1;
            }
        }
    }
    ShowProgress(options.rounds, options.rounds);
    std::printf("sort %d names: engine %.3f s, std::sort %.3f s, ratio %.2f (goal <= 2)\n",
                options.entries, engineBest, plainBest, engineBest / plainBest);
    // The same names sorted where they lie, in the entries, without a lock: what the engine's
    // own memory layout costs, apart from its sort and its locking.
    std::printf("  std::sort of the entries by name, in place: %.3f s, engine / that %.2f\n",
                pointerBest, engineBest / pointerBest);
    return 0;
}

}  // namespace
}  // namespace velquist::bench

int main(int argc, char** argv) {
    velquist::bench::Options options;
    const int status = velquist::bench::ParseOptions(argc, argv, options);
    if (status >= 0) return status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return velquist::bench::Run(options);
}
