#pragma once

#include <string>
#include <string_view>

namespace velquist {

// The language of what the program says to its user. Its own texts are written in the original
// languages; an English user reads them through a table of English forms. The hash lists never
// go through here: they keep one form whatever the user reads.

// Whether English is chosen: the settings key "Language" says "en" (or a regional "en_GB",
// "en-US"), or it is empty and the user's locale is English.
bool ChoosesEnglish(std::string_view languageSetting, bool localeIsEnglish);

// Whether the locale messages are shown in is English, by LC_ALL, LC_MESSAGES and LANG in the
// order the C library consults them.
bool LocaleIsEnglish();

// The language the texts below come out in, chosen once at start-up.
void SetEnglishMessages(bool english);
bool EnglishMessages();

// text as the user reads it. Each line that is one of the program's messages takes its English
// form when English is chosen; other lines (paths, the system's error texts) stay as they are.
std::string Said(std::string_view text);

}  // namespace velquist
