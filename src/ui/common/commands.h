#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "algo/algorithm_id.h"
#include "settings/app_settings.h"
#include "hashlist/conversion.h"

class QAction;
class QMenu;
class QWidget;

namespace velquist {

class HashEngine;

// Command ids of the windows' menus and buttons. An action carries its id as data, so every
// menu item, button and accelerator of one command lands in one handler.
enum Command : int {
    kCmdOk = 1,  // the run button of the basic window
    kCmdCancel = 2,
    kCmdTaskTray = 3,
    kCmdPauseButton = 4,
    kCmdChooseInputFiles = 1002,
    kCmdChooseOutputFile = 1003,
    kCmdChooseInputFolder = 1004,
    kCmdChooseOutputFolder = 1005,
    kCmdSubfolder = 1015,
    kCmdSwitchMode = 131,
    kCmdNoBuffering = 140,
    kCmdKeepGoing = 160,  // our own: the batch job goes on past files it cannot read
    kCmdAbout = 141,
    kCmdSpeed = 142,
    kCmdReadme = 143,
    kCmdExit = 144,
    kCmdHashXor = 154,
    kCmdOutTxtXor = 155,
    kCmdCompare = 182,
    kCmdSmallLetter = 183,
    kCmdQuery1 = 186,
    kCmdAlwaysOnTop = 202,
    kCmdWebSite = 209,
    kCmdConvert = 215,
    kCmdRun = 2000,
    kCmdCancelAll = 2001,
    kCmdPause = 2002,
    kCmdAlgorithmFirst = 3001,  // to 3022, in algorithm order
    kCmdFormatFirst = 3100,     // to 3106, list format bits 1 to 64

    // The list window's own.
    kCmdAutoStart = 158,
    kCmdRelativePaths = 184,
    kCmdFont = 203,
    kCmdGridLines = 213,
    kCmdPaste = 217,
    kCmdRemoveAll = 2003,
    kCmdRerunAll = 2005,
    kCmdOutputSelected = 2006,
    kCmdCopyFiles = 2020,
    kCmdCutFiles = 2021,
    kCmdTrash = 2022,
    kCmdRunSelected = 2031,
    kCmdRerunSelected = 2032,
    kCmdCancelSelected = 2033,
    kCmdRemoveSelected = 2034,
    kCmdCopyDigestFirst = 2100,   // to 2121: one digest of the first selected row
    kCmdCopyWinCrcFirst = 3600,   // to 3621: the selected rows as a WinCRC list
    kCmdCopyLftFirst = 3700,      // to 3721: as a .lft list
    kCmdCopyLstFirst = 3800,      // to 3821: as a .lst list
    kCmdCopyAlstAll = 3900,       // every algorithm as an .alst list
    kCmdAccelCopy = 32771,
    kCmdAccelSelectAll = 32772,
    kCmdAccelCut = 32773,
    kCmdAccelPaste = 32774,
};

// Our four layouts, then the checksum files of the usual Linux tools (list format bits 1 to 64).
inline constexpr int kFormatCount = 7;

// The program's title and the About box's texts.
QString WindowTitle();

// The label of a list format's check box, by its bit number.
QString FormatLabel(int index);

// Adds a menu item for a command; checkable items show the value of a toggle.
QAction* AddCommand(QMenu* menu, int id, const QString& text, bool checkable = false);
// The menu item of an algorithm by bit index: "CRC16(&1)" ... "RIPEMD-320(&B)" ... "XXH128(&M)".
QString AlgorithmMenuItem(int index);
// The menu items of the algorithms and of the priorities (a submenu of three groups of five).
void AddAlgorithmCommands(QMenu* menu);
void AddPriorityMenu(QMenu* menu);

// Sets every command item below root from the update rule: enabled, checked, text. Called when
// a menu opens, as the menus always showed the state of that moment.
void UpdateCommands(QWidget* root, const std::function<CommandState(int)>& state);

// The commands both main windows share.
QString AboutText();

// The names the lists cannot carry, one quoted name and its reason a line (such names often
// begin or end in blanks), the first twenty and then the count of all.
QString UncarriedNamesLines(const std::vector<UncarriedName>& names);
void ShowAboutBox(QWidget* parent);
// The README: the installed one, else the source tree's (a program run from its build folder).
QString ReadmePath();
void OpenReadme(QWidget* parent);
// The web site's address, set when the program is built; empty when there is none.
QString WebSiteAddress();
void OpenWebSite(QWidget* parent);
// The speed benchmark; afterwards the priority of the window's activation state again.
void RunSpeedDialog(QWidget* parent, HashEngine& engine);
// The conversion dialog, the conversion and its report.
void RunConversion(QWidget* parent, AppSettings& settings, HashEngine& engine);
// Offers a path as a hash list to read: no for a name no hash list has; otherwise asks when the
// user wants to be asked and this is the first offer since the flag was set.
bool OfferAsHashList(QWidget* parent, AppSettings& settings, const QString& path);
// Asks whether the running job is to be cancelled so that the program can quit.
bool AskToCancelJobAndQuit(QWidget* parent);
// Keeps the window above the others, or stops doing so, as far as the window system allows.
void ApplyStayOnTop(QWidget* window, bool onTop);

}  // namespace velquist
