#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "algo/algorithm_id.h"
#include "settings/list_format.h"
#include "platform/process.h"

namespace velquist {

// One of the two path histories of the input and output boxes, most recent entry first.
struct PathHistory {
    int32_t MaxCount = 10;  // most entries kept while the program runs
    std::vector<std::string> entries;
};

// What an update handler shows for a menu command.
struct CommandState {
    bool enabled = true;
    bool checked = false;
};

// The menu commands that pick a priority: three groups of five (while active, while another
// program is active, while minimized), each running from high to idle.
inline constexpr int32_t kPriorityCommandFirst = 3501;
inline constexpr int32_t kPriorityCommandLast = 3515;

// The list window's six fixed columns, then one per algorithm.
inline constexpr int kColumnWidthCount = 6 + kAlgorithmCount;

// Every user choice of the program. It is filled once at start-up, first by the command line and
// then from the settings file, which does not overwrite what the command line chose, and written
// back in full once at exit of the windows (a run without a window never writes it); in between
// only the user interface changes it. Fields named like a
// settings key hold that key's value.
//
// Constructed, the algorithm and format choices are all 0: when the command line names
// algorithms, the file's choices are skipped and the unnamed algorithms must stay off.
// The options of a check that scripts written for sha256sum -c rely on, with their meaning.
enum CheckOption : int32_t {
    kCheckQuiet = 1,          // print only the files that fail
    kCheckStatus = 2,         // print no verdicts; the exit status says
    kCheckIgnoreMissing = 4,  // listed files that do not exist are neither shown nor counted
    kCheckStrict = 8,         // a line of the list that is not understood fails the check
    kCheckWarn = 16,          // warn about each such line
};

class AppSettings {
  public:
    AppSettings();

    // [Window]. "Top" holds the left edge and "Left" the top edge; -10000 means never stored.
    int32_t Top = -10000;
    int32_t Left = -10000;
    int32_t cx = -10000;
    int32_t cy = -10000;
    int32_t Maximized = 0;
    int32_t AlwaysOnTop = 0;

    // [Option]
    int32_t CalcCRC16 = 0;
    int32_t CalcCRC32 = 0;
    int32_t CalcMD5 = 0;
    int32_t CalcSHA1 = 0;
    int32_t CalcSHA256 = 0;
    int32_t CalcSHA384 = 0;
    int32_t CalcSHA512 = 0;
    int32_t CalcRIPEMD128 = 0;
    int32_t CalcRIPEMD160 = 0;
    int32_t CalcRIPEMD256 = 0;
    int32_t CalcRIPEMD320 = 0;
    int32_t CalcSHA224 = 0;
    int32_t CalcSHA3_224 = 0;
    int32_t CalcSHA3_256 = 0;
    int32_t CalcSHA3_384 = 0;
    int32_t CalcSHA3_512 = 0;
    int32_t CalcBLAKE2b = 0;
    int32_t CalcBLAKE3 = 0;
    int32_t CalcXXH32 = 0;
    int32_t CalcXXH64 = 0;
    int32_t CalcXXH3 = 0;
    int32_t CalcXXH128 = 0;
    int32_t WinCRC = 0;
    int32_t FCTbyCRC = 0;
    int32_t Extension = 0;
    int32_t Extension2 = 0;
    // The checksum files of the usual Linux tools (ListFormat bits 16, 32 and 64).
    int32_t GNU = 0;
    int32_t BSD = 0;
    int32_t SFV = 0;
    int32_t Subfolder = 0;
    int32_t FileAccessNoBuffering = 0;
    int32_t HashXor = 0;
    int32_t OutTxtXor = 0;
    int32_t DisplayFullPath = 0;
    int32_t CalcHashAutoStart = 1;
    int32_t ListMode = 1;
    int32_t DisplaySmallLetter = 0;
    int32_t DisplayQuery1 = 1;
    int32_t ProcessPriorityActive = 2;  // 0 idle ... 4 high; see PriorityClassOfValue
    int32_t ProcessPriorityNonActive = 2;
    int32_t ProcessPriorityMinimize = 2;
    int32_t LV_GridLines = 0;
    std::string LV_FontName = "MS UI Gothic";
    int32_t LV_FontPoint = 90;  // tenths of a point
    // A job without a window goes on past files it cannot read (also --keep-going).
    int32_t KeepGoing = 0;
    // The code page (an iconv name) that a hash list which is not valid UTF-8 is read in: lists
    // written on Windows with Japanese or Korean names.
    std::string ListCodePage = "CP932";
    // Threads that hash: 0 one per processor, 1 one file and one algorithm at a time.
    int32_t HashThreads = 0;
    static constexpr int32_t kMaxHashThreads = 1024;
    // The language of the windows and messages: "en" for English; empty follows the desktop's
    // locale; anything else keeps the original texts.
    std::string Language;

    // [InComboBox], [OutComboBox]
    PathHistory InComboBox;
    PathHistory OutComboBox;

