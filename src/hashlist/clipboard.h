#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velquist {

// The core copies list texts to the clipboard and reports system errors in message boxes, but
// it has no windows of its own. Both go through the two small interfaces below, which the GUI
// implements and installs at start-up; until then the clipboard is absent and error boxes are
// written to stderr, which is what the headless program wants.

// The step of placing a text on the clipboard that failed; each has its own message.
enum class ClipboardStep : int32_t {
    Open,      // the clipboard could not be had (absent, or held by someone else)
    Empty,     // its old content could not be dropped
    Allocate,  // no memory for a copy of the text
    SetData,   // the text was not accepted
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with text (no conversion). Returns 0, or an errno value
    // with *failedStep set to the step that failed.
    virtual int SetText(std::string_view text, ClipboardStep* failedStep) = 0;
};

class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Shows text to the user and returns when the user has seen it (a modal box in the GUI).
    virtual void ShowErrorBox(const std::string& text) = 0;
};

// Writes each box to stderr, one text followed by a line end.
class StderrErrorReporter final : public ErrorReporter {
public:
    void ShowErrorBox(const std::string& text) override;
};

// Install the process's implementations and return the previous ones (null for the built-in
// defaults, so that handing the result back restores them). Null removes the clipboard, or
// restores the stderr reporter. Meant for start-up and tests: an installed object
// must outlive its use, and installing is not synchronised with calls on other threads.
Clipboard* SetClipboard(Clipboard* clipboard);
ErrorReporter* SetErrorReporter(ErrorReporter* reporter);

// Places text on the clipboard. Each failing step is reported to the user with its own message
// and the error number; the caller only learns whether it worked.
bool PutTextOnClipboard(std::string_view text);

// Shows message, a blank line, the error number and the system's text for it.
void ShowSystemErrorBox(std::string_view message, uint32_t errorNumber);
// The text ShowSystemErrorBox shows.
std::string SystemErrorBoxText(std::string_view message, uint32_t errorNumber);

}  // namespace velquist
