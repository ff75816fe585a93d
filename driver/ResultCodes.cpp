/*
 * Maps result codes to the .def table's texts through a hash built on first use. Look-ups return
 * the untranslated text; ResultDescription translates it.
 */
#include "driver/ResultCodes.h"

#include "platform/Translation.h"

#include <QHash>

namespace {
const QHash<int, QString>& Texts() {
    static const QHash<int, QString> texts = {
#define LEDGRA_RESULT(Code, Name, Text) {Code, QStringLiteral(Text)},
#include "driver/LedgraResultCodes.def"
    };
    return texts;
}
} // namespace

namespace Ledgra {
QString ResultText(int code) {
    const auto& t = Texts();
    const auto it = t.constFind(code);
    if (it != t.constEnd())
        return *it;
    return QString::fromUtf8(LedgraTrNoop("Неизвестная ошибка (%1)")).arg(code);
}
QString ResultDescription(int code) {
    // Only texts found in the table go through the catalogue; an unknown code gets a translated
    // generic message that names it.
    if (HasResultText(code))
        return LedgraTrText(ResultText(code));
    return LedgraTr("Неизвестная ошибка (%1)").arg(code);
}
bool HasResultText(int code) {
    return Texts().contains(code);
}
} // namespace Ledgra
