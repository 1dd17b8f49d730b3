// Compare mode of the list window, and the inputs it is handed at start-up.
#include <QCoreApplication>

#include "engine/hash_engine.h"
#include "hashlist/check_targets.h"
#include "hashlist/sums_reader.h"
#include "platform/path_helpers.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"
#include "ui/controller/main_ctrl_wnd.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/list/error_pane.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/list_mode_frame.h"

namespace velquist {

void CListModeFrame::StartCompare(const QString& hashListPath, const QString& targets) {
    if (!engine.LoadReferenceList(ToUtf8(hashListPath))) {
        Ui().MessageBox(this, tr("ハッシュリストが読み込めませんでした"), tr("エラー"),
                        BoxIcon::Warning);
        // A failed load has dropped the list compared against until now as well.
        if (CompareMode()) LeaveCompareMode();
        return;
    }
    comparedListPath = hashListPath;
    IndexedEntryList& reference = engine.ReferenceList();

    std::vector<std::string> inputs;
    if (!targets.isEmpty()) ParseInputPaths(inputs, ToUtf8(targets));
    bool fullPathNames = false;
    if (inputs.empty() && engine.WorkList().Count() == 0) {
        // Nothing to check and nothing registered: the list's files are looked for where the
        // command line looks for them, instead of all being reported missing.
        if ((reference.listFlags & kListNamesSomeFiles) != 0) inputs = AbsoluteNames(reference);
        fullPathNames = !inputs.empty();
        if (!fullPathNames) inputs.push_back(DefaultCheckTarget(ToUtf8(hashListPath)));
    }

    if (!inputs.empty()) {
        // Other tools' lists name each file to open, so the subfolder choice is not theirs; a
        // list naming files in subfolders is checked with them whatever the choice says.
        const bool byName = (reference.listFlags & kListNamesSomeFiles) != 0;
        const bool recurse =
            !fullPathNames && (ListNamesFolders(reference) || (!byName && settings.Subfolder != 0));
        QStringList shown;
        for (const std::string& input : inputs) shown << FromUtf8(input);
        searchedIn = fullPathNames ? tr("リストに書かれたパス") : shown.join(QStringLiteral(", "));
        if (recurse) searchedIn = tr("%1 (サブフォルダを含む)").arg(searchedIn);

        // A new set of files, checked against the list.
        EnterCompareView();
        // The list is emptied next: every thread working on it stops, and what they said
        // about its entries is dropped unread.
        engine.StopAll();
        ++discardingMessages;
        target.DeliverPosted();
        --discardingMessages;
        if (jobActive || enumerating) {
            jobActive = false;
            enumerating = false;
            enumerationTimer.stop();
            SetRunState(RunState::Idle);
        }
        progressTimer.stop();
        inFlight.clear();
        DropChangedRows();
        engine.ClearAll();
        fileList->RefreshItemCount();
        RefreshStatusTexts();
        RefreshProgress();
        settings.SetAlgorithmsFromMask(engine.HashListAlgorithms());
        RelayoutForAlgorithms(true);
        settings.inputPaths = std::move(inputs);
        // Only for this enumeration: the stored choice is the user's, shared with the basic
        // window.
        const int32_t chosen = settings.Subfolder;
        settings.Subfolder = recurse ? 1 : 0;
        StartEnumeration(true, fullPathNames);
        settings.Subfolder = chosen;
        return;
    }
    searchedIn = tr("登録済みのファイル");

    if (engine.HashListAlgorithmsSelected(nullptr)) {
        // The files already listed, with the digests they have.
        EnterCompareView();
        engine.RecheckAll();
        if (engine.WorkList().OverallProgress() == kProgressComplete) {
            engine.FindMissing();
            fileList->RefreshItemCount();
            if (errorPane != nullptr) errorPane->RefreshErrorRows();
            RefreshStatusTexts();
            RefreshProgress();
            return;
        }
        fileList->RefreshItemCount();
        if (errorPane != nullptr) errorPane->RefreshErrorRows();
        RefreshStatusTexts();
        RefreshProgress();
        if (jobActive) return;
    } else {
        // The list needs algorithms the files were not hashed with: they start over.
        if (jobActive) {
            engine.StopAll();  // its end message clears jobActive
            progressTimer.stop();
            SetRunState(RunState::Idle);
        }
        settings.SetAlgorithmsFromMask(engine.HashListAlgorithms());
        RelayoutForAlgorithms(false);
        EnterCompareView();
        engine.FindMissing();
        fileList->RefreshItemCount();
        if (errorPane != nullptr) errorPane->RefreshErrorRows();
        RefreshStatusTexts();
        RefreshProgress();
    }
    if (settings.CalcHashAutoStart != 0) StartJob();
}

void CListModeFrame::EnterCompareView() {
    fileList->SetCompareView(true);
    fileList->RefreshItemCount();
    setWindowTitle(WindowTitle() + QStringLiteral(" - ") + comparedListPath);
    if (errorPane == nullptr) {
        errorPane = new CErrorPane(engine, settings, this);
        errorPane->setObjectName(QStringLiteral("errorPane"));
        errorPane->setAllowedAreas(Qt::AllDockWidgetAreas);
        addDockWidget(Qt::BottomDockWidgetArea, errorPane);
        errorPane->ApplyListStyle();
    }
    errorPane->RebuildErrorColumns();
    errorPane->SetSearchedIn(searchedIn);
    errorPane->show();
}

void CListModeFrame::LeaveCompareMode() {
    if (errorPane != nullptr) errorPane->hide();
    engine.LeaveCompare();
    if (errorPane != nullptr) {
        errorPane->RefreshErrorRows();
        errorPane->SaveErrorColumnWidths();
    }
    fileList->SetCompareView(false);
    fileList->RefreshItemCount();
    setWindowTitle(WindowTitle());
    RefreshStatusTexts();
}

void CListModeFrame::Compare() {
    // Also when the pane was closed by its own button: compare mode is still on.
    if (CompareMode()) {
        LeaveCompareMode();
        return;
    }
    CCompareDlg dialog(settings, this);
    if (Ui().ExecDialog(dialog) != QDialog::Accepted) return;
    StartCompare(dialog.hashFile, dialog.targets);
}

void CListModeFrame::OfferCompareDialog(const QString& path) {
    CCompareDlg dialog(settings, this);
    dialog.SetHashFile(path);
    if (CompareMode()) LeaveCompareMode();
    if (Ui().ExecDialog(dialog) != QDialog::Accepted) return;
    StartCompare(dialog.hashFile, dialog.targets);
}

void CListModeFrame::ProcessPendingInputs() {
    if (controller.compareRequest) {
        // The basic window's compare: the list it named, and every target it was given.
        controller.compareRequest = false;
        const QString hashList = FromUtf8(controller.compareHashListPath);
        QStringList targets;
        for (const std::string& path : settings.inputPaths) targets << FromUtf8(path);
        controller.compareHashListPath.clear();
        settings.inputPaths.clear();
        settings.outputPath.clear();
        StartCompare(hashList, JoinInputPaths(targets));
        return;
    }
    if (settings.inputPaths.size() == 1) {
        const QString path = FromUtf8(settings.inputPaths.front());
        if (OfferAsHashList(this, settings, path)) {
            settings.inputPaths.clear();
            settings.askAsHashList = true;
            OfferCompareDialog(path);
            return;
        }
    }
    if (!settings.inputPaths.empty()) StartEnumeration();
}

}  // namespace velquist
