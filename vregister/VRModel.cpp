// Model parameters, device metrics and error descriptions of the virtual register.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRTableSchema.h"

#include <iterator>

namespace {
using P = PropertyId;

namespace ModelParam = Ledgra::ModelParam;

// A capability answers a boolean, every other parameter an integer.
struct ParamDef {
    // The parameter's id, which ReadModelParam reports and ReadModelParamValue searches for.
    int number;
    const char* description;
    // Evaluated on each read against the store's current profile, so a profile change shows up at
    // the next read. Captureless lambdas convert to this plain function pointer.
    QVariant (*value)(const VRProfileInfo&);
};

// The register's model parameters, in the order ReadModelParam lists them.
const ParamDef kParams[] = {
    {ModelParam::PrintCharsFont1, "Ширина строки шрифтом 1, символов",
     [](const VRProfileInfo& p) { return QVariant(p.printChars); }},
    {ModelParam::FirstDrawLine, "Первая строка графики",
     [](const VRProfileInfo& p) { return QVariant(p.firstDrawLine); }},
    {ModelParam::CapCashCore, "Поддержка команд кассового ядра",
     [](const VRProfileInfo& p) { return QVariant(p.capCashCore); }},
    {ModelParam::CapCutter, "Наличие отрезчика",
     [](const VRProfileInfo&) { return QVariant(true); }},
    {ModelParam::LastDrawLine, "Последняя строка графики",
     [](const VRProfileInfo& p) { return QVariant(p.lastDrawLine); }},
    {ModelParam::ModelId, "Идентификатор модели",
     [](const VRProfileInfo& p) { return QVariant(p.modelId); }},
    // Only the older fiscal memory has a tax officer's password to lock.
    {ModelParam::CapTaxPasswordLock, "Блокировка по паролю налогового инспектора",
     [](const VRProfileInfo& p) { return QVariant(!p.capFN); }},
    {ModelParam::CapLastPrintResult, "Результат последней печати",
     [](const VRProfileInfo& p) { return QVariant(p.capLastPrintResult); }},
    {ModelParam::CapLoadBlockGraphics, "Загрузка графики блоками",
     [](const VRProfileInfo&) { return QVariant(true); }},
    {ModelParam::MaxCmdLength, "Максимальная длина команды, байт",
     [](const VRProfileInfo& p) { return QVariant(p.maxCmdLength); }},
    {ModelParam::MaxLineWidth, "Максимальная ширина строки графики, точек",
     [](const VRProfileInfo& p) { return QVariant(p.maxLineWidth); }},
    {ModelParam::CapQRCode, "Печать QR-кода", [](const VRProfileInfo&) { return QVariant(true); }},
    {ModelParam::CapSKNO, "Наличие СКНО",
     [](const VRProfileInfo& p) { return QVariant(p.capSKNO); }},
    {ModelParam::CashierCount, "Количество кассиров",
     [](const VRProfileInfo&) { return QVariant(VRTableSchema::Table(2)->rows); }},
    {ModelParam::CapFN, "Наличие ФН", [](const VRProfileInfo& p) { return QVariant(p.capFN); }},
    {ModelParam::FnTable, "Номер таблицы ФН",
     [](const VRProfileInfo& p) { return QVariant(p.fsTable); }},
    {ModelParam::OfdTable, "Номер таблицы ОФД",
     [](const VRProfileInfo& p) { return QVariant(p.ofdTable); }},
    {ModelParam::EmbeddedTable, "Номер таблицы встраиваемой техники",
     [](const VRProfileInfo& p) { return QVariant(p.table24); }},
    {ModelParam::CapMarkingCheck, "Проверка кодов маркировки",
     [](const VRProfileInfo& p) { return QVariant(p.capFN); }},
};
// The 19 entries of kParams. GetDeviceMetrics reports this count, and ReadModelParam accepts only
// indexes 0 through 18.
constexpr int kParamCount = int(std::size(kParams));

// Takes every answer from the current profile except the code page, which is fixed at 0 with its
// text. ModelParamCount tells the caller how many indexes ReadModelParam will accept.
int GetDeviceMetrics(VRContext& c) {
    const VRProfileInfo& p = VRProfile::Current(c.Store);
    c.Out(P::UMajorType, p.majorType);
    c.Out(P::UMinorType, p.minorType);
    c.Out(P::UMajorProtocolVersion, p.protocolMajor);
    c.Out(P::UMinorProtocolVersion, p.protocolMinor);
    c.Out(P::UModel, p.modelId);
    // The code page is reported as 0 whatever the profile holds.
    c.Out(P::UCodePage, 0);
    c.Out(P::UCodePageText, QStringLiteral("Русский"));
    c.Out(P::UDescription, p.description);
    // A caller can walk ReadModelParam from index 0 up to this count minus one.
    c.Out(P::ModelParamCount, kParamCount);
    return 0;
}

// Looks a parameter up by its position in kParams, not by its number. For example, index 5 yields
// ModelParam::ModelId, its value p.modelId and its description.
int ReadModelParam(VRContext& c) {
    const int index = c.InInt(P::ModelParamIndex);
    // Any index outside 0 through 18 is refused before kParams is touched.
    if (index < 0 || index >= kParamCount)
        return int(RC::BadParameters);
    const ParamDef& m = kParams[index];
    c.Out(P::ModelParamNumber, m.number);
    c.Out(P::ModelParamValue, m.value(VRProfile::Current(c.Store)));
    c.Out(P::ModelParamDescription, QString::fromUtf8(m.description));
    return 0;
}

// Searches kParams linearly for the first entry with the given number and reports only its value,
// with no description.
int ReadModelParamValue(VRContext& c) {
    const int number = c.InInt(P::ModelParamNumber);
    for (const ParamDef& m : kParams)
        if (m.number == number) {
            c.Out(P::ModelParamValue, m.value(VRProfile::Current(c.Store)));
            return 0;
        }
    // A number that no entry carries is refused with BadParameters.
    return int(RC::BadParameters);
}

int ReadErrorDescription(VRContext& c) {
    // The register knows a text for every one-byte code; the driver's own
    // (negative) codes are not the register's to describe.
    const int code = c.InInt(P::ErrorCode);
    // A negative or multi-byte code is refused rather than described.
    if (code < 0 || code > 255)
        return int(RC::BadParameters);
    // A code without a known text is shown in upper-case hex padded to two digits. For example,
    // code 10 gives "Неизвестная ошибка (0Ah)".
    c.Out(P::ErrorDescription,
          Ledgra::HasResultText(code)
              ? Ledgra::ResultText(code)
              : QStringLiteral("Неизвестная ошибка (%1h)")
                    .arg(QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'))));
    return 0;
}
} // namespace

namespace VRModel {
// Binds the four methods of this file to their method ids in the register's handler table.
void AddHandlers(VRHandlerTable& t) {
    t[MethodId::GetDeviceMetrics] = GetDeviceMetrics;
    t[MethodId::ReadModelParam] = ReadModelParam;
    t[MethodId::ReadModelParamValue] = ReadModelParamValue;
    t[MethodId::ReadErrorDescription] = ReadErrorDescription;
}
} // namespace VRModel
