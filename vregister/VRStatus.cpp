// Connection, status, metrics and serial number of the virtual register.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFirmware.h"
#include "vregister/VRFiscal.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRService.h"
#include "vregister/VRState.h"

namespace VRState {

// Maps a mode number to its text by position, so the list's order must match the numbers of
// ECRMode. For example, ModeFullReport (11) gives the twelfth entry. Holes in the Mode enum, such
// as 1, 6 and 7, still get a text here.
QString ModeText(int mode) {
    static const char* const texts[] = {
        "Принтер в рабочем режиме",
        "Выдача данных",
        "Открытая смена, 24 часа не кончились",
        "Открытая смена, 24 часа кончились",
        "Закрытая смена",
        "Блокировка по неправильному паролю налогового инспектора",
        "Ожидание подтверждения ввода даты",
        "Разрешение изменения положения десятичной точки",
        "Открытый документ",
        "Режим разрешения технологического обнуления",
        "Тестовый прогон",
        "Печать полного фис. отчета",
        "Печать отчёта ЭКЛЗ",
        "Работа с фискальным подкладным документом",
        "Печать подкладного документа",
        "Фискальный подкладной документ сформирован",
    };
    // Covers negative numbers and anything past the sixteen entries.
    if (mode >= 0 && mode < int(std::size(texts)))
        return QString::fromUtf8(texts[mode]);
    return QStringLiteral("Неизвестный режим");
}

// Sub-mode texts by position as well. The last two entries (4 and 5) are the print phases that
// WaitForPrinting clears.
QString SubmodeText(int submode) {
    static const char* const texts[] = {
        "Бумага есть",
        "Пассивное отсутствие бумаги",
        "Активное отсутствие бумаги",
        "После активного отсутствия бумаги",
        "Фаза печати операции полных фискальных отчетов",
        "Фаза печати операции",
    };
    if (submode >= 0 && submode < int(std::size(texts)))
        return QString::fromUtf8(texts[submode]);
    return QStringLiteral("Неизвестный подрежим");
}

// Until a flags word is stored, the register reports kDefaultFlags: bits 1, 4, 7 and 9, that is 2
// + 16 + 128 + 512 = 658.
int Flags(VRStore& s) {
    return int(s.GetInt(Key::kFlags, kDefaultFlags));
}

// The checks run in priority order: a full report in print, then the tax-password lock, then an
// open document, then a closed shift, then the shift's age. Any earlier case hides the later ones.
// For example, a shift opened 25 hours ago with a document open reads as ModeDocumentOpen.
int Mode(VRStore& s) {
    if (const VRService::TaxState t = VRService::ReadTaxState(s); t.reportInPrint)
        return ModeFullReport;
    else if (t.locked)
        return ModeTaxPasswordLock;
    if (s.GetInt(Key::kDocumentOpen))
        return ModeDocumentOpen;
    if (!s.GetInt(Key::kShiftOpen))
        return ModeShiftClosed;
    const QDateTime opened = QDateTime::fromSecsSinceEpoch(s.GetInt(Key::kShiftOpened));
    // The threshold is inclusive. With the shift opened at T, at T+86399 the mode is
    // ModeShiftOpen; at T+86400 it becomes ModeShiftOver24h.
    return opened.secsTo(VR::Now(s)) >= 24 * 3600 ? ModeShiftOver24h : ModeShiftOpen;
}

// Reads back kZeroSerial until SetSerialNumber has stored a number.
QString SerialNumber(VRStore& s) {
    return s.GetStr(Key::kSerial, QString::fromLatin1(kZeroSerial));
}

} // namespace VRState

