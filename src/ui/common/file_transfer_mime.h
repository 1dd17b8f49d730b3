#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

class QMimeData;

namespace velquist {

// Files handed between Velquist and the desktop's file managers. A copy or a cut carries the
// files three ways, because the file managers each read their own: text/uri-list (every one),
// x-special/gnome-copied-files ("copy" or "cut", then the URIs; GNOME and its relatives) and
// application/x-kde-cutselection ("1" for a cut; KDE). text/plain holds the bare paths for
// pasting into a terminal or an editor.
QMimeData* NewFileTransferData(const QStringList& paths, bool cut);

// What a drop or the clipboard brings: the local files and folders (folders ending in '/'),
// and the addresses that are no local file and so cannot be registered.
struct OfferedFiles {
    QStringList paths;
    QList<QUrl> remote;
};
OfferedFiles FilesOffered(const QMimeData* data);

}  // namespace velquist
