#include "app/progress_text.h"

#include <gtest/gtest.h>

#include "engine/hash_engine.h"

namespace velquist {
namespace {

TEST(ProgressText, HashingLine) {
    struct Case {
        HashingProgress progress;
        const char* text;
    };
    const Case cases[] = {
        // A third done in one second: 1 MB/s, two seconds left.
        {{2, 4, 1048576, 3145728, 21845, 1.0},
         "2 / 4 파일  1,048,576 / 3,145,728 바이트  33%  1.0 MB/s  0:02"},
        // Too early for a rate.
        {{0, 1234, 0, 5678901, 0, 0.05},
         "0 / 1,234 파일  0 / 5,678,901 바이트  0%  0.0 MB/s  -:--"},
        // Without file counts; the time left rounds up and passes an hour.
        {{-1, -1, 1048576, 3777 * 1048576ull, 17, 1.0},
         "1,048,576 / 3,960,471,552 바이트  0%  1.0 MB/s  1:02:56"},
        // Files that grew: more than complete, no time left to guess.
        {{1, 1, 200, 100, 131072, 1.0}, "1 / 1 파일  200 / 100 바이트  200%  0.0 MB/s  -:--"},
    };
    for (const Case& c : cases) EXPECT_EQ(HashingText(c.progress), c.text);
}

TEST(ProgressText, CountersAndSummary) {
    EXPECT_EQ(FoundText(1234, 5678901), "1,234 파일   5,678,901 바이트");
    EXPECT_EQ(FoundText(0, 0), "0 파일   0 바이트");
    EXPECT_EQ(DurationText(59), "0:59");
    EXPECT_EQ(DurationText(3600), "1:00:00");
    EXPECT_EQ(SummaryLine({3, 1, 2, 2}), " ○:3  △:1  ×:2  －:2");
    EXPECT_STREQ(VerdictMark(VerdictMissing), "－");
    EXPECT_STREQ(VerdictMark(VerdictNotListed), "－");
    EXPECT_STREQ(VerdictMark(VerdictUncertain), "△");
    EXPECT_STREQ(VerdictMark(VerdictNone), "");
}

}  // namespace
}  // namespace velquist
