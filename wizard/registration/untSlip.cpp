/*
 * Builds the text of the registration report as lines in a TSlip. AddStr centres a line or cuts it
 * into lines of Width. AddPair either right-aligns the value or defers to AddPair2, which pads the
 * label to FWidth2 and adds ": ". ComposeRegReport walks the record in a fixed order and names its
 * bit sets from tables whose index is the bit.
 */
#include "wizard/registration/untSlip.h"

#include "common/fmuReasonCodes.h"

#include <array>
#include <span>

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The names of a bit set, one per bit from bit 0.
void AddBits(TSlip& slip, int value, std::span<const char* const> names) {
    // Bits beyond the table are ignored. For example, value 5 with the tax names adds " [ОСН]" and
    // " [УСН доход минус расход]".
    for (size_t bit = 0; bit < names.size(); ++bit)
        if (value & (1 << bit))
            slip.AddStr(U(names[bit]));
}

constexpr std::array<const char*, 6> kTaxNames = {
    " [ОСН]", " [УСН доход]", " [УСН доход минус расход]", " [ЕНВД]", " [ЕСХН]", " [ПСН]"};
constexpr std::array<const char*, 8> kWorkModeNames = {" [Шифрование]",
                                                       " [Автономный режим]",
                                                       " [Автоматический режим]",
                                                       " [Примен. в сф. услуг]",
                                                       " [Режим БСО]",
                                                       " [Примен. в Интернет]",
                                                       " [ККТ в общественном питании]",
                                                       " [Оптовая торговля с организациями и ИП]"};
constexpr std::array<const char*, 8> kWorkModeExNames = {" [Продажа подакцизного товара]",
                                                         " [Проведение азартных игр]",
                                                         " [Проведение лотереи]",
                                                         " [Установка принтера в автомате]",
                                                         " [Торговля маркированными товарами]",
                                                         " [Ломбардная деятельность]",
                                                         " [Страховая деятельность]",
                                                         " [ККТ с торговым автоматом]"};
constexpr std::array<const char*, 7> kAgentNames = {
    " [Банк. плат. агент]", " [Банк. плат. субагент]", " [Плат. агент]", " [Плат. субагент]",
    " [Поверенный]",        " [Комиссионер]",          " [Агент]"};
constexpr std::array<const char*, 5> kFFDNames = {"ФФД 1.0 beta", "ФФД 1.0 new", "ФФД 1.05",
                                                  "ФФД 1.1", "ФФД 1.2"};
constexpr std::array<const char*, 4> kReasonNames = {
    "Замена ФН", "Замена ОФД", "Изменение реквизитов", "Изменение настроек ККТ"};
// After this mode's name, the automat number is printed.
constexpr int kAutomaticModeBit = 2;

// Codes 1 to 4 have names; any other code gives an empty string.
QString ReasonName(int code) {
    return code >= 1 && code <= int(kReasonNames.size()) ? U(kReasonNames[size_t(code - 1)])
                                                         : QString();
}

} // namespace

// Codes 0 to 4 index the table, so 2 gives "ФФД 1.05"; any other code gives an empty string.
QString FFDVersionName(int code) {
    return code >= 0 && code < int(kFFDNames.size()) ? U(kFFDNames[size_t(code)]) : QString();
}

// A width below 1 falls back to the default line length.
int TSlip::Width() const {
    return FWidth < 1 ? kDefaultLineChars : FWidth;
}

void TSlip::AddStr(const QString& text, bool centered) {
    const int width = Width();
    if (centered) {
        // The line is padded by half the spare width. For example, width 32 and a 19-character
        // title give 6 blanks. Longer text is neither wrapped nor cut.
        FLines << QString(qMax(0, (width - int(text.size())) / 2), QLatin1Char(' ')) + text;
        return;
    }
    // Text is cut into chunks of the line width; empty text adds no line.
    for (qsizetype i = 0; i < text.size(); i += width)
        FLines << text.mid(i, width);
}

void TSlip::AddPair(const QString& label, const QString& value) {
    if (!FRightAligned) {
        AddPair2(label, value);
        return;
    }
    // At least one blank is kept. For example, width 32, an 8-character label and a 10-character
    // value give 14 blanks; an over-long pair is wrapped by AddStr.
    const int blanks = qMax(Width() - int(label.size()) - int(value.size()), 1);
    AddStr(label + QString(blanks, QLatin1Char(' ')) + value);
}