namespace {

using P = PropertyId;
using namespace VRState;

// Sends the whole flags word, then one boolean per bit. With the default 658,
// ReceiptRibbonIsPresent is true and JournalRibbonIsPresent is false.
void OutFlags(VRContext& c) {
    const int f = Flags(c.Store);
    auto bit = [f](int b) { return bool(f & (1 << b)); };
    c.Out(P::ECRFlags, f);
    c.Out(P::JournalRibbonIsPresent, bit(FlagJournalRibbon));
    c.Out(P::ReceiptRibbonIsPresent, bit(FlagReceiptRibbon));
    c.Out(P::SlipDocumentIsMoving, bit(FlagSlipTop));
    c.Out(P::SlipDocumentIsPresent, bit(FlagSlipBottom));
    c.Out(P::PointPosition, bit(FlagPointPosition));
    c.Out(P::EKLZIsPresent, bit(FlagEKLZ));
    c.Out(P::JournalRibbonOpticalSensor, bit(FlagJournalOptical));
    c.Out(P::ReceiptRibbonOpticalSensor, bit(FlagReceiptOptical));
    c.Out(P::JournalRibbonLever, bit(FlagJournalLever));
    c.Out(P::ReceiptRibbonLever, bit(FlagReceiptLever));
    c.Out(P::LidPositionSensor, bit(FlagLid));
    c.Out(P::IsDrawerOpen, bit(FlagDrawer));
    c.Out(P::PresenterIn, bit(FlagPresenterIn));
    c.Out(P::PresenterOut, bit(FlagPresenterOut));
    c.Out(P::IsEKLZOverflow, bit(FlagEKLZOverflow));
    c.Out(P::QuantityPointPosition, bit(FlagQuantityPoint));
}

// Shared by both status commands, so the two report the same mode and sub-mode. ECRModeStatus
// carries the document type only in ModeDocumentOpen and is 0 otherwise.
void OutMode(VRContext& c) {
    const int mode = Mode(c.Store);
    const int sub = int(c.Store.GetInt(Key::kSubmode));
    c.Out(P::ECRMode, mode);
    c.Out(P::ECRModeDescription, ModeText(mode));
    c.Out(P::ECRAdvancedMode, sub);
    c.Out(P::ECRAdvancedModeDescription, SubmodeText(sub));
    // In an open document the status names the document's type.
    c.Out(P::ECRModeStatus, mode == ModeDocumentOpen ? int(c.Store.GetInt(Key::kDocumentType)) : 0);
}

int GetECRStatus(VRContext& c) {
    const VRProfileInfo& prof = VRProfile::Current(c.Store);
    OutMode(c);
    OutFlags(c);
    // The firmware the register runs: its model's, or the one an update installed.
    const VRFirmware::Version fw = VRFirmware::Current(c.Store);
    c.Out(P::ECRSoftVersion, fw.version);
    c.Out(P::ECRBuild, fw.build);
    c.Out(P::ECRSoftDate, fw.date.startOfDay());
    const bool fm = !prof.capFN; // the older fiscal memory answers its own block
    c.Out(P::FMSoftVersion, fm ? prof.softVersion : QString());
    c.Out(P::FMBuild, fm ? prof.softBuild : 0);
    c.Out(P::FMSoftDate, fm ? prof.softDate.startOfDay() : QDateTime());
    c.Out(P::LogicalNumber, int(c.Store.GetInt(Key::kLogicalNumber, 1)));
    c.Out(P::OpenDocumentNumber, int(c.Store.GetInt(Key::kDocumentNumber)));
    const bool sessionOpen = c.Store.GetInt(Key::kShiftOpen);
    // Taken from Mode, so this reads false whenever a higher-priority mode applies, even if the
    // shift is older than a day.
    const bool over24 = Mode(c.Store) == ModeShiftOver24h;
    // Bit 0 means a separate fiscal memory (no capFN), bit 6 an open shift, bit 7 a shift past 24
    // hours. For example, a fiscal-storage profile with a fresh open shift gives 64.
    const int fmFlags = (fm ? 1 : 0) | (sessionOpen ? 1 << 6 : 0) | (over24 ? 1 << 7 : 0);
    c.Out(P::FMFlags, fmFlags);
    c.Out(P::FM1IsPresent, bool(fmFlags & 1));
    c.Out(P::FM2IsPresent, false);
    c.Out(P::FMOverflow, false);
    c.Out(P::IsBatteryLow, false);
    c.Out(P::IsLastFMRecordCorrupted, false);
    c.Out(P::IsFMSessionOpen, sessionOpen);
    c.Out(P::IsFM24HoursOver, over24);
    c.Out(P::IsASPDMode, false);
    c.Out(P::IsBlockedByWrongTaxPassword, false);
    c.Out(P::IsCorruptedFMRecords, false);
    c.Out(P::IsCorruptedFiscalizationInfo, false);
    c.Out(P::LastFMRecordType, int(c.Store.GetInt(Key::kFmLastRecordType)));
    // A tax-control unit of its own: identified, in order, shift state mirrored.
    constexpr int kSknoIdentified = 1 << 6, kSknoShiftOpen = 1 << 7, kSknoHealthy = 1 << 11;
    // On a profile with capSKNO and an open shift this is 64 | 128 | 2048 = 2240; without the
    // shift it is 2112; with no capSKNO it is 0.
    c.Out(P::SKNOStatus,
          prof.capSKNO ? kSknoIdentified | kSknoHealthy | (sessionOpen ? kSknoShiftOpen : 0) : 0);
    const int sessions = int(c.Store.GetInt(Key::kShiftNumber));
    c.Out(P::SessionNumber, sessions);
    // Fiscal-memory profiles count 2100 records down by the shift number, clamped at zero. Shift
    // 2150 gives 0, not -50. Fiscal-storage profiles report 0.
    c.Out(P::FreeRecordInFM, fm ? qMax(0, 2100 - sessions) : 0);
    const int regs = int(c.Store.GetInt(Key::kRegistrationCount));
    c.Out(P::RegistrationNumber, regs);
    // The same clamp: once the registration count reaches VRFiscal::kMaxRegistrations, the free
    // count stays 0.
    c.Out(P::FreeRegistration, qMax(0, VRFiscal::kMaxRegistrations - regs));
    const QDateTime now = c.Now();
    // The date goes out at midnight, and the time goes out on 30 December 1899, the zero day of
    // OLE Automation dates, so each value carries only its own part.
    c.Out(P::Date, QDateTime(now.date(), QTime(0, 0)));
    c.Out(P::Time, QDateTime(QDate(1899, 12, 30), now.time()));
    c.Out(P::SerialNumber, SerialNumber(c.Store));
    c.Out(P::INN, c.Store.GetStr(Key::kRegistrationInn));
    return 0;
}

// Voltages, head temperature and the result codes are fixed values. Only the mode, flags,
// operation count, previous mode and key-update fields come from the store. Before any mode change
// is stored, the previous mode reads as ModeShiftClosed.
int GetShortECRStatus(VRContext& c) {
    OutMode(c);
    OutFlags(c);
    c.Out(P::QuantityOfOperations, int(c.Store.GetInt(Key::kDocumentOperations)));
    c.Out(P::BatteryVoltage, 3.05);
    c.Out(P::PowerSourceVoltage, 24.0);
    c.Out(P::PreviousECRMode, int(c.Store.GetInt(Key::kPreviousMode, ModeShiftClosed)));
    c.Out(P::PrinterHeadTemperature, 27);
    c.Out(P::LastPrintResult, 0);
    c.Out(P::FMResultCode, 0);
    c.Out(P::EKLZResultCode, 0);
    c.Out(P::UpdateKeysResultCode, int(c.Store.GetInt(Key::kKeysResult, kKeysNotNeeded)));
    c.Out(P::UpdateKeysStatus, int(c.Store.GetInt(Key::kKeysStatus)));
    return 0;
}

int ResetECR(VRContext& c) {
    // Ends a print in progress and paper-out states; the document and shift stay.
    c.Store.Set(Key::kSubmode, 0);
    return 0;
}

int ReadSerialNumber(VRContext& c) {
    c.Out(P::SerialNumber, SerialNumber(c.Store));
    return 0;
}

// Checks run in this order: trimmed digits, 1 to 16 of them; then the serial must still be
// unwritten; then the number must not be all zeros. So "000" gives BadParameters on a fresh
// register but NotInMode once a serial is stored, and "00123" is accepted only while the serial is
// still kZeroSerial.
int SetSerialNumber(VRContext& c) {
    const QString serial = c.InStr(P::SerialNumber).trimmed();
    if (serial.isEmpty() || serial.size() > 16)
        return int(RC::BadParameters);
    for (QChar ch : serial)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return int(RC::BadParameters);
    // The factory number is written once, in the factory.
    if (SerialNumber(c.Store) != QLatin1String(kZeroSerial))
        return int(RC::NotInMode);
    if (serial.count(QLatin1Char('0')) == serial.size())
        return int(RC::BadParameters);
    c.Store.Set(Key::kSerial, serial);
    return 0;
}

// There is no link to wait for, so the call always succeeds.
int WaitConnection(VRContext&) {
    return 0;
}

// Only the print phases 4 and 5 are cleared. Paper-out sub-modes 1 to 3 stay until ResetECR.
int WaitForPrinting(VRContext& c) {
    // Printing is instant here: the phase of printing is already over.
    const int sub = int(c.Store.GetInt(Key::kSubmode));
    if (sub == 4 || sub == 5)
        c.Store.Set(Key::kSubmode, 0);
    return 0;
}

int WaitForCheckClose(VRContext& c) {
    // Nothing closes a receipt but a command: an open one stays open.
    return Mode(c.Store) == ModeDocumentOpen ? int(RC::ReceiptOpen) : 0;
}

// The register's interfaces: RS-232, Bluetooth, USB, WiFi and the TCP socket.
bool ValidPort(int port) {
    namespace Port = Ledgra::DevicePort;
    // Rs232 through WiFi form one contiguous range of port numbers; TcpSocket lies outside it and
    // is allowed separately.
    return (port >= Port::Rs232 && port <= Port::WiFi) || port == Port::TcpSocket;
}

// Each port keeps its own settings. A port never set reports the default baud code, a timeout of
// 100 and the default TCP port.
int GetExchangeParam(VRContext& c) {
    const int port = c.InInt(P::PortNumber);
    if (!ValidPort(port))
        return int(RC::BadParameters);
    c.Out(P::BaudRate,
          int(c.Store.GetInt(Key::PortKey(port, Key::kPortBaud), Ledgra::kDefaultBaudCode)));
    c.Out(P::Timeout, int(c.Store.GetInt(Key::PortKey(port, Key::kPortTimeout), 100)));
    c.Out(P::TCPPort,
          int(c.Store.GetInt(Key::PortKey(port, Key::kPortTcpPort), Ledgra::kDefaultTcpPort)));
    return 0;
}

// The baud rate is a code from 0 to kBaudCodeCount-1, not a rate in bits per second. The timeout
// must fit in 0..255 and the TCP port in 0..65535. Any value out of range rejects the whole call
// and stores nothing.
int SetExchangeParam(VRContext& c) {
    const int port = c.InInt(P::PortNumber);
    const int baud = c.InInt(P::BaudRate);
    const int timeout = c.InInt(P::Timeout);
    const int tcp = c.InInt(P::TCPPort);
    if (!ValidPort(port) || baud < 0 || baud >= Ledgra::kBaudCodeCount || timeout < 0 ||
        timeout > 255 || tcp < 0 || tcp > 65535)
        return int(RC::BadParameters);
    // Setting the baud code of port 0 also changes SerialRate, and with it the only rate the
    // serial port answers at.
    c.Store.Set(Key::PortKey(port, Key::kPortBaud), baud);
    c.Store.Set(Key::PortKey(port, Key::kPortTimeout), timeout);
    // The baud code and timeout are always stored; the TCP port is stored only when the caller
    // supplies it.
    if (c.Has(P::TCPPort))
        c.Store.Set(Key::PortKey(port, Key::kPortTcpPort), tcp);
    return 0;
}

} // namespace

// Reads the same key that SetExchangeParam writes for port Rs232, falling back to the default code
// until one is set.
int VRState::SerialRate(VRStore& s) {
    return int(s.GetInt(Key::PortKey(Ledgra::DevicePort::Rs232, Key::kPortBaud),
                        Ledgra::kDefaultBaudCode));
}

namespace VRStatus {

// Binds each status, serial-number, wait and exchange-parameter method id to its handler in the
// shared table.
void AddHandlers(VRHandlerTable& t) {
    t[MethodId::GetECRStatus] = GetECRStatus;
    t[MethodId::GetShortECRStatus] = GetShortECRStatus;
    t[MethodId::ResetECR] = ResetECR;
    t[MethodId::ReadSerialNumber] = ReadSerialNumber;
    t[MethodId::SetSerialNumber] = SetSerialNumber;
    t[MethodId::WaitConnection] = WaitConnection;
    t[MethodId::WaitForPrinting] = WaitForPrinting;
    t[MethodId::WaitForCheckClose] = WaitForCheckClose;
    t[MethodId::GetExchangeParam] = GetExchangeParam;
    t[MethodId::SetExchangeParam] = SetExchangeParam;
}

} // namespace VRStatus
