#include "app/progress_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "app/message_text.h"
#include "engine/hash_engine.h"
#include "hashlist/list_writers.h"

namespace velquist {

std::string GroupedNumber(uint64_t value) {
    char text[kGroupedDigitsSize];
    const size_t length = GroupThousands(value, text);
    return std::string(text, length);
}

std::string FoundText(int64_t files, uint64_t bytes) {
    return GroupedNumber(files < 0 ? 0 : static_cast<uint64_t>(files)) + ' ' + Said("파일") +
           "   " + GroupedNumber(bytes) + ' ' + Said("바이트");
}

std::string DurationText(uint64_t seconds) {
    char text[48];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%" PRIu64 ":%02u:%02u", seconds / 3600,
                      static_cast<unsigned>(seconds / 60 % 60),
                      static_cast<unsigned>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    }
    return text;
}

std::string HashingText(const HashingProgress& progress) {
    std::string text;
    if (progress.filesDone >= 0 && progress.filesFound >= 0) {
        text = GroupedNumber(static_cast<uint64_t>(progress.filesDone)) + " / " +
               GroupedNumber(static_cast<uint64_t>(progress.filesFound)) + ' ' + Said("파일") + "  ";
    }
    text += GroupedNumber(progress.bytesDone) + " / " + GroupedNumber(progress.bytesFound) + ' ' +
            Said("바이트") + "  ";
    // The fraction may pass 65536 when files grew; the percentage says so rather than hiding it.
    text += std::to_string((static_cast<uint64_t>(progress.fraction) * 100) >> 16) + "%  ";

    // Below a tenth of a second the rate is noise.
    const bool rateKnown = progress.seconds >= 0.1 && progress.bytesDone > 0;
    const double rate = rateKnown ? static_cast<double>(progress.bytesDone) / progress.seconds : 0;
    char figure[64];
    std::snprintf(figure, sizeof figure, "%.1f MB/s  ", rate / 1048576.0);
    text += figure;
    if (rateKnown && progress.bytesFound >= progress.bytesDone) {
        const double left = static_cast<double>(progress.bytesFound - progress.bytesDone) / rate;
        text += DurationText(static_cast<uint64_t>(std::ceil(left)));
    } else {
        text += "-:--";
    }
    return text;
}

std::string SummaryLine(const VerificationCounts& counts) {
    char text[128];
    std::snprintf(text, sizeof text, " ○:%d  △:%d  ×:%d  －:%d", counts.match, counts.uncertain,
                  counts.differ, counts.missingOrNotListed);
    return text;
}

const char* VerdictMark(Verdict verdict) {
    switch (verdict) {
        case VerdictMatch:
            return "○";
        case VerdictUncertain:
            return "△";
        case VerdictDiffers:
            return "×";
        case VerdictNotListed:
        case VerdictMissing:
            return "－";
        case VerdictNone:
            break;
    }
    return "";
}

}  // namespace velquist
