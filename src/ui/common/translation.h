#pragma once

#include <QString>
#include <memory>
#include <string>

class QTranslator;

namespace velquist {

// Chooses the language of the windows by the settings key "Language" and the locale, as
// ChoosesEnglish does (a value it does not know is named on stderr once). The core's messages
// follow the same choice. Returns the installed translator, which takes itself out of
// the application when destroyed, or null when the original texts stay.
std::unique_ptr<QTranslator> InstallTranslation(const std::string& languageSetting);

// A message the core wrote (an error box's text, a verification verdict) as the user reads it.
QString CoreText(const std::string& text);
QString CoreText(const char* text);

}  // namespace velquist
