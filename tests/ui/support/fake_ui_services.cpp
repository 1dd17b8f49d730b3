#include "ui/support/fake_ui_services.h"

namespace velquist {

FakeUiServices::FakeUiServices() {
    SetUiServices(this);
}

FakeUiServices::~FakeUiServices() {
    SetUiServices(nullptr);
}

BoxAnswer FakeUiServices::MessageBox(QWidget*, const QString& text, const QString& caption,
                                     BoxIcon icon, BoxButtons buttons) {
    boxes.push_back({text, caption, icon, buttons});
    BoxAnswer answer = buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    if (!boxAnswers.empty()) {
        answer = boxAnswers.front();
        boxAnswers.pop_front();
    }
    return answer;
}

static QStringList NextChoice(std::deque<QStringList>& answers) {
    if (answers.empty()) return {};
    QStringList answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList FakeUiServices::OpenFileNames(QWidget*, const QString& title, const QString& start,
                                          const QString& filter) {
    choosers.push_back({title, start, filter});
    return NextChoice(chooserAnswers);
}

QString FakeUiServices::OpenFileName(QWidget*, const QString& title, const QString& start,
                                     const QString& filter) {
    choosers.push_back({title, start, filter});
    const QStringList answer = NextChoice(chooserAnswers);
    return answer.isEmpty() ? QString() : answer.front();
}

QString FakeUiServices::SaveFileName(QWidget* parent, const QString& title, const QString& start,
                                     const QString& filter) {
    return OpenFileName(parent, title, start, filter);
}

QString FakeUiServices::ExistingFolder(QWidget* parent, const QString& title,
                                       const QString& start) {
    return OpenFileName(parent, title, start, QString());
}

int FakeUiServices::ExecDialog(QDialog& dialog) {
    if (dialogHandlers.empty()) return QDialog::Rejected;
    auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    return handler(dialog);
}

std::unique_ptr<TrayIcon> FakeUiServices::CreateTrayIcon(QWidget* owner) {
    if (!trayAvailable) return nullptr;
    auto icon = std::make_unique<FakeTrayIcon>(owner);
    tray = icon.get();
    return icon;
}

}  // namespace velquist
