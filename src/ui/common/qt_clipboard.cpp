#include "ui/common/qt_clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cerrno>

#include "ui/common/translation.h"
#include "ui/common/ui_services.h"

namespace velquist {

int QtClipboard::SetText(std::string_view text, ClipboardStep* failedStep) {
    QClipboard* board = QGuiApplication::clipboard();
    if (board == nullptr) {
        if (failedStep != nullptr) *failedStep = ClipboardStep::Open;
        return ENODEV;
    }
    board->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return 0;
}

void BoxErrorReporter::ShowErrorBox(const std::string& text) {
    Ui().MessageBox(nullptr, CoreText(text), QCoreApplication::translate("velquist", "エラー発生"),
                    BoxIcon::Warning);
}

WindowedCoreServices::WindowedCoreServices()
    : previousClipboard(SetClipboard(&clipboard)), previousReporter(SetErrorReporter(&reporter)) {}

WindowedCoreServices::~WindowedCoreServices() {
    SetClipboard(previousClipboard);
    SetErrorReporter(previousReporter);
}

}  // namespace velquist
