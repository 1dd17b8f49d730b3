#include "hashlist/clipboard.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/error.h"

namespace velquist {
namespace {

StderrErrorReporter stderrReporter;
std::atomic<Clipboard*> installedClipboard{nullptr};
std::atomic<ErrorReporter*> installedReporter{&stderrReporter};

const char* StepMessage(ClipboardStep step) {
    switch (step) {
        case ClipboardStep::Open:
            return "OpenClipboard() に失敗";
        case ClipboardStep::Empty:
            return "EmptyClipboard() に失敗";
        case ClipboardStep::Allocate:
            return "GlobalAlloc() に失敗";
        case ClipboardStep::SetData:
            break;
    }
    return "SetClipboardData() に失敗";
}

}  // namespace

void StderrErrorReporter::ShowErrorBox(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

Clipboard* SetClipboard(Clipboard* clipboard) {
    return installedClipboard.exchange(clipboard);
}

ErrorReporter* SetErrorReporter(ErrorReporter* reporter) {
    ErrorReporter* previous =
        installedReporter.exchange(reporter != nullptr ? reporter : &stderrReporter);
    return previous == &stderrReporter ? nullptr : previous;
}

bool PutTextOnClipboard(std::string_view text) {
    Clipboard* clipboard = installedClipboard.load();
    ClipboardStep failedStep = ClipboardStep::Open;
    // Without a clipboard (the headless program) the copy fails as if it could not be opened.
    const int error = clipboard != nullptr ? clipboard->SetText(text, &failedStep) : ENODEV;
    if (error == 0) return true;
    ShowSystemErrorBox(StepMessage(failedStep), static_cast<uint32_t>(error));
    return false;
}

std::string SystemErrorBoxText(std::string_view message, uint32_t errorNumber) {
    std::string text(message);
    text += "\n\nエラー番号 : ";
    text += std::to_string(errorNumber);
    text += '\n';
    text += SystemErrorText(static_cast<int>(errorNumber));
    return text;
}

void ShowSystemErrorBox(std::string_view message, uint32_t errorNumber) {
    installedReporter.load()->ShowErrorBox(SystemErrorBoxText(message, errorNumber));
}

}  // namespace velquist
