/*
 * Does the register work of a registration. Each routine reaches the device through the wizard's
 * driver and its table read and write helpers. RunRegistration writes the record into the
 * register's tables, begins the report, sends extra tags, sets the driver's registration
 * properties and builds the registration or re-registration report. ReadBackRegistration fills the
 * record from that document, and CharsPerLine and PrintReportLines print a report on the register.
 * Where fields go depends on AltTableLayout: on that layout a technology flag is set first, the
 * extended modes go to the cash-core table, and the agent is sent as a tag.
 */
#include "wizard/registration/untRegistration.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/untSlip.h"
#include "wizard/search/untNetSteps.h"

#include <QScopeGuard>
#include <QThread>

namespace {

namespace DeviceTable = Ledgra::DeviceTable;
// The driver timeout set for the whole registration, 10 s.
constexpr int kRegTimeoutMs = 10000;
// The registration table's fields the registration writes and reads back.
enum : int {
    kFieldSerial = 1,
    kFieldUser = 7,
    kFieldCashier = 8,
    kFieldAddress = 9,
    kFieldOFDName = 10,
    kFieldOFDUrl = 11,
    kFieldOFDINN = 12,
    kFieldTaxOffice = 13,
    kFieldPayPlace = 14,
    kFieldSender = 15,
    kFieldAgent = 16,
    kFieldWorkModeEx = 21,
    kFieldReasonsEx = 22,
};
// The operator table's fields.
enum : int { kOfdServer = 1, kOfdPort = 2, kKMServer = 5, kKMPort = 6 };
// Bit 2 of the work mode, value 4.
constexpr int kAutomaticModeBit = 1 << 2;
constexpr int kTagCashierINN = 1203;
constexpr int kTagAgent = 1057;
constexpr int kReasonFnReplaced = 1;
constexpr int kPrintTries = 5;
constexpr int kPrintPauseMs = 50;
constexpr int kFeedLines = 8;

// A line the printer could not take yet.
bool PrinterBusy(int code) {
    // Only these two codes make a line retry; any other result ends the retries.
    return code == int(RC::Printing) || code == int(RC::ReceiptBufferFull);
}

// The operator server is written only when OFD is enabled; the marking server only when km is
// true.
void WriteOperatorTable(const TRegParams& r, bool km) {
    if (r.OFDEnabled) {
        TableWriteStr(DeviceTable::Ofd, 1, kOfdServer, r.OFDServer);
        TableWriteInt(DeviceTable::Ofd, 1, kOfdPort, r.OFDPort);
    }
    if (km) {
        TableWriteStr(DeviceTable::Ofd, 1, kKMServer, r.ServerKM);
        TableWriteInt(DeviceTable::Ofd, 1, kKMPort, r.PortKM);
    }
}

} // namespace

void WriteOperatorSettings(const TRegParams& r) {
    NetSteps::TDisconnectGuard disconnect;
    TableWriteStr(DeviceTable::Fn, 1, kFieldOFDName, r.OFDName);
    TableWriteStr(DeviceTable::Fn, 1, kFieldOFDUrl, r.OFDUrl);
    TableWriteStr(DeviceTable::Fn, 1, kFieldOFDINN, r.OFDINN);
    TableWriteStr(DeviceTable::Fn, 1, kFieldTaxOffice, r.TaxOfficeURL);
    TableWriteStr(DeviceTable::Fn, 1, kFieldSender, r.SenderEmail);
    // The marking server is written when the operator gave one: this job
    // does not know the format version the step would enable it for.
    WriteOperatorTable(r, !r.ServerKM.trimmed().isEmpty());
}

