/*
 * Wraps the process's shared driver object for the wizard and gives the steps table, tag and
 * report calls that raise EError on any non-zero result code. Each table access first selects
 * table, row and field on that one object and then reads or writes. The selected cell and the
 * value read therefore live in the object's state between calls. Table numbers pass through
 * MapTableNumber, which may itself query the driver. Tag and report calls are repeated while the
 * register answers busy.
 */
#include "wizard/frame/untWizardDriver.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "platform/LedgraErrors.h"

namespace {

// The wizard's object is the process's one driver object, made for the
// wizard: the operator's queue is left to the register meanwhile.
const TDriverOptions& WizardOptions() {
    // The options are static, so CreateDriverObject and WizardDriverRef hand the same setup to
    // DriverRef every time.
    static const TDriverOptions options{{}, [](TDriver& d) { d.SetOFDExchangeSuspended(true); }};
    return options;
}

void SelectCell(TLedgra& d, int table, int row, int field) {
    // The table number is mapped before row and field are set. MapTableNumber issues its own
    // driver calls on the same object and may raise before any cell is selected.
    d.SetTableNumber(MapTableNumber(table));
    d.SetRowNumber(row);
    d.SetFieldNumber(field);
}

// ReadTable of one cell; the result code.
int ReadCell(int table, int row, int field) {
    TLedgra& d = WizardDriver();
    SelectCell(d, table, row, field);
    // The code is returned unchecked so that the optional readers can tell NoSuchTable apart from
    // a real error.
    return d.ReadTable();
}

} // namespace

void CreateDriverObject() {
    DriverRef(WizardOptions());
}

void FreeDriverObject() {
    FreeDriver();
}

bool DriverObjectExists() {
    return DriverExists();
}

std::shared_ptr<TLedgra> WizardDriverRef() {
    return DriverRef(WizardOptions());
}

TLedgra& WizardDriver() {
    return *WizardDriverRef();
}

void CheckResult(int code) {
    if (code == 0)
        return;
    // The description is read right after the failing call, so it belongs to the same code. For
    // example, code 5 becomes "Ошибка 5, " followed by the driver's text.
    throw EError(
        QStringLiteral("Ошибка %1, %2").arg(code).arg(WizardDriver().ResultCodeDescription()));
}

int MapTableNumber(int table) {
    // A parameter of 0 means the table has no model mapping. Otherwise the model parameter's value
    // is the table number; a value reading "17", for example, selects table 17.
    const int param = Ledgra::ModelTableParam(table);
    if (param == 0)
        return table;
    TLedgra& d = WizardDriver();
    d.SetModelParamNumber(param);
    CheckResult(d.ReadModelParamValue());
    return d.ModelParamValue().toInt();
}

void TableWriteStr(int table, int row, int field, const QString& text) {
    TLedgra& d = WizardDriver();
    SelectCell(d, table, row, field);
    d.SetValueOfFieldString(text);
    CheckResult(d.WriteTable());
}

void TableWriteInt(int table, int row, int field, int value) {
    TLedgra& d = WizardDriver();
    SelectCell(d, table, row, field);
    // GetFieldStruct loads the selected field's type. A non-zero FieldType takes the text path, so
    // 25 is written as "25".
    CheckResult(d.GetFieldStruct());
    if (d.FieldType())
        d.SetValueOfFieldString(QString::number(value));
    else
        d.SetValueOfFieldInteger(value);
    CheckResult(d.WriteTable());
}

// Always writes row 1 and skips the type lookup, so the value goes in as an integer whatever the
// field's type.
void TableWriteIntRaw(int table, int field, int value) {
    TLedgra& d = WizardDriver();
    SelectCell(d, table, 1, field);
    d.SetValueOfFieldInteger(value);
    CheckResult(d.WriteTable());
}

QString TableReadStr(int table, int row, int field) {
    CheckResult(ReadCell(table, row, field));
    return WizardDriver().ValueOfFieldString();
}

