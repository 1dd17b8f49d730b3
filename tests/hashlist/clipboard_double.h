#pragma once

// Stand-ins for the GUI's clipboard and message boxes, installed for the life of one object.

#include <string>
#include <string_view>
#include <vector>

#include "hashlist/clipboard.h"

namespace velquist::testing {

class ClipboardDouble final : public Clipboard, public ErrorReporter {
public:
    ClipboardDouble() {
        previousClipboard = SetClipboard(this);
        previousReporter = SetErrorReporter(this);
    }
    ~ClipboardDouble() override {
        SetClipboard(previousClipboard);
        SetErrorReporter(previousReporter);
    }
    ClipboardDouble(const ClipboardDouble&) = delete;
    ClipboardDouble& operator=(const ClipboardDouble&) = delete;

    int SetText(std::string_view text, ClipboardStep* failedStep) override {
        if (failure != 0) {
            *failedStep = failingStep;
            return failure;
        }
        texts.emplace_back(text);
        return 0;
    }
    void ShowErrorBox(const std::string& text) override { boxes.push_back(text); }

    // What the next SetText calls report; 0 lets them succeed.
    int failure = 0;
    ClipboardStep failingStep = ClipboardStep::Open;

    std::vector<std::string> texts;  // every text that reached the clipboard
    std::vector<std::string> boxes;  // every error box shown

private:
    Clipboard* previousClipboard = nullptr;
    ErrorReporter* previousReporter = nullptr;
};

}  // namespace velquist::testing
