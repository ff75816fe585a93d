/*
 * Builds the page that edits the electronic-form minimisation mask in the regional field
 * MinimizeEF. The kBits table pairs each bit number with the parts of its caption, and Bits turns
 * the table into the TMaskBit list that TBitMaskPage draws as boxes. The base page reads, writes
 * and computes the mask itself.
 */
#include "pages/service2/fmuMinimizeEF.h"

#include "driver/DeviceFacts.h"
#include "platform/Translation.h"

namespace {
// Each caption: the lead text, the tag's name in double quotes, the trailing
// text. Bits 6 to 9 have no box and are written as 0.
const struct {
    int bit;
    const char* lead;
    const char* name;
    const char* trailing;
} kBits[] = {
    {0, TrNoop("Не формировать тег 1048  "), TrNoop("Наименование пользователя"), nullptr},
    {1, TrNoop("Не формировать тег 1018 "), TrNoop("ИНН пользователя"), nullptr},
    {2, TrNoop("Не формировать тег 1009 "), TrNoop("Адрес расчетов"), nullptr},
    {3, TrNoop("Не формировать тег 1187 "), TrNoop("Место расчетов"), nullptr},
    {4, TrNoop("Не формировать тег 1200 "), TrNoop("Сумма НДС за предмет расчета"), nullptr},
    {5, TrNoop("Не формировать автоматически тег 1212 "), TrNoop("Признак предмета расчета"),
     TrNoop(" (только для ФФД 1.05)")},
    {10, TrNoop("Не формировать тег 1199 "), TrNoop("Ставка НДС"), nullptr},
    {11, TrNoop("Не формировать тег 1060 "), TrNoop("Адрес сайта ФНС"), nullptr},
    {12, TrNoop("Формировать тег 1200 "), TrNoop("Сумма НДС за предмет расчета"), nullptr},
};

// Each part is translated on its own and then joined, so the quotes stay outside the translation.
// For example, bit 5 becomes lead + '"' + name + '"' + trailing. The hint is always empty, so no
// box gets a tooltip.
QList<TMaskBit> Bits() {
    QList<TMaskBit> bits;
    for (const auto& b : kBits)
        bits.append({b.bit,
                     Tr(b.lead) + QLatin1Char('"') + Tr(b.name) + QLatin1Char('"') +
                         (b.trailing ? Tr(b.trailing) : QString()),
                     QString()});
    return bits;
}
} // namespace

TfmMinimizeEF::TfmMinimizeEF(QWidget* parent)
    : TBitMaskPage(Ledgra::RegionalField::MinimizeEF, Tr("Значение Т17 П28:"), Bits(), parent) {
    setObjectName(QStringLiteral("TfmMinimizeEF"));
    setWindowTitle(Tr("Минимизация ЭФ"));
}