    // [ColumnWidth] of the file list and [ColumnWidth2] of the error list, keys "01" to "17".
    // -100 in the first slot means the column has never been sized.
    std::array<int32_t, kColumnWidthCount> ColumnWidth{};
    std::array<int32_t, kColumnWidthCount> ColumnWidth2{};

    // Run state that is never stored.
    std::string outputPath;
    std::vector<std::string> inputPaths;  // pending inputs, from the command line or a window
    std::string checkPath;                // hash list to verify the inputs against, if given
    std::string convertPath;              // hash list to rewrite in the chosen formats, if given
    std::string updatePath;               // hash list to bring up to date with its files, if given
    bool rehash = false;                  // an update reads every file, trusting no row
    bool restart = false;                 // a batch job ignores the journal of an earlier run
    // The conversion dialog's last inputs, offered again when it next opens (also after a
    // conversion that failed, so the user corrects them instead of typing them again).
    std::string convertSource;
    std::string convertDestination;
    ListFormat convertFormats = 0;
    bool run = false;
    bool bgRun = false;
    bool verbose = false;                 // the verification also lists the matching files
    bool keepGoing = false;               // --keep-going; KeepGoing from the file adds to it
    int32_t checkOptions = 0;             // kCheck* bits: what scripts ask of a check
    int32_t threads = -1;                 // --threads=N; -1 takes HashThreads
    // Set by the command line so that loading skips the corresponding keys.
    bool algorithmsOverride = false;
    bool formatsOverride = false;
    bool subfolderOverride = false;
    bool modeOverride = false;
    // Whether the below-normal and above-normal classes exist; without them the values 1 and 3
    // read from the file become 2 and their menu commands are disabled.
    bool intermediatePriorityClasses = true;
    // One-shot: offering a path as a hash list asks first when this and DisplayQuery1 are set.
    bool askAsHashList = true;
    // One-shot (--files): the command line's inputs are files to hash, a single hash list
    // among them too, so the window registers them without offering to check one.
    bool inputsAreFiles = false;
    // Set by LoadSettings when a settings file exists but could not be used (no text, too
    // large, unreadable): the sentence that tells the user so, naming the file and the reason.
    // Empty otherwise. Such a file is never overwritten, so the user's own sections survive.
    std::string ignoredFileNote;

    // Reads the settings file; every key that is missing, and every key at all when the file is
    // missing or unreadable, takes its default. Returns 0 or the error that kept the file from
    // being read (an errno value or IniFile::kNotText); the settings are usable either way. A
    // file that exists but was not read sets ignoredFileNote.
    int LoadSettings();
    int LoadSettings(const std::string& path);
    // Writes every key, keeping what else the file holds. A file that exists but cannot be read
    // as settings is left alone: its error is returned, as LoadSettings would. Returns 0 or an
    // error; the old file is untouched on failure.
    int SaveSettings() const;
    int SaveSettings(const std::string& path) const;

    AlgorithmMask AlgorithmMaskFromSettings() const;
    // The CalcXXX value of the algorithm of bit index (0 to kAlgorithmCount - 1).
    int32_t& CalcValue(int index);
    void SetAlgorithmsFromMask(AlgorithmMask mask);
    ListFormat ListFormatFromSettings() const;
    // The threads a job may hash on: --threads when given, else HashThreads; 0 one per
    // processor. Values out of range count as 0.
    int32_t HashThreadsFromSettings() const;
    void SetListFormats(ListFormat formats);

    void SetPriorityFromCommand(int32_t command);
    // Disabled for a class the process could not undo (PriorityClassAvailable) and for the
    // intermediate classes when they are missing; checked for the stored value.
    CommandState PriorityCommandState(int32_t command) const;

    void AddInputHistory(std::string_view text) { AddHistory(InComboBox, text); }
    void AddOutputHistory(std::string_view text) { AddHistory(OutComboBox, text); }

    // Stores the list font's face name and size; the windows build the font from them.
    void SetListFont(std::string_view faceName, int32_t pointSize);

  private:
    static void AddHistory(PathHistory& history, std::string_view text);
};

// The settings file: velquist.ini in the user's configuration folder ($XDG_CONFIG_HOME, by
// default ~/.config) under velquist/, unless a file named like the executable with ".ini" already
// exists beside it (a portable install). Empty when neither applies.
std::string SettingsFilePath();
// The same for a given executable path.
std::string SettingsFilePathFor(std::string executable);

// Every value SaveSettings stores, one "Section/Key=value" line each, in the order written:
// two settings objects that give the same lines make the same settings file.
std::vector<std::string> StoredSettingsLines(const AppSettings& settings);

// Why the settings file could not be read or written, for an error LoadSettings or SaveSettings
// returned: the system's text, or what is wrong with the file's content.
std::string SettingsFileErrorText(int error);

// The priority class a stored priority value stands for: 0 idle, 1 below normal, 2 normal,
// 3 above normal, 4 high. Other values give normal.
PriorityClass PriorityClassOfValue(int32_t value);

}  // namespace velquist
