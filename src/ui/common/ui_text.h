#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QComboBox;
class QMimeData;
class QWidget;

namespace velquist {

class HashEngine;
struct PathHistory;

// Paths and texts cross between the core (UTF-8 std::string) and Qt (QString) only here.
inline QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

// Paths written into an input box: one path as it is, several each in double quotes,
// separated by one blank (the form the box's reader splits again).
QString JoinInputPaths(const QStringList& paths);
// The paths of an input box's text.
QStringList SplitInputPaths(const QString& text);

// A folder path with a '/' at its end; other paths unchanged.
QString WithFolderSlash(const QString& path);

// The local files and folders of a drop or a paste, folders ending in '/'. Empty when the data
// carries no local file.
QStringList DroppedPaths(const QMimeData* data);

// True when widget is target or lies inside it (a drop on a combo box's edit field lands on
// the box).
bool IsWithin(const QWidget* widget, const QWidget* target);

// Fills a combo box's drop-down from a history, most recent first, keeping the edit text.
void FillFromHistory(QComboBox* box, const PathHistory& history);

// The filters of the file choosers, in Qt's form.
QString HashTextFilter();   // every hash list extension, then all files
QString AllFilesFilter();
// For choosers that pick a list to read: every name of every kind of list the program reads,
// under the chooser's own label, then all files.
QString ReadableListPatterns();
QString ReadableListFilter(const QString& label);

// Lines for a message box, at most 20 of them, then how many more there are.
QString ListedLines(const QStringList& lines);
// The hash lists a job wrote, for its completion message: each named when there are a few,
// else their folder and their count.
QString WrittenListsText(const std::vector<std::string>& paths);

// What an error number means, in words, with the number after them as a detail for a bug
// report; the program's own numbers, which mean nothing outside it, are left out.
QString ErrorWords(uint32_t errorNumber);
// A failure of the engine's last job or write: what failed, then why.
QString EngineErrorText(const HashEngine& engine);

// A number with ',' between groups of three digits.
QString Grouped(uint64_t value);

}  // namespace velquist
