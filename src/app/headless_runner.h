#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/list_update.h"
#include "platform/message_target.h"

namespace velquist {

class AppSettings;
class HashEngine;
class IndexedEntryList;
struct ListReadError;

// Exit statuses of the program without a window.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;      // the job failed, or a checked file did not match
inline constexpr int kExitUsage = 2;        // unusable arguments, or an unreadable hash list
inline constexpr int kExitCancelled = 130;  // SIGINT or SIGTERM, as shells report Ctrl-C

// A name from the file system as one safe line: control characters, which could break the
// one-line-per-file output or drive the terminal, become '?'.
std::string PrintableName(const char* name);

// Runs one job without a window: the batch job of the basic window (Run, job, Completion), or
// the verification of files against a hash list that the list window does in compare mode.
// Results go to out, warnings, errors and progress to err; progress only when err is a
// terminal. The engine's messages are pumped from a queue on the calling thread, and SIGINT or
// SIGTERM cancel the job exactly as the window's Cancel does.
class HeadlessRunner {
public:
    HeadlessRunner(AppSettings& settings, HashEngine& engine, std::FILE* out = stdout,
                   std::FILE* err = stderr);
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    // The pending inputs hashed into hash lists at the output path; returns the exit status.
    int RunBatch();
    // The inputs (or the list's folder) verified against the hash list at the check path;
    // returns the exit status.
    int RunCheck();
    // The hash list at the convert path rewritten in the chosen formats, named after the output
    // path (or the list without its list extensions); returns the exit status.
    int RunConvert();
    // The hash list at the update path written again from the files it describes (the inputs,
    // or the folder a check would look in), reading only what its rows cannot vouch for;
    // returns the exit status.
    int RunUpdate();

private:
    enum class Phase { Enumerating, Hashing };
    enum class PumpResult { Arrived, Stopped };

    // Pumps messages until one numbered `awaited` arrives (Arrived) or a stop signal came
    // (Stopped). Shows progress meanwhile.
    PumpResult PumpUntil(uint32_t awaited);
    void ShowProgress(bool force);
    void ClearProgress();
    void WarnAboutInputs(const std::vector<std::string>& inputs);
    void WarnAboutNamesListsCannotCarry();
    void Message(const std::string& line);  // one line on err, after the progress line
    int CancelBatch();
    int CancelCheck();
    // Says why the hash list could not be read (shownPath: as messages name it); the exit
    // status.
    int ListNotRead(const std::string& shownPath, const ListReadError& readError);
    void ExcludeHashListFiles(const std::string& listPath);
    void DropFilesTheListDoesNotName();
    void WarnAboutSkippedLines();
    // listPath: the list's file, or empty for a list read from standard input.
    int ReportVerification(const std::string& listPath);
    void ReportUpdate(const ListUpdateReport& report);

    AppSettings& settings;
    HashEngine& engine;
    std::FILE* out;
    std::FILE* err;
    QueueMessageTarget queue;
    bool showProgress = false;
    bool progressShown = false;
    bool batch = true;
    Phase phase = Phase::Enumerating;
    // While an update runs as a batch job: what it found, taken before the job is cleared.
    ListUpdate* update = nullptr;
    std::optional<ListUpdateReport> updateReport;
    std::chrono::steady_clock::time_point hashingStarted;
    std::chrono::steady_clock::time_point lastShown;
    // The list being checked, as messages name it, and the lines of it that were skipped.
    std::string shownListPath;
    std::vector<int64_t> skippedLines;
    int64_t armourLines = 0;
};

}  // namespace velquist
