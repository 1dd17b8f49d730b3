/*
 * Checks SystemErrorText against strerror for common errno values. For numbers with no system text
 * it must return either nothing or text holding the number, never ENOENT's text.
 */
#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velquist {
namespace {

TEST(SystemErrorText, GivesTheSystemsTextForKnownNumbers) {
    for (int number : {ENOENT, EACCES, EISDIR, EIO, ENOSPC}) {
        EXPECT_EQ(SystemErrorText(number), std::string(std::strerror(number))) << number;
    }
}

TEST(SystemErrorText, UnknownNumbersNeitherCrashNorBorrowAnotherText) {
    for (int number : {-1, 0x7fffffff}) {
        const std::string text = SystemErrorText(number);
        EXPECT_NE(text, SystemErrorText(ENOENT)) << number;
        if (!text.empty()) {
            EXPECT_NE(text.find(std::to_string(number)), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace velquist
