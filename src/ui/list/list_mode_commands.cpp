// The list window's commands: run control, removal, algorithms, output and copies, display.
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/app_messages.h"
#include "engine/hash_engine.h"
#include "platform/error.h"
#include "hashlist/clipboard.h"
#include "ui/common/translation.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"
#include "ui/dialogs/input_dlg.h"
#include "ui/dialogs/output_dlg.h"
#include "ui/list/error_pane.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/list_mode_frame.h"

namespace velquist {

void CListModeFrame::StartJob() {
    jobActive = true;
    SetRunState(RunState::Running);
    if (engine.StartHashing() == 0) {
        ++pendingHashDone;
    } else {
        // No thread: nothing will ever end this job, so it ends here.
        jobActive = false;
        SetRunState(RunState::Idle);
    }
}

void CListModeFrame::StartEnumeration(bool forCheck, bool fullPathNames) {
    enumerating = true;
    notice.clear();
    if (engine.StartEnumeration(fullPathNames, forCheck) == 0) {
        ++pendingEnumDone;
        enumerationTimer.start();
    } else {
        enumerating = false;
        settings.inputPaths.clear();
    }
}

void CListModeFrame::ReadFiles() {
    if (enumerating) {
        Refuse();
        return;
    }
    CInputDlg dialog(settings, this);
    if (Ui().ExecDialog(dialog) != QDialog::Accepted) return;
    if (settings.inputPaths.empty()) return;
    StartEnumeration();
}

void CListModeFrame::RunAll() {
    if (jobActive) {
        PauseOrResume();
        return;
    }
    if (CompareMode() && errorPane != nullptr) errorPane->RefreshErrorRows();
    engine.WorkList().QueueAll();
    StartJob();
}

void CListModeFrame::RerunAll() {
    if (jobActive) return;
    engine.ResetJobState();
    engine.WorkList().RequeueAll();
    RunAll();
}

void CListModeFrame::PauseOrResume() {
    if (!jobActive) return;
    if (runState == RunState::Running) {
        engine.PauseAll();
        SetProgressTimer(false);
        SetRunState(RunState::Paused);
    } else {
        engine.ResumeAll();
        // The timer follows the state the window is entering.
        runState = RunState::Running;
        SetProgressTimer(true);
        SetRunState(RunState::Running);
    }
}

void CListModeFrame::CancelAll() {
    if (!jobActive) return;
    engine.StopAll();
    engine.WorkList().UnqueueAll();
    progressTimer.stop();
    SetRunState(RunState::Idle);
}

void CListModeFrame::RunSelected(bool rerun) {
    const std::vector<int32_t> rows = fileList->GetSelectedIndices(true);
    if (rows.empty()) return;
    engine.WorkList().QueueSelected(rows.data(), int32_t(rows.size()), rerun);
    fileList->RefreshItemCount();
    RefreshStatusTexts();
    RefreshProgress();
    if (!jobActive) StartJob();
}

void CListModeFrame::CancelSelected() {
    const std::vector<int32_t> rows = fileList->GetSelectedIndices(true);
    if (rows.empty()) return;
    engine.WorkList().UnqueueSelected(rows.data(), int32_t(rows.size()));
    fileList->RefreshItemCount();
    RefreshStatusTexts();
    RefreshProgress();
}

void CListModeFrame::ForgetRemovedInFlight() {
    // A file stays in flight only while it is being hashed, and those are never removed; any
    // other may be gone, and its end message then carries nothing to read.
    const IndexedEntryList& list = engine.WorkList();
    std::erase_if(inFlight, [&list](const FileEntry* entry) { return !list.IsInFlight(entry); });
    if (inFlight.empty()) progressTimer.stop();
}

void CListModeFrame::RemoveSelected() {
    const std::vector<int32_t> rows = fileList->GetSelectedIndices(false);
    if (rows.empty()) return;
    // Start and end messages already posted name entries this removal may free: they are
    // handled while the entries still exist.
    target.DeliverPosted();
    FlushChangedRows();
    engine.WorkList().RemoveEntries(rows.data(), int32_t(rows.size()));
    ForgetRemovedInFlight();
    fileList->RefreshItemCount();
    fileList->DeselectAll();
    if (CompareMode()) {
        engine.FindMissing();
        if (errorPane != nullptr) errorPane->RefreshErrorRows();
    }
    RefreshStatusTexts();
    RefreshProgress();
}

void CListModeFrame::RemoveAll() {
    const int32_t count = engine.WorkList().Count();
    if (count == 0) return;
    std::vector<int32_t> rows(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) rows[size_t(i)] = count - 1 - i;
    target.DeliverPosted();
    FlushChangedRows();
    engine.WorkList().RemoveEntries(rows.data(), count);
    ForgetRemovedInFlight();
    fileList->RefreshItemCount();
    if (CompareMode()) {
        engine.FindMissing();
        if (errorPane != nullptr) errorPane->RefreshErrorRows();
    }
    RefreshStatusTexts();
    RefreshProgress();
}

void CListModeFrame::ChooseAlgorithm(int index) {
    if (runState != RunState::Idle) {
        Refuse();
        return;
    }
    if (settings.HashXor != 0) {
        for (int i = 0; i < kAlgorithmCount; ++i) settings.CalcValue(i) = 0;
        settings.CalcValue(index) = 1;
    } else {
        int32_t& value = settings.CalcValue(index);
        value = value != 0 ? 0 : 1;
    }
    RelayoutForAlgorithms(false);
}

void CListModeFrame::RelayoutForAlgorithms(bool resetVerification) {
    fileList->SaveColumnWidths();
    engine.ResetJobState();
    fileList->RebuildColumns();
    if (resetVerification) {
        engine.GetVerifier().ResetVerifier();
    } else if (CompareMode()) {
        engine.RecheckAll();
        engine.FindMissing();
        fileList->RefreshItemCount();
        if (errorPane != nullptr) errorPane->RefreshErrorRows();
    }
    RefreshStatusTexts();
    RefreshProgress();
}

void CListModeFrame::Output(bool selectedRows) {
    std::vector<int32_t> rows;
    if (selectedRows) {
        rows = fileList->GetSelectedIndices(true);
        if (rows.empty()) return;
    } else {
        const int32_t count = engine.WorkList().Count();
        if (runState != RunState::Idle || count == 0) {
            Refuse();
            return;
        }
        rows.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) rows[size_t(i)] = i;
    }
    COutputDlg dialog(settings, this);
    // What was typed last time, also when that write failed: the user corrects it, not retypes.
    if (!lastOutputText.isEmpty()) dialog.PathBox()->setEditText(lastOutputText);
    if (Ui().ExecDialog(dialog) != QDialog::Accepted) return;
    lastOutputText = FromUtf8(settings.outputPath);
    // Rows without digests are not written; the user is told which, since the window showed
    // them among the rows asked for.
    QStringList leftOut;
    {
        IndexedEntryList& list = engine.WorkList();
        std::lock_guard guard(list.lock);
        for (const int32_t row : rows) {
            const FileEntry* entry = list.EntryAt(row);
            if (entry == nullptr || entry->status == EntryDone) continue;
            QString why = entry->status == EntryFailed
                              ? (entry->lastError != 0
                                     ? FromUtf8(SystemErrorText(int(entry->lastError)))
                                     : CoreText(entry->errorText))
                              : tr("まだハッシュを計算していません");
            leftOut << FromUtf8(entry->path) + QStringLiteral("  (") + why + QLatin1Char(')');
        }
    }
    if (engine.WriteSelection(std::move(rows))) {
        QString text = WrittenListsText(engine.WrittenLists()) + tr("\nに出力しました");
        if (!leftOut.isEmpty()) {
            text += tr("\n\n次のファイルはハッシュがないため出力していません：\n") +
                    ListedLines(leftOut);
        }
        Ui().MessageBox(this, text, leftOut.isEmpty() ? tr("正常完了") : tr("一部未出力"),
                        leftOut.isEmpty() ? BoxIcon::Information : BoxIcon::Warning);
        settings.outputPath.clear();
    } else {
        Ui().MessageBox(this, EngineErrorText(engine), tr("エラー発生"), BoxIcon::Warning);
    }
}

