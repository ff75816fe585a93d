#pragma once
// Named pieces of the virtual register's state that several modules read.

#include "driver/DeviceFacts.h"
#include "vregister/VRStore.h"

#include <QLatin1StringView>
#include <QString>

namespace VRState {

// The keys of the register's state in its store (VRStore::Get and Set); each
// key is named here and nowhere else.
namespace Key {
using K = QLatin1StringView;
// Identity, modes and the status requests.
inline constexpr K kSerial{"serial"};   // the register's serial number, once written
inline constexpr K kProfile{"profile"}; // the model profile's name
inline constexpr K kFlags{"flags"};
inline constexpr K kSubmode{"submode"};
inline constexpr K kPreviousMode{"previous_mode"};
inline constexpr K kLogicalNumber{"logical_number"};
inline constexpr K kFmLastRecordType{"fm.last_record_type"};
// The document open in the register and the last fiscal document's number.
inline constexpr K kDocumentOpen{"document.open"};
inline constexpr K kDocumentType{"document.type"};
inline constexpr K kDocumentOperations{"document.operations"};
inline constexpr K kDocumentNumber{"document.number"};
// The receipt being built (JSON, VRReceipt.h), the tag structure being built,
// the text of the last document printed (RepeatDocument) and the shift
// report kept in the device's buffer.
inline constexpr K kReceipt{"receipt"};
inline constexpr K kStructure{"receipt.structure"};
inline constexpr K kLastDocument{"printer.last_document"};
inline constexpr K kZReportBuffer{"report.z_buffer"};
// The shift: open or not, when it opened (seconds since the epoch), its
// number, and the receipts in it.
inline constexpr K kShiftOpen{"session.open"};
inline constexpr K kShiftOpened{"session.opened"};
inline constexpr K kShiftNumber{"session.number"};
inline constexpr K kReceiptNumber{"session.receipt_number"};
// The registrations made and the ИНН of the latest.
inline constexpr K kRegistrationCount{"registration.count"};
inline constexpr K kRegistrationInn{"registration.inn"};
// The fiscal storage: serial, secret of its fiscal signs, life phase, end of
// life, the status code of a begun document, the operator's link.
inline constexpr K kFnSerial{"fn.serial"};
inline constexpr K kFnSecret{"fn.secret"};
inline constexpr K kFnPhase{"fn.phase"};
inline constexpr K kFnExpires{"fn.expires"};
inline constexpr K kFnPending{"fn.pending"};
inline constexpr K kFnOnline{"fn.online"};
inline constexpr K kFnConfirmDelay{"fn.confirm_delay"};
// The document the storage gives as TLV ("number:next record"), and the
// archive being read for export ("b" when begun, then ",number" for each
// document read).
inline constexpr K kFnTlvRead{"fn.tlv_read"};
inline constexpr K kFnArchiveRead{"fn.archive_read"};
// The marking-code keys: when they were last updated and what the last
// update answered (GetShortECRStatus reports the last two).
inline constexpr K kKeysUpdated{"keys.updated"};
inline constexpr K kKeysResult{"keys.result"};
inline constexpr K kKeysStatus{"keys.status"};
// The marking-code work of the storage in use (JSON, VRMarking.cpp), under
// this key followed by the storage's serial; the simulated marking service's
// answer and the notification storage's size.
inline constexpr K kMarking{"marking."};
inline constexpr K kMarkingService{"marking_service"};
inline constexpr K kMarkingCapacity{"marking_capacity"};
// The end of the printer's test run, the start of the DHCP lease (ms).
inline constexpr K kPrintTestUntil{"print_test.until"};
inline constexpr K kDhcpSince{"dhcp.since"};
// Service commands: answers still to drop, the clock's offset in seconds.
inline constexpr K kFaultDrop{"fault.drop"};
inline constexpr K kClockOffset{"clock.offset"};
// Service: the firmware installed by an update (version, build, date), the
// update being received (JSON header, bytes and CRC so far, next block), the
// moment a reboot ends (host ms), the clock's pending date, the service
// password, the authorisation key (hex), the drawers opened, the SD card's
// files (JSON), the tax inspector's password entered and the fiscal memory's
// report interrupted.
inline constexpr K kFwVersion{"fw.version"};
inline constexpr K kFwBuild{"fw.build"};
inline constexpr K kFwDate{"fw.date"};
inline constexpr K kFwPending{"fw.pending"};
inline constexpr K kFwReceived{"fw.received"};
inline constexpr K kFwCrc{"fw.crc"};
inline constexpr K kFwNextBlock{"fw.next_block"};
inline constexpr K kRebootUntil{"reboot.until"};
inline constexpr K kPendingDate{"clock.pending_date"};
inline constexpr K kSCPassword{"service.sc_password"};
inline constexpr K kAuthKey{"service.auth_key"};
inline constexpr K kSDCard{"sdcard"};
inline constexpr K kTaxPassword{"fm.tax_password"};
// The exchange parameters of port n (0: the RS-232 port).
inline constexpr char kPortBaud[] = "baud", kPortTimeout[] = "timeout", kPortTcpPort[] = "tcpport";
inline QString PortKey(int port, const char* setting) {
    return QStringLiteral("port.%1.%2").arg(port).arg(QLatin1StringView(setting));
}
// Extended commands: the 100 Mbit switch, the last document's date as sent,
// the end of the firmware loader's stay (ms).
inline constexpr K kExtNetwork100{"ext.network100"};
// Set by a wrong tax inspector's password: the register answers only the
// status and the inspector's commands until the right password comes.
inline constexpr K kTaxLock{"fm.tax_lock"};
// A full fiscal report in print (JSON: its start in ms, its lines, how many
// are printed); empty when none is.
inline constexpr K kFullReport{"fm.full_report"};
inline constexpr K kExtLastDocumentDate{"ext.last_fd_date"};
inline constexpr K kExtLoaderUntil{"ext.loader_until"};
// The memory dump's open stream: its device code (-1: none), its blocks and
// the next block to give.
inline constexpr K kDumpDevice{"dump.device"};
inline constexpr K kDumpCount{"dump.count"};
inline constexpr K kDumpNext{"dump.next"};
} // namespace Key

// What keys.result holds until an update answers: no update was needed.
inline constexpr int kKeysNotNeeded = Ledgra::KeyUpdateResult::NotNeeded;

// Modes (ECRMode) and sub-modes (ECRAdvancedMode) of the register.
enum Mode {
    ModeWorking = 0,
    ModeShiftOpen = 2,
    ModeShiftOver24h = 3,
    ModeShiftClosed = 4,
    ModeTaxPasswordLock = 5,
    ModeFullReport = 11,
    ModeDocumentOpen = 8,
};
QString ModeText(int mode);
QString SubmodeText(int submode);

// Bits of ECRFlags.
enum Flag {
    FlagJournalRibbon = 0,
    FlagReceiptRibbon = 1,
    FlagSlipTop = 2,
    FlagSlipBottom = 3,
    FlagPointPosition = 4,
    FlagEKLZ = 5,
    FlagJournalOptical = 6,
    FlagReceiptOptical = 7,
    FlagJournalLever = 8,
    FlagReceiptLever = 9,
    FlagLid = 10,
    FlagDrawer = 11,
    FlagPresenterIn = 12,
    FlagPresenterOut = 13,
    FlagEKLZOverflow = 14,
    FlagQuantityPoint = 15,
};
// A register out of the box: receipt paper in, lever down, two decimals.
constexpr int kDefaultFlags = (1 << FlagReceiptRibbon) | (1 << FlagPointPosition) |
                              (1 << FlagReceiptOptical) | (1 << FlagReceiptLever);

int Flags(VRStore& s);
// The register's current mode, derived from the shift and the open document.
int Mode(VRStore& s);

// The serial number: all zeros until written.
inline constexpr char kZeroSerial[] = "0000000000000000";
QString SerialNumber(VRStore& s);

// The rate code (Ledgra::BaudRateOfCode; Ledgra::kDefaultBaudCode until set)
// of the register's RS-232 port: the only rate its serial port answers at. SetExchangeParam of port
// 0 changes it.
int SerialRate(VRStore& s);

} // namespace VRState
