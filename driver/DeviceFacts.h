#pragma once
// Facts of the device contract that both ends of the link rely on: the
// connection types, the baud-rate codes, the model parameters, where the
// device tables keep what the programs read and write, the tables a model
// keeps under numbers of its own, the fiscal storage's document types and
// status codes, the raw key-update command and the announcement port. The
// programs and the virtual register name them from here, never by number;
// the tests keep their own literal expectations, so the two ends are still
// checked against each other from outside.

#include <QByteArray>

namespace Ledgra {

// ConnectionType values.
namespace Connection {
enum : int {
    Serial = 0,
    // A port of another computer through its driver server; the main window's
    // caption shows both as DCOM.
    RemoteServer = 1,
    RemoteServerDcom = 2,
    Tcp = 6,
    // The embedded virtual register: a value of our own above the system's
    // types.
    Embedded = 100,
};
} // namespace Connection

// ProtocolType values: the programs ask for the standard protocol.
namespace Protocol {
enum : int { Standard = 0 };
} // namespace Protocol

// BaudRate codes: 0..9 stand for 2400 ... 921600 bits per second (the one
// table is Platform::BaudRateOfCode, beside the tty speeds it needs).
inline constexpr int kBaudCodeCount = 10;
// 115200: the rate registers answer at unless set otherwise.
inline constexpr int kDefaultBaudCode = 6;
// Bits per second of a code, 0 for another.
int BaudRateOfCode(int code);
// The code of a rate in bits per second, -1 for another.
int BaudCodeOfRate(int bitsPerSecond);

// The register's own interfaces (PortNumber of Get/SetExchangeParam).
namespace DevicePort {
enum : int { Rs232 = 0, Bluetooth = 1, Usb = 2, WiFi = 3, TcpSocket = 128 };
} // namespace DevicePort

// The TCP port a register listens on unless set otherwise (the link table's
// TCP port, the exchange parameters' TCPPort).
inline constexpr int kDefaultTcpPort = 7778;

// Model parameters (ModelParamNumber).
namespace ModelParam {
enum : int {
    PrintCharsFont1 = 5,
    FirstDrawLine = 27,
    // Cash-core commands; a register that has them also keeps the FFD version
    // in its technological table.
    CapCashCore = 28,
    LastDrawLine = 29,
    // The wording of the legacy receipt operations (kReceiptWordingCorrection
    // below names storno and annulment "Коррекция" and "Отменить чек").
    ReceiptWording = 31,
    ModelId = 32,
    CapTaxPasswordLock = 40,
    CapLastPrintResult = 50,
    CapLoadBlockGraphics = 51,
    MaxCmdLength = 53,
    MaxLineWidth = 55,
    CapQRCode = 56,
    CapSKNO = 57,
    CashierCount = 60,
    CapFN = 71,
    // The device numbers of the model-mapped tables (see ModelTableParam).
    FnTable = 72,
    OfdTable = 73,
    EmbeddedTable = 75,
    CapMarkingCheck = 76,
};
} // namespace ModelParam
inline constexpr int kReceiptWordingCorrection = 3;

// Modes of the register (ECRMode).
namespace ECRMode {
enum : int { ShiftClosed = 4, DocumentOpen = 8 };
} // namespace ECRMode

// The register's clock: the years its documents and fiscal storage can hold
// (two digits of the year on the wire).
inline constexpr int kClockFirstYear = 2000;
inline constexpr int kClockLastYear = 2099;

// Device tables and their fields, by meaning. All of them have one row.
namespace DeviceTable {
// A table number is one byte: a scan of every table ends here.
inline constexpr int kMaxNumber = 255;
enum : int {
    Technology = 10,
    Network = 16,
    Regional = 17,
    // The model-mapped tables: the programs call them by these numbers; a
    // model keeps them under the number its model parameter gives.
    Fn = 18,
    Ofd = 19,
    Link = 21,
    WiFi = 22,
    Embedded = 24,
};
} // namespace DeviceTable

namespace TechnologyField {
// A register with cash-core commands reads its FFD version from one field
// and takes a new one in another.
enum : int { FFDVersionRead = 4, FFDVersionWrite = 29 };
} // namespace TechnologyField

namespace NetworkField {
// Address mode: 0 DHCP, 1 static. The address, gateway, mask and DNS each
// take four fields, one octet each, from the first one named here.
enum : int { AddressMode = 1, DhcpState = 2, Address = 3, Gateway = 7, Mask = 11, Dns = 15 };
// DhcpState once the address is obtained.
inline constexpr int kDhcpObtained = 10;
inline constexpr int kAddressDhcp = 0;
inline constexpr int kAddressStatic = 1;
} // namespace NetworkField

namespace RegionalField {
enum : int { FFDMode = 3, FFDVersion = 17, TimeZone = 66 };
} // namespace RegionalField

// The FFD version as the tables keep it.
namespace FFDVersion {
enum : int { V1_0 = 1, V1_05 = 2, V1_1 = 3, V1_2 = 4 };
} // namespace FFDVersion

// The register's copy of its registration.
namespace FnField {
enum : int {
    KktSerial = 1,
    Inn = 2,
    Rnm = 3,
    FnSerial = 4,
    TaxType = 5,
    WorkMode = 6,
    User = 7,
    Cashier = 8,
    Address = 9,
    OfdInn = 12,
    PayPlace = 14,
    WorkModeEx = 21,
    ReasonCodesEx = 22,
};
} // namespace FnField

namespace LinkField {
enum : int {
    TcpEnabled = 3,
    TcpPort = 4,
    WiFiEnabled = 6,
    WiFiName = 7,
    WiFiPassword = 8,
    RndisEnabled = 9,
};
} // namespace LinkField

namespace WiFiField {
// Address mode as in the network table; the others are texts.
enum : int { AddressMode = 1, Address = 2, Mask = 3, Gateway = 4, Dns = 5 };
} // namespace WiFiField

namespace EmbeddedField {
enum : int { AutomatNumber = 1 };
} // namespace EmbeddedField

// The model parameter that gives the device number of a model-mapped table
// (the FN, OFD and embedded-equipment tables); 0 for any other table, which
// lives under its own number.
constexpr int ModelTableParam(int table) {
    switch (table) {
    case DeviceTable::Fn:
        return ModelParam::FnTable;
    case DeviceTable::Ofd:
        return ModelParam::OfdTable;
    case DeviceTable::Embedded:
        return ModelParam::EmbeddedTable;
    default:
        return 0;
    }
}

// TagType: how the value of a fiscal tag is sent. The integers go in
// TagValueInt; VLN as decimal digits in TagValueVLN or as bytes, least
// significant first, in TagValueBin; FVLN (a number with a floating point,
// two codes) in TagValueFVLND; bit fields and byte arrays in TagValueBin.
// A structure (STLV) is sent by its own methods.
namespace TagType {
enum : int {
    Byte = 0,
    UInt16 = 1,
    UInt32 = 2,
    VLN = 3,
    FVLN = 4,
    BitField = 5,
    UnixTime = 6,
    String = 7,
    STLV = 8,
    Bytes = 9,
    FVLN2 = 11,
};
} // namespace TagType

// Types of the fiscal storage's documents as the archive gives them (tag
// 1000, DocumentType of a found document).
namespace FNDocument {
enum : int {
    None = 0,
    Registration = 1,
    OpenShift = 2,
    Receipt = 3,
    StrictForm = 4,
    CloseShift = 5,
    CloseFiscalMode = 6,
    OperatorConfirmation = 7,
    Reregistration = 11,
    CalculationState = 21,
    CorrectionReceipt = 31,
    CorrectionStrictForm = 41,
};
} // namespace FNDocument

// Codes of the document open in the fiscal storage (FNCurrentDocument).
namespace FNOpenDocument {
enum : int {
    None = 0,
    Registration = 1,
    OpenShift = 2,
    Receipt = 4,
    CloseShift = 8,
    CloseFiscalMode = 16,
    StrictForm = 17,
    ReregistrationNewFn = 18,
    Reregistration = 19,
    CorrectionReceipt = 20,
    CorrectionStrictForm = 21,
    CalculationState = 23,
};
} // namespace FNOpenDocument

// Fiscal tags of the agent attributes: the sign and the agent's and the
// supplier's data, bound to an item (the structures 1223 and 1224) or to the
// whole receipt.
namespace AgentTag {
enum : int {
    SignDocument = 1057,
    SignItem = 1222,
    AgentData = 1223,
    SupplierData = 1224,
    TransferOperatorPhone = 1075,
    PayAgentOperation = 1044,
    PayAgentPhone = 1073,
    PayOperatorPhone = 1074,
    TransferOperatorName = 1026,
    TransferOperatorAddress = 1005,
    TransferOperatorINN = 1016,
    SupplierPhone = 1171,
    SupplierName = 1225,
    SupplierINN = 1226,
};
} // namespace AgentTag

// FNLifeState: one more bit set at each phase of the fiscal storage's life.
namespace FNLifePhase {
enum : int {
    Ready = 0x01,       // set up, waiting for the registration
    Fiscal = 0x03,      // fiscal mode open
    Closed = 0x07,      // fiscal mode closed, documents still to transfer
    Transferred = 0x0F, // every document transferred to the operator
};
} // namespace FNLifePhase

// FNOSUSupportStatus: whether the fiscal storage supports the simplified
// accounting mode and has it on.
namespace OSUSupport {
enum : int { Inactive = 0, Active = 1, NotSupported = 255 };
} // namespace OSUSupport

// RequestType of FNResetState: drop the document begun in the storage, or
// put a debug storage back into the state it left the factory in.
namespace FNResetRequest {
enum : int { Document = 0x00, DebugStorage = 0x16 };
} // namespace FNResetRequest

// RequestDocumentType of FNGetDocumentAsString: which number names the
// document.
namespace DocumentRequest {
enum : int { ByDocumentNumber = 0, ByRegistrationNumber = 1 };
} // namespace DocumentRequest

// The raw command that updates the marking-code keys: its two command bytes
// and the fixed access value that must follow them.
inline QByteArray KeyUpdateCommand() {
    return QByteArray::fromHex("FEE1");
}
inline QByteArray KeyUpdateAccess() {
    return QByteArray::fromHex("5A3C960F");
}
// The whole request: the command bytes followed by the access value.
inline QByteArray KeyUpdateRequest() {
    return KeyUpdateCommand() + KeyUpdateAccess();
}
// The result of a key update, as the command's first answer byte and as
// UpdateKeysResultCode: 0 (the answer byte: the number of keys updated, 0..2),
// one of these, or a fiscal storage error.
namespace KeyUpdateResult {
enum : int { NotNeeded = 0xFE, NoLink = 0xFF };
} // namespace KeyUpdateResult
// UpdateKeysStatus: two flags, the number of keys updated above them.
namespace KeyUpdateStatus {
enum : int { NotDone = 0x01, NotDoneUrgent = 0x02, Flags = 0x03, CountShift = 2 };
} // namespace KeyUpdateStatus
// The model whose status reports the key update.
inline constexpr int kKeyStatusModelId = 254;

// Marking codes. MarkingType: the code kinds the parser gives (a letter in
// the high byte, a number or letter in the low one), their ОСУ forms and the
// two EGAIS kinds of the driver.
namespace MarkingType {
enum : int {
    Unknown = 0,
    EAN8 = 17672,
    EAN13 = 17677,
    ITF14 = 18702,
    DataMatrix = 17485,
    Fur = 21062,
    OSUEAN8 = 20232,
    OSUEAN13 = 20237,
    OSUITF14 = 20238,
    EGAIS20 = 50452,
    EGAIS30 = 50462,
};
} // namespace MarkingType
// MarkingTypeEx of a DataMatrix code: the form of its crypto-tail.
namespace MarkingTypeEx {
enum : int { KM88 = 0, Symmetric = 1, Tobacco = 2, KM44 = 3, NoMarking = 255 };
} // namespace MarkingTypeEx
// MarkingType2: the marking code's kind as the fiscal storage checks it.
namespace MarkingType2 {
enum : int {
    Unidentified = 0,
    Short = 1,
    Tail88 = 2,
    Tail44Unchecked = 3,
    Tail44 = 4,
    Tail4 = 5,
    NotChecked = 255,
};
} // namespace MarkingType2
// CheckItemLocalResult bits, CheckItemLocalError codes, and the answer code
// (KMServerErrorCode) of an online check.
namespace MarkingLocal {
enum : int { Checked = 0x01, Positive = 0x02 };
enum : int { Ok = 0, NotSubject = 1, NoKey = 2, NoTags = 3, Internal = 4 };
} // namespace MarkingLocal
namespace MarkingServer {
enum : int { NoError = 0, Reason = 32, NoAnswer = 255, NotSent = -1 };
// KMServerCheckingStatus bits of an answer.
enum : int {
    Checked = 0x01,
    Positive = 0x02,
    StatusChecked = 0x04,
    StatusCorrect = 0x08,
    Autonomous = 0x10
};
} // namespace MarkingServer
// ItemStatus: the planned status of the marked item (1..6).
namespace ItemStatus {
enum : int {
    PieceSold = 1,
    MeasuredSelling = 2,
    PieceReturned = 3,
    PartReturned = 4,
    PieceSelling = 5,
    MeasuredSold = 6
};
} // namespace ItemStatus
// The tags of a marking check's extra data: measure unit, quantity and the
// fractional quantity with its numerator and denominator, and the TagType
// codes they are sent with (the driver numbers FVLN 4 and 11, STLV 8).
namespace MarkingTag {
enum : int {
    MeasureUnit = 2108,
    Quantity = 1023,
    FractionalQuantity = 1291,
    Numerator = 1293,
    Denominator = 1294,
};
enum : int { TypeByte = 0, TypeVLN = 3, TypeFVLN = 11, TypeSTLV = 8 };
} // namespace MarkingTag
// The storage's limits: checked codes kept for one receipt.
inline constexpr int kMarkingCodesPerReceipt = 100;
// MCCheckStatus and MCNotificationStatus, MessageState.
namespace MarkingCheckStatus {
enum : int { Blocked = 0, Idle = 1, CodeSent = 2, RequestFormed = 3, AnswerReceived = 4 };
} // namespace MarkingCheckStatus
namespace NotificationState {
enum : int { NotForming = 0, Forming = 1 };
enum : int { NoExchange = 0, Reading = 1, AwaitingReceipt = 2 };
} // namespace NotificationState

// The UDP port registers announce themselves on and the network search
// listens to.
inline constexpr quint16 kAnnouncePort = 16327;

// The text printer: where the register keeps the texts it prints around a
// document, and the codes of the print buffer and journal commands.
namespace TextPrint {
// Table 4 "Текст в чеке": the cliché in its first rows, the trailer
// (advertising text) in its last ones; table 1 says how many are trailer.
inline constexpr int kTextTable = 4;
inline constexpr int kTextRows = 14;
inline constexpr int kTextField = 1;
inline constexpr int kModeTable = 1;
inline constexpr int kCutModeField = 4;      // 0 no cut, 1 full, 2 partial
inline constexpr int kPrintClicheField = 7;  // the cliché after a document
inline constexpr int kTrailerLinesField = 8; // trailer rows of table 4
inline constexpr int kFeedBeforeCutField = 9;
inline constexpr int kFontTable = 8;
inline constexpr int kClicheFontField = 1;
inline constexpr int kTitleFontField = 2;
inline constexpr int kTrailerFontField = 19;
// PrintBufferFormat: the buffer line as printed, its text only (control
// characters dropped, trailing blanks trimmed), or all its character places
// (padded with blanks to the line's width).
enum BufferFormat : int { AsPrinted = 0, TextOnly = 1, AllPlaces = 2 };
// OperationType of JournalOperation.
enum JournalOperation : int { PrintJournal = 0, ClearJournal = 1 };
// FinishDocumentMode: end a document without or with the trailer.
enum FinishMode : int { WithoutTrailer = 0, WithTrailer = 1 };
inline constexpr int kMaxAttributeNumber = 255;
} // namespace TextPrint

} // namespace Ledgra