void TSlip::AddPair2(const QString& label, const QString& value) {
    // leftJustified pads but never truncates, and this line is not wrapped.
    FLines << label.leftJustified(FWidth2, QLatin1Char(' ')) + QStringLiteral(": ") + value;
}

void ComposeRegReport(TSlip& slip, const TRegParams& r, bool resultForm) {
    const bool rereg = !r.FirstTime;
    // The result form adds the heading and the document data that ReadBackRegistration fills.
    if (resultForm) {
        slip.AddStr(U("ОТЧЕТ О РЕГИСТРАЦИИ"), true);
        slip.AddPair(U("Дата, Время:"), r.DateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        slip.AddPair(U("Номер ФД:"), QString::number(r.DocNumber));
        slip.AddPair(U("ФПД:"), r.FiscalSign);
    }
    slip.AddPair(U("РНМ ККТ:"), r.RNM);
    slip.AddPair(U("ЗН ККТ:"), r.KKTSerial);
    slip.AddPair(U("ЗН ФН:"), r.FNSerial);
    slip.AddPair(U("Пользователь:"), r.User);
    slip.AddPair(U("ИНН пользователя:"), r.INN);
    slip.AddPair(U("Кассир:"), r.Cashier);
    if (!r.CashierINN.isEmpty())
        slip.AddPair(U("ИНН кассира:"), r.CashierINN);
    slip.AddPair(U("Адрес расчета:"), r.Address);
    slip.AddPair(U("Место расчета:"), r.PayPlace);
    slip.AddPair(U("E-mail отправит.:"), r.SenderEmail);
    slip.AddPair(U("Сайт налог. органа:"), r.TaxOfficeURL);
    slip.AddPair(U("Версия ФФД:"), FFDVersionName(r.FFD));
    if (rereg && !r.NewFN)
        slip.AddPair(U("Причина перерегистр.:"), ReasonName(r.ReasonCode));
    // By the version table, codes above 2 are 1.1 and 1.2.
    if (rereg && r.FFD > 2) {
        slip.AddStr(U("Расширенные коды причин изменения сведений о ККТ:"));
        for (const TReasonCode& reason : RegistrationReasonCodes())
            if (r.ReasonCodesEx & (quint32(1) << reason.bit))
                slip.AddStr(QStringLiteral("  %1 [%2]").arg(reason.bit).arg(U(reason.text)));
    }
    slip.AddPair(U("Имя ОФД:"), r.OFDName);
    slip.AddPair(U("ИНН ОФД:"), r.OFDINN);
    if (!r.OFDUrl.isEmpty())
        slip.AddPair(U("Сайт ОФД:"), r.OFDUrl);
    slip.AddPair(U("Сервер ОФД:"), r.OFDServer);
    slip.AddPair(U("Порт ОФД:"), QString::number(r.OFDPort));
    // Code 4 is "ФФД 1.2" in the version table.
    if (r.FFD == 4) {
        slip.AddPair(U("Сервер КМ:"), r.ServerKM);
        slip.AddPair(U("Порт КМ:"), QString::number(r.PortKM));
    }
    slip.AddStr(U("Системы налогообложения"));
    AddBits(slip, r.TaxSystem, kTaxNames);
    slip.AddStr(U("Режим работы"));
    for (size_t bit = 0; bit < kWorkModeNames.size(); ++bit) {
        if (!(r.WorkMode & (1 << bit)))
            continue;
        slip.AddStr(U(kWorkModeNames[bit]));
        if (bit == kAutomaticModeBit)
            slip.AddPair(U(" Номер автомата"), r.AutomatNumber);
    }
    // The extended modes have no heading of their own and follow the work modes.
    AddBits(slip, r.WorkModeEx, kWorkModeExNames);
    slip.AddStr(U("Признак агента"));
    // An agent value of zero prints " Нет" instead of an empty list.
    if (r.Agent == 0)
        slip.AddStr(U(" Нет"));
    else
        AddBits(slip, r.Agent, kAgentNames);
}
