// Files coming into the list window from the desktop (drops, pastes) and going out to it
// (copy, cut, the trash). The files themselves are never changed by a copy, a cut or a paste:
// a cut only tells the file manager that pastes there should move them.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <mutex>

#include "engine/hash_engine.h"
#include "platform/error.h"
#include "platform/trash.h"
#include "ui/common/commands.h"
#include "ui/common/file_transfer_mime.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/list_mode_frame.h"

namespace velquist {

void CListModeFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Remote addresses are taken too, so that the drop can say why they are refused.
    if (!enumerating && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CListModeFrame::dropEvent(QDropEvent* event) {
    if (enumerating) return;
    OfferedFiles files = FilesOffered(event->mimeData());
    if (files.paths.isEmpty() && files.remote.isEmpty()) return;
    event->acceptProposedAction();
    // Questions and messages wait until the drop is over: the file manager the files came
    // from would stay frozen in its drag while a box is open.
    QMetaObject::invokeMethod(
        this, [this, files = std::move(files)] { ProcessDroppedFiles(files); },
        Qt::QueuedConnection);
}

void CListModeFrame::ProcessDroppedFiles(const OfferedFiles& files) {
    if (closing) return;
    if (!files.remote.isEmpty()) {
        QStringList addresses;
        for (const QUrl& url : files.remote) addresses << url.toDisplayString();
        Ui().MessageBox(this,
                        tr("ローカルのファイルではないため、次の項目は登録できません：\n") +
                            ListedLines(addresses),
                        QStringLiteral("Velquist"), BoxIcon::Warning);
    }
    if (files.paths.isEmpty()) return;
    // A drop queued behind another that started an enumeration meanwhile.
    if (enumerating) {
        Refuse();
        return;
    }
    if (files.paths.size() == 1) {
        settings.askAsHashList = true;
        if (OfferAsHashList(this, settings, files.paths.front())) {
            OfferCompareDialog(files.paths.front());
            return;
        }
    }
    for (const QString& path : files.paths) settings.inputPaths.push_back(ToUtf8(path));
    StartEnumeration();
}

QStringList CListModeFrame::SelectedPaths() const {
    const std::vector<int32_t> rows = fileList->GetSelectedIndices(true);
    QStringList paths;
    IndexedEntryList& list = engine.WorkList();
    // One hold: a sort on its own thread may otherwise reorder the entries between two reads.
    std::lock_guard guard(list.lock);
    for (int32_t row : rows) {
        if (const FileEntry* entry = list.EntryAt(row)) paths << FromUtf8(entry->path);
    }
    return paths;
}

bool CListModeFrame::PutFilesOnClipboard(bool copy) {
    const QStringList paths = SelectedPaths();
    if (paths.isEmpty()) return false;
    QClipboard* board = QGuiApplication::clipboard();
    if (board == nullptr) return false;
    board->setMimeData(NewFileTransferData(paths, !copy));
    return true;
}

void CListModeFrame::PasteFiles() {
    // The running enumeration is still reading the inputs a paste would add to.
    if (enumerating) {
        Refuse();
        return;
    }
    const QClipboard* board = QGuiApplication::clipboard();
    if (board == nullptr) return;
    // Cut files are registered like copied ones; moving them is the file manager's business.
    ProcessDroppedFiles(FilesOffered(board->mimeData()));
}

void CListModeFrame::MoveToRecycleBin() {
    const QStringList paths = SelectedPaths();
    QStringList failures;
    for (const QString& path : paths) {
        std::string trash;
        if (const int error = MoveToTrash(ToUtf8(path), &trash); error != 0) {
            QString reason = FromUtf8(SystemErrorText(error));
            if (!trash.empty()) reason += QStringLiteral(" (") + FromUtf8(trash) + QLatin1Char(')');
            failures << path + QStringLiteral("\n    ") + reason;
        }
    }
    // The rows stay as they are, digests and all: the list still tells what the files held.
    if (failures.isEmpty()) return;
    Ui().MessageBox(this,
                    tr("次のファイルはごみ箱に移動できませんでした：\n") +
                        ListedLines(failures),
                    tr("エラー発生"), BoxIcon::Warning);
}

}  // namespace velquist