// ---- registration wizard ----
namespace Ledgra {
// The cash-core layout's switch to a registration through the tables.
namespace TechnologyField {
inline constexpr int TableRegistration = 32;
} // namespace TechnologyField
namespace DeviceTable {
// The cash-core layout keeps the extended work modes and the reasons of a
// re-registration (FnField::WorkModeEx, ReasonCodesEx) here.
inline constexpr int CashCoreFnExtra = 13;
} // namespace DeviceTable
namespace ModelParam {
// The register has a cutter.
inline constexpr int CapCutter = 35;
} // namespace ModelParam
} // namespace Ledgra

// ---- extended service, memory dump ----
namespace Ledgra {
// The register's service-mode password: some technological settings are
// written only with it.
inline constexpr int kServicePassword = 30;
// The extended commands: six bytes each, FE, the command byte and four bytes
// of parameters. The answer repeats the two command bytes, then its data.
namespace ExtCommand {
inline constexpr char kPrefix = char(0xFE);
inline constexpr int kLength = 6;
inline constexpr int kAnswerHeader = 2;
enum : unsigned char {
    FormatSdCard = 0x04,
    Network100 = 0x0E, // parameters: 01, then 01 on / 00 off
    LastDocumentDate = 0xE2,
    BoardVersion = 0xEB,
    LoaderMode = 0xED,
};
// The six bytes of a command with up to four parameter bytes.
inline QByteArray Build(unsigned char command, QByteArray params = {}) {
    params.resize(kLength - 2, '\0');
    return QByteArray(1, kPrefix) + char(command) + params;
}
} // namespace ExtCommand
// DeviceCode of the memory dump: the register's memories.
namespace DumpDevice {
enum : int {
    FiscalMemoryCheck = 0,
    FiscalMemory1 = 1,
    FiscalMemory2 = 2,
    Clock = 3,
    NonVolatile = 4,
    FiscalProcessor = 5,
    ProgramMemory = 6,
    Ram = 7,
    FileSystemImage = 8,
    SystemImage = 9,
    Executable = 10,
    SecureProgramMemory = 134,
};
// The bytes of one DataBlock of a dump.
inline constexpr int kBlockSize = 32;
} // namespace DumpDevice
// Table 17's bit masks of the printed attributes and of the minimised
// electronic form.
namespace RegionalField {
inline constexpr int kTable = 17;
inline constexpr int PrintAttributes = 12;
inline constexpr int MinimizeEF = 28;
} // namespace RegionalField
} // namespace Ledgra