void CListModeFrame::CopyDigest(int bit) {
    const int32_t row = fileList->GetFirstSelected();
    const AlgorithmId id = AlgorithmId(1 << bit);
    if (row < 0 || (settings.AlgorithmMaskFromSettings() & id) == 0) {
        Refuse();
        return;
    }
    IndexedEntryList& list = engine.WorkList();
    const FileEntry* entry = list.EntryAt(row);
    if (entry == nullptr || entry->status != EntryDone) {
        Refuse();
        return;
    }
    char text[256] = {};
    // A done entry's digests no thread changes; the layout is the list's own.
    list.layout.RenderDigestHex(entry->digests, text, id);
    std::string digest(text);
    if (settings.DisplaySmallLetter == 0) {
        std::transform(digest.begin(), digest.end(), digest.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c; });
    } else {
        std::transform(digest.begin(), digest.end(), digest.begin(),
                       [](char c) { return c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c; });
    }
    PutTextOnClipboard(digest);
}

void CListModeFrame::CopyHashList(ListFormat format, AlgorithmId id) {
    std::vector<int32_t> rows = fileList->GetSelectedIndices(true);
    if (rows.empty()) return;
    // Failures are told by the core's own error box.
    engine.CopyHashListToClipboard(std::move(rows), format, id);
}

void CListModeFrame::ChooseFont() {
    QFont font(FromUtf8(settings.LV_FontName));
    if (settings.LV_FontPoint > 0) font.setPointSizeF(settings.LV_FontPoint / 10.0);
    if (!Ui().ChooseFont(this, font)) return;
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    settings.SetListFont(ToUtf8(font.family()), int32_t(std::lround(points * 10)));
    fileList->ApplyListStyle();
    if (CompareMode() && errorPane != nullptr) errorPane->ApplyListStyle();
}

void CListModeFrame::ToggleGridLines() {
    settings.LV_GridLines = settings.LV_GridLines != 0 ? 0 : 1;
    fileList->ApplyListStyle();
    if (CompareMode() && errorPane != nullptr) errorPane->ApplyListStyle();
}

void CListModeFrame::ToggleRelativePaths() {
    settings.DisplayFullPath = settings.DisplayFullPath != 0 ? 0 : 1;
    fileList->RepaintAll();
}

void CListModeFrame::ToggleSmallLetter() {
    settings.DisplaySmallLetter = settings.DisplaySmallLetter != 0 ? 0 : 1;
    fileList->RepaintAll();
    if (CompareMode() && errorPane != nullptr) errorPane->RepaintAll();
}

void CListModeFrame::ToggleAlwaysOnTop() {
    if (!Ui().CanStayOnTop()) return;
    settings.AlwaysOnTop = settings.AlwaysOnTop != 0 ? 0 : 1;
    ApplyStayOnTop(this, settings.AlwaysOnTop != 0);
}

}  // namespace velquist
