#pragma once
// The translation functions. Sources hold the Russian texts; a text without
// a translation comes back as given.
//
// Two catalogues through gettext: the programs' texts (text domain
// "tallytest", Tr) and the driver component's (text domain "ledgra",
// LedgraTr): the component's dialogs, its result-code descriptions and the
// texts the register supplies (mode descriptions, table, field, model
// parameter and register names). Forms' texts reach them too: uic runs with
// "-tr Tr", and with "-tr LedgraTr" for the component's forms.
//
// A process shows Russian until its program selects English (tallytest does
// so from "locale.ini"; enrolwiz stays Russian): no environment variable can
// turn a Russian program English behind its back.

#include <QString>
#include <QStringList>

inline constexpr char kTextDomain[] = "tallytest";
inline constexpr char kComponentDomain[] = "ledgra";

QString Tr(const char* text, const char* disambiguation = nullptr);
QString LedgraTr(const char* text, const char* disambiguation = nullptr);
// A text that arrives at run time (from the register, over the link): its
// Russian original is a message of the component's catalogue.
QString LedgraTrText(const QString& text);

// Marks a text of a table for the catalogue; Tr() translates it when shown.
constexpr const char* TrNoop(const char* text) {
    return text;
}
// The same for the component's catalogue.
constexpr const char* LedgraTrNoop(const char* text) {
    return text;
}

namespace Platform {
// "RU" (the source texts) or "EN".
inline constexpr char kRussian[] = "RU";
inline constexpr char kEnglish[] = "EN";

// Selects the language of both catalogues for this process and binds them
// to the first folder of CatalogueDirs() that holds the English catalogue.
void SelectLanguage(const QString& code);
// True once English is selected.
bool English();
// The folders the catalogues are looked for in, best first: ./locale, the
// one beside the program, the installed one.
QStringList CatalogueDirs();

// Loads Qt's own translations (its buttons, message boxes and file dialogs)
// for a language, as the system ships them; "EN" needs none. False when the
// system has none for it.
bool LoadQtTranslations(const QString& code);
} // namespace Platform
