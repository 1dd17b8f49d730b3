#pragma once

#include <string>
#include <string_view>

namespace velquist {

// The language of what the program says to its user. Its own texts are written in the original
// languages; an English user reads them through a table of English forms. The hash lists never
// go through here: they keep one form whatever the user reads.

// The language the settings key "Language" asks for: "en" English; "ja", "ko" or "orig" the
// original texts (regional forms such as "en_GB" or "ja-JP" too, in any letter case); empty the
// locale's choice. Any other value is Unknown and counts as empty.
enum class LanguageSetting { FromLocale, English, Original, Unknown };
LanguageSetting ParseLanguageSetting(std::string_view value);

// Whether English is chosen: the setting says so, or it leaves the choice to the locale and the
// locale is neither Japanese nor Korean (C and POSIX choose English: servers, containers and
// scripts run under them). When the setting is Unknown, warning receives one line for stderr;
// otherwise it is left alone.
bool ChoosesEnglish(std::string_view languageSetting, bool localeIsOriginal,
                    std::string* warning = nullptr);

// Whether the locale messages are shown in is Japanese or Korean, by LC_ALL, LC_MESSAGES and
// LANG in the order the C library consults them.
bool LocaleIsOriginal();

// The language the texts below come out in, chosen once at start-up.
void SetEnglishMessages(bool english);
bool EnglishMessages();

// text as the user reads it. Each line that is one of the program's messages takes its English
// form when English is chosen; other lines (paths, the system's error texts) stay as they are.
std::string Said(std::string_view text);

}  // namespace velquist
