/*
 * Looks up the texts of two gettext domains. A process-wide atomic flag decides whether lookups
 * reach dgettext at all: until English is selected, every text comes back as given. SelectLanguage
 * binds both domains, makes the programs' domain the default and, for English, forces LANGUAGE=en.
 * It then sets the flag and bumps glibc's catalogue counter so cached translations are looked up
 * again. LoadQtTranslations installs one Qt translator for the whole process.
 */
#include "platform/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <libintl.h>

extern "C" int _nl_msg_cat_cntr; // glibc: bumped to drop cached translations

namespace {
std::atomic<bool> english{false};

QString Lookup(const char* domain, const char* text) {
    // A null or empty text gives an empty string.
    if (!text || !*text)
        return QString();
    if (!english)
        return QString::fromUtf8(text);
    return QString::fromUtf8(dgettext(domain, text));
}

// gettext ignores LANGUAGE under the "C" and "POSIX" locales.
bool MessagesLocaleIsC() {
    // LC_ALL overrides LC_MESSAGES, which overrides LANG, so the first non-empty one decides. With
    // only LANG=ru_RU.UTF-8 set the result is false, and with none set it is true. Only the exact
    // values "C" and "POSIX" match.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            const QByteArray value(v);
            return value == "C" || value == "POSIX";
        }
    }
    return true;
}

void Bind(const char* domain) {
    // The first folder that holds the domain's catalogue wins; else "./locale".
    const QStringList dirs = Platform::CatalogueDirs();
    // CatalogueDirs always begins with "./locale", so that folder is the fallback.
    QString dir = dirs.constFirst();
    for (const QString& d : dirs) {
        if (QFileInfo::exists(d + QStringLiteral("/en/LC_MESSAGES/") + QLatin1String(domain) +
                              QStringLiteral(".mo"))) {
            dir = d;
            break;
        }
    }
    bindtextdomain(domain, QFile::encodeName(QDir(dir).absolutePath()).constData());
    bind_textdomain_codeset(domain, "UTF-8");
}
} // namespace

QString Tr(const char* text, const char*) {
    return Lookup(kTextDomain, text);
}

QString LedgraTr(const char* text, const char*) {
    return Lookup(kComponentDomain, text);
}

QString LedgraTrText(const QString& text) {
    // Under Russian, or for an empty text, the text is returned without the UTF-8 round trip.
    if (!english || text.isEmpty())
        return text;
    return LedgraTr(text.toUtf8().constData());
}

namespace Platform {

bool English() {
    return english;
}

QStringList CatalogueDirs() {
    QStringList dirs{QStringLiteral("./locale")};
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath() + QStringLiteral("/locale")
             << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/locale");
    dirs << QStringLiteral(VEXA_LOCALE_DIR);
    return dirs;
}

void SelectLanguage(const QString& code) {
    const bool en = code == QLatin1String(kEnglish);
    Bind(kTextDomain);
    Bind(kComponentDomain);
    textdomain(kTextDomain);
    if (en) {
        // This switches only when gettext would otherwise ignore the LANGUAGE value set next.
        if (MessagesLocaleIsC())
            std::setlocale(LC_MESSAGES, "C.UTF-8");
        qputenv("LANGUAGE", "en");
    }
    // The flag is set only after both domains are bound, so lookups start through bound
    // catalogues.
    english = en;
    ++_nl_msg_cat_cntr;
}

bool LoadQtTranslations(const QString& code) {
    // This is static: after one success, later calls return true without loading, even for another
    // code.
    static QTranslator* installed = nullptr;
    if (code == QLatin1String(kEnglish) || !QCoreApplication::instance())
        return false;
    if (installed)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    // qt_ru.qm gathers qtbase_ru.qm and the other modules' catalogues.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "RU" tries qt_ru and then qtbase_ru. The translator is parented to the application and
    // deleted again if neither file loads.
    if (!t->load(QStringLiteral("qt_") + code.toLower(), dir) &&
        !t->load(QStringLiteral("qtbase_") + code.toLower(), dir)) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

} // namespace Platform