void RunRegistration(const TRegParams& r) {
    TLedgra& d = WizardDriver();
    d.SetTimeout(kRegTimeoutMs);
    // On the cash-core layout the registration flag is written in the technology table before
    // anything else.
    const bool alt = AltTableLayout();
    if (alt)
        TableWriteInt(DeviceTable::Technology, 1, Ledgra::TechnologyField::TableRegistration, 1);
    WriteFFDVersion(r.FFD);
    // Pointers into the record let one loop write the nine text fields in this order.
    const std::pair<int, const QString*> texts[] = {{kFieldUser, &r.User},
                                                    {kFieldCashier, &r.Cashier},
                                                    {kFieldAddress, &r.Address},
                                                    {kFieldOFDName, &r.OFDName},
                                                    {kFieldOFDUrl, &r.OFDUrl},
                                                    {kFieldOFDINN, &r.OFDINN},
                                                    {kFieldTaxOffice, &r.TaxOfficeURL},
                                                    {kFieldPayPlace, &r.PayPlace},
                                                    {kFieldSender, &r.SenderEmail}};
    for (const auto& [field, text] : texts)
        TableWriteStr(DeviceTable::Fn, 1, field, *text);
    // On the standard layout the agent field is written only for version 1.05.
    if (!alt) {
        if (r.FFD == Ledgra::FFDVersion::V1_05)
            TableWriteInt(DeviceTable::Fn, 1, kFieldAgent, r.Agent);
        TableWriteInt(DeviceTable::Fn, 1, kFieldWorkModeEx, r.WorkModeEx);
    } else {
        TableWriteInt(DeviceTable::CashCoreFnExtra, 1, kFieldWorkModeEx, r.WorkModeEx);
    }
    // The embedded-equipment table on every layout (on the cash-core one,
    // table 16 is the network table, whose first field is a number).
    if (r.WorkMode & kAutomaticModeBit)
        TableWriteStr(DeviceTable::Embedded, 1, 1, r.AutomatNumber);
    // Here the marking server is written only for version 1.2, unlike WriteOperatorSettings.
    WriteOperatorTable(r, r.FFD == Ledgra::FFDVersion::V1_2);
    // The report type is 0 for a first registration, 1 for a new storage and 2 otherwise.
    d.SetReportTypeInt(r.FirstTime ? 0 : r.NewFN ? 1 : 2);

    // Anything thrown once the report is begun cancels the document and is thrown again; failures
    // in the writes above cancel nothing.
    try {
        FNBeginRegistrationReportRetry();
        if (!r.CashierINN.isEmpty())
            TagSendStr(kTagCashierINN, r.CashierINN);
        if (r.FFD == Ledgra::FFDVersion::V1_05 && r.Agent != 0 && alt)
            TagSendByte(kTagAgent, r.Agent);
        // The extended reasons are written for a re-registration on version 1.1 or later, into the
        // table of the layout in use.
        if (!r.FirstTime && r.FFD >= Ledgra::FFDVersion::V1_1)
            TableWriteIntRaw(alt ? DeviceTable::CashCoreFnExtra : int(DeviceTable::Fn),
                             kFieldReasonsEx, int(r.ReasonCodesEx));
        d.SetINN(r.INN);
        d.SetKKTRegistrationNumber(r.RNM);
        d.SetTaxType(r.TaxSystem);
        d.SetWorkMode(r.WorkMode);
        // A new storage always sends reason 1, whatever reason was chosen.
        d.SetRegistrationReasonCode(r.NewFN ? kReasonFnReplaced : r.ReasonCode);
        d.WaitForPrinting();
        // On the cash-core layout, a new storage uses the re-registration report.
        if (r.FirstTime || (r.NewFN && !alt))
            FNBuildRegistrationReportRetry();
        else
            FNBuildReregistrationReportRetry();
    } catch (...) {
        d.FNCancelDocument();
        throw;
    }
}

void ReadBackRegistration(TRegParams& r) {
    TLedgra& d = WizardDriver();
    NetSteps::TDisconnectGuard disconnect;
    CheckResult(d.WaitForPrinting());
    CheckResult(d.FNGetSerial());
    r.FNSerial = d.SerialNumber();
    CheckResult(d.FNGetFiscalizationResult());
    // The date and time come from two separate driver values, joined into one.
    r.DateTime = QDateTime(d.Date().date(), d.Time().time());
    r.INN = d.INN().trimmed();
    r.RNM = d.KKTRegistrationNumber().trimmed();
    r.TaxSystem = quint8(d.TaxType());
    r.WorkMode = quint8(d.WorkMode());
    r.ReasonCode = d.RegistrationReasonCode();
    r.DocNumber = d.DocumentNumber();
    r.FiscalSign = d.FiscalSignAsString();
    // Only these seven text fields are read back; the place, sender and tax office keep the
    // record's values.
    const std::pair<int, QString*> texts[] = {
        {kFieldSerial, &r.KKTSerial}, {kFieldCashier, &r.Cashier}, {kFieldUser, &r.User},
        {kFieldAddress, &r.Address},  {kFieldOFDName, &r.OFDName}, {kFieldOFDUrl, &r.OFDUrl},
        {kFieldOFDINN, &r.OFDINN}};
    for (const auto& [field, text] : texts)
        *text = TableReadStr(DeviceTable::Fn, 1, field).trimmed();
    // The register version is fixed at "001"; the document type is 1 for a first registration,
    // else 2.
    r.VersionKKT = QStringLiteral("001");
    r.DocType = r.FirstTime ? 1 : 2;
}

int CharsPerLine(int font) {
    TLedgra& d = WizardDriver();
    d.SetFontType(font);
    CheckResult(d.GetFontMetrics());
    // A zero character width falls back to the default instead of dividing by zero. For example, a
    // print width of 576 with 12-wide characters gives 48.
    if (d.CharWidth() == 0)
        return kDefaultLineChars;
    return d.PrintWidth() / d.CharWidth();
}

void PrintReportLines(const QStringList& lines) {
    TLedgra& d = WizardDriver();
    NetSteps::TDisconnectGuard disconnect;
    for (const QString& line : lines) {
        d.SetStringForPrinting(line);
        // Up to five attempts with 50 ms between them. A line still busy after that, or refused
        // with any other code, is skipped.
        for (int tries = 1; PrinterBusy(d.PrintString()) && tries < kPrintTries; ++tries)
            QThread::msleep(kPrintPauseMs);
    }
    d.SetStringQuantity(kFeedLines);
    CheckResult(d.FeedDocument());
    CheckResult(d.WaitForPrinting());
    // The cut is made only when the register reports a cutter.
    d.SetCutType(true);
    d.SetModelParamNumber(Ledgra::ModelParam::CapCutter);
    CheckResult(d.ReadModelParamValue());
    if (d.ModelParamValue().toBool())
        d.CutCheck();
}
