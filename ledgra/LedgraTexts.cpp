/*
 * Puts the register's Russian texts into English when English is the selected language, leaving
 * them as they are otherwise. ShownText tries the catalogue entry for the whole text first, then
 * the patterns in kPatterns, where the part standing for "%1" is cut out and put into the
 * translated pattern. The register-name functions compare the name with the one the virtual
 * register gives that register. On a match they rebuild it with TrPart translating each part;
 * otherwise they fall back to ShownText.
 */
#include "ledgra/LedgraTexts.h"

#include "platform/Translation.h"
#include "vregister/VRTotals.h"

namespace {
// Texts made of a pattern and a value: the pattern is the catalogue's
// message, the value is kept.
const char* const kPatterns[] = {
    LedgraTrNoop("Неизвестная ошибка (%1h)"),
    LedgraTrNoop("Неизвестная ошибка (%1)"),
};

// Each pattern is split at "%1" into head and tail, and the text must be longer than both, so the
// value is never empty. The order of kPatterns decides ties: "Неизвестная ошибка (12h)" matches
// the first pattern with value "12", though the second would also take it as "12h".
QString FromPattern(const QString& text) {
    for (const char* pattern : kPatterns) {
        const QString p = QString::fromUtf8(pattern);
        const int at = p.indexOf(QLatin1String("%1"));
        const QString head = p.left(at);
        const QString tail = p.mid(at + 2);
        if (text.size() > head.size() + tail.size() && text.startsWith(head) && text.endsWith(tail))
            return LedgraTr(pattern).arg(
                text.mid(head.size(), text.size() - head.size() - tail.size()));
    }
    return text;
}

QString TrPart(const char* text) {
    return LedgraTr(text);
}
} // namespace

namespace Ledgra {

QString ShownText(const QString& text) {
    if (!Platform::English() || text.isEmpty())
        return text;
    const QString shown = LedgraTrText(text);
    // A text with no catalogue entry comes back unchanged, so an unequal result means the
    // catalogue had it.
    return shown != text ? shown : FromPattern(text);
}

QString ShownCashRegName(int reg, const QString& name) {
    if (!Platform::English() || name != VRTotals::CashRegName(reg))
        return ShownText(name);
    return VRTotals::CashRegName(reg, TrPart);
}

QString ShownCashRegExName(int reg, const QString& name) {
    if (!Platform::English() || name != VRTotals::CashRegExName(reg))
        return ShownText(name);
    return VRTotals::CashRegExName(reg, TrPart);
}

QString ShownOperationRegName(int reg, const QString& name) {
    if (!Platform::English())
        return name;
    // The operation register's name differs with and without a fiscal storage, so both forms are
    // compared before falling back.
    for (const bool capFN : {true, false})
        if (name == VRTotals::OperationRegName(reg, capFN))
            return VRTotals::OperationRegName(reg, capFN, TrPart);
    return ShownText(name);
}

} // namespace Ledgra