// ---- peripherals, the older printer's status, raw commands ----
namespace Ledgra {
// ReceiptOutputType of OutputReceipt: what the presenter does with the
// receipt it holds.
namespace ReceiptOutput {
enum : int {
    Issue = 0,     // push it out of the slot to the customer
    Hold = 1,      // keep it inside the presenter (at its input)
    IssueHeld = 2, // present it at the slot, held there until taken
};
} // namespace ReceiptOutput

// Bits of IBMFlags after GetIBMStatus, and the one bit after
// GetShortIBMStatus.
namespace IBMFlag {
enum : int { Serialized = 0, Fiscalized = 1, Activated = 2, SessionOpen = 3, Hours24Over = 4 };
enum : int { PrintBufferEmpty = 0 };
} // namespace IBMFlag
// The bits of the older printer's status bytes the register sets (byte n,
// bit b as IBMBit(n, b) of the status's byte n).
namespace IBMStatus {
inline constexpr int kBytes = 8;
enum Byte1 : int {
    CommandComplete1 = 0,
    ReceiptHome = 1,
    LeftHome = 2,
    CoverOpen = 5,
    PrintError = 6
};
enum Byte2 : int { SlipFront = 1, SlipTop = 2, Always1 = 3, BufferEmpty = 6 };
enum Byte3 : int { CommandComplete3 = 7 };
enum Byte5 : int { Default1Of5 = 5 };
enum Byte7 : int { DrawerOpen = 3, Default1Of7 = 5 };
// Byte 8: the fiscal offline mode in bits 0..2; 1 while the operator's link
// is down.
inline constexpr int kOfflineMask = 0x07;
} // namespace IBMStatus

// Ping: PingResult after the register tried the address of URL, PingTime in
// milliseconds.
namespace PingResult {
enum : int { Reached = 0, HostNotFound = 1, NoAnswer = 2 };
} // namespace PingResult

// Raw commands (ExchangeBytes): the first byte is the command code; the
// commands below are followed by the operator's password, 4 bytes, lowest
// first, then their parameters. The answer repeats the code, then the result
// code, then the data. A code with no command answers NotSupported; the
// extended group (0xFE) takes a second code byte.
namespace RawCommand {
enum : int {
    ShortStatus = 0x10,
    Status = 0x11,
    Beep = 0x13,
    ReadCashReg = 0x1A,
    ReadOperationReg = 0x1B,
    Extended = 0xFE,
};
inline constexpr int kPasswordBytes = 4;
// The code the unsupported-command scan never sends: on registers of the
// family it resets the settings.
inline constexpr int kScanSkipped = 0x16;
} // namespace RawCommand
} // namespace Ledgra

