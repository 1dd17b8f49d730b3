#pragma once

#include "hashlist/clipboard.h"

namespace velquist {

// The core's clipboard and error boxes in the windows: the desktop's clipboard, and a warning
// box through Ui() so that tests see it like any other.
class QtClipboard final : public Clipboard {
public:
    int SetText(std::string_view text, ClipboardStep* failedStep) override;
};

class BoxErrorReporter final : public ErrorReporter {
public:
    void ShowErrorBox(const std::string& text) override;
};

// Installs both for as long as it lives, and puts back what was there before.
class WindowedCoreServices final {
public:
    WindowedCoreServices();
    ~WindowedCoreServices();
    WindowedCoreServices(const WindowedCoreServices&) = delete;
    WindowedCoreServices& operator=(const WindowedCoreServices&) = delete;

private:
    QtClipboard clipboard;
    BoxErrorReporter reporter;
    Clipboard* previousClipboard;
    ErrorReporter* previousReporter;
};

}  // namespace velquist
