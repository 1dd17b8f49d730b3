#include "settings/app_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "settings/ini_file.h"

namespace velquist {
namespace {

using testing::ReadText;
using testing::ScratchFolder;
using testing::WriteText;

std::string ColumnLines(const char* section, int first, int step) {
    std::string text = std::string("[") + section + "]\n";
    for (int n = 1; n <= kColumnWidthCount; ++n) {
        text += (n < 10 ? "0" : "") + std::to_string(n) + "=" +
                std::to_string(first + (n - 1) * step) + "\n";
    }
    return text;
}

void ExpectDefaults(const AppSettings& s) {
    EXPECT_EQ(s.AlgorithmMaskFromSettings(), AlgoCrc16);
    EXPECT_EQ(s.ListFormatFromSettings(), kListWinCrc);
    EXPECT_EQ(s.ListCodePage, "CP932");
    EXPECT_EQ(s.Language, "");
    EXPECT_EQ(s.ListMode, 1);
    EXPECT_EQ(s.Top, -10000);
    EXPECT_EQ(s.Left, -10000);
    EXPECT_EQ(s.cx, -10000);
    EXPECT_EQ(s.cy, -10000);
    EXPECT_EQ(s.DisplayFullPath, 1);
    EXPECT_EQ(s.CalcHashAutoStart, 1);
    EXPECT_EQ(s.DisplayQuery1, 1);
    EXPECT_EQ(s.Subfolder, 0);
    EXPECT_EQ(s.ProcessPriorityActive, 2);
    EXPECT_EQ(s.ProcessPriorityNonActive, 2);
    EXPECT_EQ(s.ProcessPriorityMinimize, 2);
    EXPECT_EQ(s.LV_FontName, "MS UI Gothic");
    EXPECT_EQ(s.LV_FontPoint, 90);
    EXPECT_EQ(s.KeepGoing, 0);
    EXPECT_EQ(s.InComboBox.MaxCount, 10);
    EXPECT_TRUE(s.InComboBox.entries.empty());
    EXPECT_TRUE(s.OutComboBox.entries.empty());
    EXPECT_EQ(s.ColumnWidth[0], -100);
    EXPECT_EQ(s.ColumnWidth2[16], 100);
}

TEST(AppSettings, MissingOrCorruptFileGivesTheDefaults) {
    ScratchFolder scratch;
    {
        AppSettings settings;
        EXPECT_EQ(settings.AlgorithmMaskFromSettings(), 0) << "constructed without algorithms";
        EXPECT_EQ(settings.LoadSettings(scratch / "missing.ini"), ENOENT);
        ExpectDefaults(settings);
    }
    struct Case {
        std::string text;
        int loaded;  // a file that is no text is ignored and kept; text of any shape is settings
    };
    const Case cases[] = {
        {std::string("[Option]\nCalcMD5=1\n\0\0\0garbage", 28), IniFile::kNotText},
        {"\xff\xfe[[[\n=]]\n[Option\n=\n[]\n==\n\"\n", 0},
    };
    for (const Case& c : cases) {
        WriteText(scratch / "corrupt.ini", c.text);
        AppSettings settings;
        EXPECT_EQ(settings.LoadSettings(scratch / "corrupt.ini"), c.loaded);
        ExpectDefaults(settings);
        EXPECT_EQ(settings.ignoredFileNote.empty(), c.loaded == 0);
        EXPECT_EQ(settings.SaveSettings(scratch / "corrupt.ini"), c.loaded);
        if (c.loaded != 0) {
            EXPECT_EQ(ReadText(scratch / "corrupt.ini"), c.text) << "an ignored file was replaced";
            continue;
        }
        AppSettings reread;
        EXPECT_EQ(reread.LoadSettings(scratch / "corrupt.ini"), 0);
        ExpectDefaults(reread);
    }
}

TEST(AppSettings, SavesEveryKeyInOrderAndReadsItBack) {
    AppSettings s;
    s.Top = 11, s.Left = 12, s.cx = 13, s.cy = 14, s.Maximized = 1, s.AlwaysOnTop = 1;
    s.SetAlgorithmsFromMask(kAllAlgorithms & ~AlgoCrc16);
    s.SetListFormats(kEveryListFormat & ~kListWinCrc & ~kListBsd);
    s.ListCodePage = "CP949";
    s.Language = "en";
    s.Subfolder = 1, s.FileAccessNoBuffering = 1, s.HashXor = 1, s.OutTxtXor = 1;
    s.DisplayFullPath = 0, s.CalcHashAutoStart = 0, s.ListMode = 0, s.DisplaySmallLetter = 1;
    s.DisplayQuery1 = 0, s.ProcessPriorityActive = 4, s.ProcessPriorityNonActive = 0;
    s.ProcessPriorityMinimize = 3, s.LV_GridLines = 1, s.KeepGoing = 1;
    s.HashThreads = 3;
    s.SetListFont("Noto Sans CJK JP", 105);
    s.InComboBox.MaxCount = 12;
    s.InComboBox.entries = {R"("/a b/x" "/c/y")", "/plain path", R"(x "y")"};
    s.OutComboBox.MaxCount = 3;
    s.OutComboBox.entries = {"/out/list.txt"};
    for (int i = 0; i < kColumnWidthCount; ++i) {
        s.ColumnWidth[size_t(i)] = 24 + i;
        s.ColumnWidth2[size_t(i)] = -i * 10;
    }

    ScratchFolder scratch;
    ASSERT_EQ(s.SaveSettings(scratch / "a.ini"), 0);
    const std::string expected =
        "[Window]\nTop=11\nLeft=12\ncx=13\ncy=14\nMaximized=1\nAlwaysOnTop=1\n\n"
        "[Option]\nCalcCRC16=0\nCalcCRC32=1\nCalcMD5=1\nCalcSHA1=1\nCalcSHA256=1\n"
        "CalcSHA384=1\nCalcSHA512=1\nCalcRIPEMD128=1\nCalcRIPEMD160=1\nCalcRIPEMD256=1\n"
        "CalcRIPEMD320=1\nCalcSHA224=1\nCalcSHA3_224=1\nCalcSHA3_256=1\nCalcSHA3_384=1\n"
        "CalcSHA3_512=1\nCalcBLAKE2b=1\nCalcBLAKE3=1\nCalcXXH32=1\nCalcXXH64=1\nCalcXXH3=1\n"
        "CalcXXH128=1\nWinCRC=0\nFCTbyCRC=1\nExtension=1\nExtension2=1\nGNU=1\nBSD=0\n"
        "SFV=1\nSubfolder=1\n"
        "FileAccessNoBuffering=1\nHashXor=1\nOutTxtXor=1\nDisplayFullPath=0\n"
        "CalcHashAutoStart=0\nListMode=0\nDisplaySmallLetter=1\nDisplayQuery1=0\n"
        "ProcessPriorityActive=4\nProcessPriorityNonActive=0\nProcessPriorityMinimize=3\n"
        "LV_GridLines=1\nLV_FontName=Noto Sans CJK JP\nLV_FontPoint=105\nKeepGoing=1\nListCodePage=CP949\n"
        "HashThreads=3\nLanguage=en\n\n"
        "[InComboBox]\nMaxCount=12\nString01=\"/a b/x\" \"/c/y\"\nString02=/plain path\n"
        "String03=x \"y\"\n\n"
        "[OutComboBox]\nMaxCount=3\nString01=/out/list.txt\n\n" +
        ColumnLines("ColumnWidth", 24, 1) + "\n" + ColumnLines("ColumnWidth2", 0, -10);
    EXPECT_EQ(ReadText(scratch / "a.ini"), expected);

    AppSettings read;
    ASSERT_EQ(read.LoadSettings(scratch / "a.ini"), 0);
    EXPECT_EQ(read.InComboBox.entries, s.InComboBox.entries) << "history texts must not change";
    EXPECT_EQ(read.AlgorithmMaskFromSettings(), kAllAlgorithms & ~AlgoCrc16);
    EXPECT_EQ(read.ListFormatFromSettings(), kEveryListFormat & ~kListWinCrc & ~kListBsd);
    EXPECT_EQ(read.ListCodePage, "CP949");
    EXPECT_EQ(read.Language, "en");
    EXPECT_EQ(read.LV_FontName, "Noto Sans CJK JP");
    EXPECT_EQ(read.KeepGoing, 1);
    EXPECT_EQ(read.HashThreads, 3);
    EXPECT_EQ(read.ColumnWidth2, s.ColumnWidth2);
    ASSERT_EQ(read.SaveSettings(scratch / "b.ini"), 0);
    EXPECT_EQ(ReadText(scratch / "b.ini"), expected);
}

TEST(AppSettings, KeepsWhatItDoesNotKnowAndDropsStaleHistoryEntries) {
    ScratchFolder scratch;
    const std::string path = scratch / "v.ini";
    WriteText(path,
              "; notes of the user\n"
              "[Window]\nTOP=5\nPluginKey=1\n"
              "[InComboBox]\nString01=\"/quoted/by hand\"\nString02=/b\nString03=/c\n"
              "String04=/d\nString1=not a history key\n"
              "[Elsewhere]\nkey=value\n");
    AppSettings s;
    s.LoadSettings(path);
    EXPECT_EQ(s.Top, 5);
    EXPECT_EQ(s.InComboBox.entries,
              (std::vector<std::string>{"/quoted/by hand", "/b", "/c", "/d"}));
    s.InComboBox.entries = {"/new", "", "/b"};  // an empty entry is skipped but counted
    ASSERT_EQ(s.SaveSettings(path), 0);

    std::string text = ReadText(path);
    EXPECT_TRUE(text.starts_with("; notes of the user\n[Window]\nTOP=5\nPluginKey=1\n")) << text;
    EXPECT_NE(text.find("[Elsewhere]\nkey=value\n"), std::string::npos);
    EXPECT_NE(text.find("String01=/new\nString03=/b\nString1=not a history key\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("String02"), std::string::npos);
    EXPECT_EQ(text.find("String04"), std::string::npos);
    AppSettings read;
    read.LoadSettings(path);
    EXPECT_EQ(read.InComboBox.entries, (std::vector<std::string>{"/new", "/b"}));
}

TEST(AppSettings, HistoryOfFifteenIsWrittenInFullAndReadAsTen) {
    AppSettings s;
    s.OutComboBox.MaxCount = 15;
    for (int i = 1; i <= 16; ++i) s.AddOutputHistory("/out/" + std::to_string(i));
    ASSERT_EQ(s.OutComboBox.entries.size(), 15u);
    EXPECT_EQ(s.OutComboBox.entries.front(), "/out/16");

    ScratchFolder scratch;
    ASSERT_EQ(s.SaveSettings(scratch / "h.ini"), 0);
    EXPECT_NE(ReadText(scratch / "h.ini").find("String15=/out/2\n"), std::string::npos);
    AppSettings read;
    read.LoadSettings(scratch / "h.ini");
    EXPECT_EQ(read.OutComboBox.MaxCount, 15);
    ASSERT_EQ(read.OutComboBox.entries.size(), 10u);
    EXPECT_EQ(read.OutComboBox.entries.back(), "/out/7");
}

TEST(AppSettings, AddingToAHistory) {
    AppSettings s;
    s.InComboBox.MaxCount = 3;
    for (const char* text : {"/a", "/b", "", "/c", "/A", "/b"}) s.AddInputHistory(text);
    // Empty text ignored; a repeat moves to the head; case matters; the oldest falls out.
    EXPECT_EQ(s.InComboBox.entries, (std::vector<std::string>{"/b", "/A", "/c"}));
}

TEST(AppSettings, LoadingSkipsTheChoicesOfTheCommandLine) {
    ScratchFolder scratch;
    WriteText(scratch / "o.ini",
              "[Option]\nCalcCRC16=1\nCalcCRC32=1\nWinCRC=1\nExtension2=1\nSubfolder=1\n"
              "ListMode=1\nHashXor=1\n");
    AppSettings s;
    s.SetAlgorithmsFromMask(AlgoMd5);
    s.SetListFormats(kListFormat1);
    s.Subfolder = 0;
    s.ListMode = 0;
    s.algorithmsOverride = s.formatsOverride = s.subfolderOverride = s.modeOverride = true;
    s.LoadSettings(scratch / "o.ini");
    EXPECT_EQ(s.AlgorithmMaskFromSettings(), AlgoMd5);
    EXPECT_EQ(s.ListFormatFromSettings(), kListFormat1);
    EXPECT_EQ(s.Subfolder, 0);
    EXPECT_EQ(s.ListMode, 0);
    EXPECT_EQ(s.HashXor, 1);

    // What the command line chose is what the file holds afterwards.
    ASSERT_EQ(s.SaveSettings(scratch / "o.ini"), 0);
    AppSettings next;
    next.LoadSettings(scratch / "o.ini");
    EXPECT_EQ(next.AlgorithmMaskFromSettings(), AlgoMd5);
    EXPECT_EQ(next.ListFormatFromSettings(), kListFormat1);
    EXPECT_EQ(next.Subfolder, 0);
    EXPECT_EQ(next.ListMode, 0);
}

TEST(AppSettings, PriorityValuesFromTheFileAreKeptInRange) {
    ScratchFolder scratch;
    WriteText(scratch / "p.ini",
              "[Option]\nProcessPriorityActive=3\nProcessPriorityNonActive=1\n"
              "ProcessPriorityMinimize=7\n");
    AppSettings s;
    s.LoadSettings(scratch / "p.ini");
    EXPECT_EQ(s.ProcessPriorityActive, 3);
    EXPECT_EQ(s.ProcessPriorityNonActive, 1);
    EXPECT_EQ(s.ProcessPriorityMinimize, 2) << "no class has the value 7";

    AppSettings old;
    old.intermediatePriorityClasses = false;
    old.LoadSettings(scratch / "p.ini");
    EXPECT_EQ(old.ProcessPriorityActive, 2);
    EXPECT_EQ(old.ProcessPriorityNonActive, 2);
}

PriorityClass ClassOfCommand(int32_t command) {
    return PriorityClassOfValue(4 - (command - kPriorityCommandFirst) % 5);
}

TEST(AppSettings, PriorityCommands) {
    struct Case {
        int32_t command;
        int32_t active, nonActive, minimize;  // after the command, starting from 2, 2, 2
    };
    const Case cases[] = {
        {3501, 4, 2, 2}, {3503, 2, 2, 2}, {3505, 0, 2, 2}, {3506, 2, 4, 2}, {3510, 2, 0, 2},
        {3511, 2, 2, 4}, {3514, 2, 2, 1}, {3515, 2, 2, 0}, {3500, 2, 2, 2}, {3516, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        AppSettings s;
        s.SetPriorityFromCommand(c.command);
        EXPECT_EQ(s.ProcessPriorityActive, c.active);
        EXPECT_EQ(s.ProcessPriorityNonActive, c.nonActive);
        EXPECT_EQ(s.ProcessPriorityMinimize, c.minimize);
        bool inRange = c.command >= kPriorityCommandFirst && c.command <= kPriorityCommandLast;
        CommandState state = s.PriorityCommandState(c.command);
        // An ordinary user cannot undo a class below its reach, so such commands are greyed.
        EXPECT_EQ(state.enabled, inRange && PriorityClassAvailable(ClassOfCommand(c.command)));
        EXPECT_EQ(state.checked, inRange);
    }

    AppSettings s;
    EXPECT_FALSE(s.PriorityCommandState(3501).checked);
    s.intermediatePriorityClasses = false;
    for (int32_t command = kPriorityCommandFirst; command <= kPriorityCommandLast; ++command) {
        bool intermediate = command == 3502 || command == 3504 || command == 3507 ||
                            command == 3509 || command == 3512 || command == 3514;
        EXPECT_EQ(s.PriorityCommandState(command).enabled,
                  !intermediate && PriorityClassAvailable(ClassOfCommand(command)))
            << command;
    }
}

TEST(AppSettings, MasksAndFields) {
    AppSettings s;
    s.SetAlgorithmsFromMask(AlgoMd5 | AlgoRipemd320 | (1 << kAlgorithmCount));  // nor bits above
    EXPECT_EQ(s.CalcMD5, 1);
    EXPECT_EQ(s.CalcRIPEMD320, 1);
    EXPECT_EQ(s.CalcCRC16, 0);
    EXPECT_EQ(s.AlgorithmMaskFromSettings(), AlgoMd5 | AlgoRipemd320);
    s.CalcSHA1 = 7;  // any nonzero value selects
    EXPECT_EQ(s.AlgorithmMaskFromSettings(), AlgoMd5 | AlgoSha1 | AlgoRipemd320);

    s.SetListFormats(kListFctByCrc | kListFormat2);
    EXPECT_EQ(s.WinCRC, 0);
    EXPECT_EQ(s.FCTbyCRC, 1);
    EXPECT_EQ(s.Extension, 0);
    EXPECT_EQ(s.Extension2, 1);
    EXPECT_EQ(s.ListFormatFromSettings(), kListFctByCrc | kListFormat2);
}

TEST(AppSettings, SavingFailsWithoutHarm) {
    ScratchFolder scratch;
    AppSettings s;
    WriteText(scratch / "file", "x");
    EXPECT_EQ(s.SaveSettings(scratch / "file/v.ini"), ENOTDIR);
    EXPECT_EQ(s.SaveSettings(""), ENOENT);

    // A missing configuration folder is created.
    EXPECT_EQ(s.SaveSettings(scratch / "config/velquist/velquist.ini"), 0);

    // A file that exists but cannot be read is not replaced: its keys would be lost. Root reads
    // every file, so the save runs as an ordinary user, whose own file it then is.
    const std::string unreadable = scratch / "unreadable.ini";
    WriteText(unreadable, "[Mine]\nkey=1\n");
    ASSERT_EQ(chmod(unreadable.c_str(), 0222), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(unreadable.c_str(), 65534, 65534), 0);
    }
    ExpectAsOrdinaryUser(scratch, [&] { return s.SaveSettings(unreadable) == EACCES ? 0 : 1; });
    chmod(unreadable.c_str(), 0644);
    EXPECT_EQ(ReadText(unreadable), "[Mine]\nkey=1\n");
}

TEST(AppSettings, SettingsFileLocation) {
    ScratchFolder scratch;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const bool hadValue = saved != nullptr;
    const std::string savedText = hadValue ? saved : "";
    setenv("XDG_CONFIG_HOME", (scratch / "xdg").c_str(), 1);

    // An ordinary install, even in a folder it could write: the configuration folder.
    const std::string program = scratch / "bin/velquist";
    scratch.Write("bin/velquist", "");
    EXPECT_EQ(SettingsFilePathFor(program), scratch / "xdg/velquist/velquist.ini");
    EXPECT_EQ(SettingsFilePathFor(scratch / "missing/velquist"),
              scratch / "xdg/velquist/velquist.ini");
    EXPECT_EQ(SettingsFilePathFor(""), scratch / "xdg/velquist/velquist.ini");
    // A portable install: the file beside the program exists already.
    scratch.Write("bin/velquist.ini", "");
    EXPECT_EQ(SettingsFilePathFor(program), scratch / "bin/velquist.ini");
    EXPECT_EQ(SettingsFilePathFor(scratch / "bin/velquist.bin"), scratch / "bin/velquist.ini");
    // A folder of that name is no settings file.
    scratch.MakeFolder("other/velquist.ini");
    EXPECT_EQ(SettingsFilePathFor(scratch / "other/velquist"),
              scratch / "xdg/velquist/velquist.ini");
    EXPECT_TRUE(SettingsFilePath().ends_with(".ini"));

    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(SettingsFilePathFor(program + "x"), home + "/.config/velquist/velquist.ini");
    }
    if (hadValue) {
        setenv("XDG_CONFIG_HOME", savedText.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

// Dropping thousands of files on the input box made one history entry of megabytes, which the
// file carried from run to run: entries over 4 KiB are neither kept nor read back.
TEST(AppSettings, HistoryEntriesAreLimitedTo4KiB) {
    ScratchFolder scratch;
    const std::string atLimit(4096, 'a');
    const std::string overLimit(4097, 'b');
    AppSettings s;
    s.AddInputHistory("short");
    s.AddInputHistory(overLimit);
    s.AddInputHistory(atLimit);
    s.AddOutputHistory(overLimit);
    EXPECT_EQ(s.InComboBox.entries, (std::vector<std::string>{atLimit, "short"}));
    EXPECT_TRUE(s.OutComboBox.entries.empty());

    WriteText(scratch / "big.ini", "[InComboBox]\nString01=" + overLimit + "\nString02=kept\n");
    AppSettings read;
    read.LoadSettings(scratch / "big.ini");
    EXPECT_EQ(read.InComboBox.entries, std::vector<std::string>{"kept"});
    ASSERT_EQ(read.SaveSettings(scratch / "big.ini"), 0);
    const std::string text = ReadText(scratch / "big.ini");
    EXPECT_EQ(text.find(overLimit), std::string::npos) << "the oversized entry was written back";
    EXPECT_LT(text.size(), 4096u);
}

}  // namespace
}  // namespace velquist
