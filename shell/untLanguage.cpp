/*
 * Reads and writes the interface language code in locale.ini of the component's data folder, and
 * applies a code to the translation catalogues.
 */
#include "shell/untLanguage.h"

#include "platform/DataPaths.h"
#include "platform/Translation.h"

#include <QSettings>
#include <optional>

namespace {
QString LocaleFile() {
    return Platform::LedgraDataDir() + QStringLiteral("/locale.ini");
}

const QString kLangKey = QStringLiteral("Locale/Lang");
} // namespace

QString GetLanguage() {
    static std::optional<QString> cached;
    if (!cached) {
        const QSettings ini(LocaleFile(), QSettings::IniFormat);
        const QString code = ini.value(kLangKey).toString();
        // Any stored value other than the English code, including none, gives Russian, so callers
        // only ever see one of the two codes.
        cached = code == QLatin1String(Platform::kEnglish)
                     ? code
                     : QString::fromLatin1(Platform::kRussian);
    }
    return *cached;
}

void SetLanguage(const QString& code) {
    QSettings ini(LocaleFile(), QSettings::IniFormat);
    ini.setValue(kLangKey, code);
}

void UseLanguage(const QString& code) {
    // The last code applied is kept, so pages that each call UseLanguage with the same code reload
    // the catalogues only once.
    static QString used;
    if (used == code)
        return;
    used = code;
    Platform::SelectLanguage(code);
    Platform::LoadQtTranslations(code);
}

QString GetRes(const char* resString) {
    return Tr(resString);
}