int TableReadInt(int table, int row, int field) {
    CheckResult(ReadCell(table, row, field));
    return WizardDriver().ValueOfFieldInteger();
}

QString TableReadStrOpt(int table, int row, int field) {
    const int code = ReadCell(table, row, field);
    // Only NoSuchTable counts as absent; any other non-zero code still raises.
    if (code == int(RC::NoSuchTable))
        return {};
    CheckResult(code);
    return WizardDriver().ValueOfFieldString();
}

int TableReadIntOpt(int table, int row, int field) {
    const int code = ReadCell(table, row, field);
    if (code == int(RC::NoSuchTable))
        return 0;
    CheckResult(code);
    return WizardDriver().ValueOfFieldInteger();
}

bool AltTableLayout() {
    TLedgra& d = WizardDriver();
    // Device metrics must be read successfully before the model parameter is queried.
    CheckResult(d.GetDeviceMetrics());
    d.SetModelParamNumber(Ledgra::ModelParam::CapCashCore);
    d.ReadModelParamValue(); // a register without the parameter has the usual layout
    return d.ModelParamValue().toBool();
}

bool IsModel19() {
    TLedgra& d = WizardDriver();
    CheckResult(d.GetDeviceMetrics());
    return d.UModel() == 19;
}

int ReadFFDVersion() {
    using namespace Ledgra;
    // Each call queries the layout again, costing two driver calls before the table read.
    return AltTableLayout()
               ? TableReadInt(DeviceTable::Technology, 1, TechnologyField::FFDVersionRead)
               : TableReadInt(DeviceTable::Regional, 1, RegionalField::FFDVersion);
}

void WriteFFDVersion(int version) {
    using namespace Ledgra;
    if (AltTableLayout()) {
        // On the alternative layout, V1_0 is written as 0 and any other version as given; FFDMode
        // is not touched there.
        TableWriteInt(DeviceTable::Technology, 1, TechnologyField::FFDVersionWrite,
                      version == FFDVersion::V1_0 ? 0 : version);
        return;
    }
    TableWriteInt(DeviceTable::Regional, 1, RegionalField::FFDVersion, version);
    // On the usual layout, any version above 0 also writes 2 into FFDMode; a version of 0 leaves
    // FFDMode as it was.
    if (version > 0)
        TableWriteInt(DeviceTable::Regional, 1, RegionalField::FFDMode, 2);
}

void CallWithBusyRetry(const std::function<int()>& call, int limitMs) {
    // Only the time limit is set; every other retry setting stays at TBusyRetry's defaults.
    TBusyRetry retry;
    retry.limitMs = limitMs;
    CheckResult(RetryWhileBusy(call, retry));
}

void TagSendStr(int tag, const QString& text) {
    TLedgra& d = WizardDriver();
    // Number, value and type are set once, before the retry loop. Each attempt only calls
    // FNSendTag again, so every attempt sends the same tag.
    d.SetTagNumber(tag);
    d.SetTagValueStr(text);
    d.SetTagType(Ledgra::TagType::String);
    CallWithBusyRetry([&d] { return d.FNSendTag(); });
}

void TagSendByte(int tag, int value) {
    TLedgra& d = WizardDriver();
    d.SetTagNumber(tag);
    d.SetTagValueInt(value);
    d.SetTagType(Ledgra::TagType::Byte);
    CallWithBusyRetry([&d] { return d.FNSendTag(); });
}

void FNBeginRegistrationReportRetry() {
    // The three report wrappers differ only in the driver method they repeat.
    CallWithBusyRetry([] { return WizardDriver().FNBeginRegistrationReport(); });
}

void FNBuildRegistrationReportRetry() {
    CallWithBusyRetry([] { return WizardDriver().FNBuildRegistrationReport(); });
}

void FNBuildReregistrationReportRetry() {
    CallWithBusyRetry([] { return WizardDriver().FNBuildReregistrationReport(); });
}
