/*
 * Builds the page that edits the receipt print mask in the regional field PrintAttributes. Each of
 * the nineteen entries in kBits becomes one box, for bits 0 to 18, captioned with its translated
 * text. Bits below kMandatoryBits also get a hint that is shown as the box's tooltip. Reading,
 * writing and computing the mask are left to TBitMaskPage.
 */
#include "pages/service2/fmuPrintCheckAttributeParams.h"

#include "driver/DeviceFacts.h"
#include "platform/Translation.h"

namespace {
// Each bit number is paired with its full caption, which gives the tag numbers first and then the
// text.
const struct {
    int bit;
    const char* caption;
} kBits[] = {
    {0, TrNoop("(1048) Наименование пользователя")},
    {1, TrNoop("(1009) Адрес расчетов")},
    {2, TrNoop("(1178) Место расчетов")},
    {3, TrNoop("(1117) Эл. почта отправителя")},
    {4, TrNoop("(1008) Тел. или адр. покупателя")},
    {5, TrNoop("(1212) Признак предмета расчета")},
    {6, TrNoop("(1060) Не печатать сайт ФНС")},
    {7, TrNoop(" (1102, 1103, 1104, 1105, 1106, 1107) Не печатать налог на весь чек целиком")},
    {8, TrNoop(" (1199, 1200) Не печатать ставку и сумму НДС за предмет расчета")},
    {9, TrNoop("(1227) Не печатать наименование покупателя")},
    {10, TrNoop(" (1222, 1223, 1005, 1016, 1026, 1044, 1073, 1074, 1075) Не печатать признак и "
                "данные агента по предмету расчета")},
    {11, TrNoop(" (1224, 1171, 1225, 1226) Не печатать данные и ИНН поставщика")},
    {12, TrNoop("(1229) Не печатать акциз")},
    {13, TrNoop("(1230) Не печатать код страны происхождения")},
    {14, TrNoop("(1038, 1042) Печатать номер смены и номер чека в смене")},
    {15, TrNoop(" (2106) Не печатать результат проверки КТ")},
    {16, TrNoop("(1055) Печатать СНО на 6, 7 и 9 форматах чека")},
    {17, TrNoop("(1208) (ФФД 1.2) Не печатать меру количества предмета расчета")},
    {18, TrNoop("(1228) (ФФД 1.2) Печатать ИНН покупателя")},
};
// The first three may be switched off only when the header prints them.
constexpr int kMandatoryBits = 3;

// Only bits 0, 1 and 2 get the hint, because they are below kMandatoryBits. Bit 3 and every later
// bit get an empty string, which means no tooltip.
QList<TMaskBit> Bits() {
    QList<TMaskBit> bits;
    for (const auto& b : kBits)
        bits.append({b.bit, Tr(b.caption),
                     b.bit < kMandatoryBits
                         ? Tr("Обязательно. Можно отключить, если печатается в шапке в таблице 4")
                         : QString()});
    return bits;
}
} // namespace

TfmPrintCheckAttributeParams::TfmPrintCheckAttributeParams(QWidget* parent)
    : TBitMaskPage(Ledgra::RegionalField::PrintAttributes, Tr("Значение Т17 П12:"), Bits(),
                   parent) {
    setObjectName(QStringLiteral("TfmPrintCheckAttributeParams"));
    setWindowTitle(Tr("Печать реквизитов"));
}
