#include "ui/common/translation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstdio>

#include "app/message_text.h"

namespace velquist {

std::unique_ptr<QTranslator> InstallTranslation(const std::string& languageSetting) {
    // The core's reading of the locale rather than QLocale's, so that the windows and the
    // program without a window always agree.
    std::string warning;
    const bool english = ChoosesEnglish(languageSetting, LocaleIsOriginal(), &warning);
    std::fputs(warning.c_str(), stderr);
    SetEnglishMessages(english);
    if (!english) return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // Embedded at build time, so a missing file can only mean a broken build; the original texts
    // are still a working program.
    if (!translator->load(QStringLiteral(":/velquist/i18n/velquist_en.qm"))) return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

QString CoreText(const std::string& text) {
    const std::string said = Said(text);
    return QString::fromUtf8(said.data(), qsizetype(said.size()));
}

QString CoreText(const char* text) {
    return text != nullptr ? CoreText(std::string(text)) : QString();
}

}  // namespace velquist