// ---- service: firmware, SD card, clock, tax inspector ----
namespace Ledgra {
// UpdateFirmwareStatus: what the last firmware update came to; 1 while it runs.
namespace FirmwareStatus {
enum : int { Idle = 0, Running = 1, Done = 2, Failed = 3, Cancelled = 4 };
} // namespace FirmwareStatus
// UpdateFirmwareMethod: DFU over USB, XMODEM over RS-232.
namespace FirmwareMethod {
enum : int { Dfu = 0, Xmodem = 1 };
} // namespace FirmwareMethod
// The bytes a block of each method carries.
inline constexpr int kDfuBlockSize = 1024;
inline constexpr int kXmodemBlockSize = 128;
// FileType of LoadBlockOnSDCard, and the least size of each file on the card.
namespace SDFileType {
enum : int { Loader = 0, Firmware = 1 };
} // namespace SDFileType
inline constexpr int kSDLoaderMinSize = 0x7000;
inline constexpr int kSDFirmwareMinSize = 0x78000;
inline constexpr int kSDBlockSize = 128;
// The raw command that formats the register's SD card: the extended command
// FE 04 (ExtCommand::FormatSdCard) with zero parameters.
inline constexpr unsigned char kSDFormatCommand[] = {0xFE, 0x04, 0x00, 0x00, 0x00, 0x00};
// The device table of the control module's link (PortNumber 3 of the
// firmware page): table 14, row 1, field 1.
inline constexpr int kControlModuleTable = 14;
// The drawers a register drives.
inline constexpr int kDrawerCount = 2;
// The registrations the older fiscal memory holds.
inline constexpr int kMaxFmRegistrations = 16;
} // namespace Ledgra
