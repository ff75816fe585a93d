#include "ledgra/LedgraComponent.h"

#include "driver/ComponentFactory.h"
#include "driver/ResultCodes.h"
#include "ledgra/LedgraFindDevice.h"
#include "ledgra/LedgraLogicalDevices.h"
#include "ledgra/LedgraPayments.h"
#include "ledgra/LedgraSettings.h"
#include "ledgra/LedgraTableFiles.h"
#include "ledgra/LedgraTexts.h"
#include "platform/PortMap.h"
#include "platform/Translation.h"
#include "vregister/VirtualRegister.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <iterator>

using namespace LedgraProtocol;
using P = PropertyId;

namespace {

TLedgraComponent::PropertiesDialog& DialogHook() {
    static TLedgraComponent::PropertiesDialog hook;
    return hook;
}

TLedgraComponent::TablesDialog& TablesHook() {
    static TLedgraComponent::TablesDialog hook;
    return hook;
}

// The component's dialogs need a QApplication and its thread.
bool CanShowDialog() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QApplication") && QThread::currentThread() == app->thread();
}

QString Hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

size_t PropertySlots() {
    size_t n = 0;
    for (const auto& p : Ledgra::Properties())
        n = std::max(n, size_t(p.id) + 1);
    return n;
}

// Texts the register supplies in Russian: the component shows them in the
// language the program selected. What the register keeps and answers stays
// as it is; only the value handed to the caller is translated.
constexpr PropertyId kSuppliedTexts[] = {
    P::ECRModeDescription, P::ECRAdvancedModeDescription,
    P::ErrorDescription,   P::ModelParamDescription,
    P::TableName,          P::FieldName,
    P::UCodePageText,
};

} // namespace

bool ShowDriverPropertiesDialog(ILedgra& object); // fmuDriverProperties.cpp
void ShowTablesDialog(ILedgra& object);           // fmuTablesDlg.cpp

TLedgraComponent::TLedgraComponent() : FValues(PropertySlots()), FSetOrder(PropertySlots()) {
    for (const auto& p : Ledgra::Properties())
        FValues[size_t(p.id)] = Ledgra::DefaultValue(p.type);
    FValues[size_t(P::DriverMajorVersion)] = VEXA_VERSION_MAJOR;
    FValues[size_t(P::DriverMinorVersion)] = VEXA_VERSION_MINOR;
    FValues[size_t(P::DriverRelease)] = VEXA_VERSION_PATCH;
    FValues[size_t(P::DriverBuild)] = VEXA_VERSION_TWEAK;
    FValues[size_t(P::DriverVersion)] = QStringLiteral("%1.%2.%3.%4")
                                            .arg(VEXA_VERSION_MAJOR)
                                            .arg(VEXA_VERSION_MINOR)
                                            .arg(VEXA_VERSION_PATCH)
                                            .arg(VEXA_VERSION_TWEAK);
    LedgraSettings::Load(*this);
    FActiveLD = LedgraLogicalDevices::SavedActive();
}

TLedgraComponent::~TLedgraComponent() {
    StopFirmwareThread();
}

void TLedgraComponent::SetPropertiesDialog(PropertiesDialog dlg) {
    DialogHook() = std::move(dlg);
}

void TLedgraComponent::SetTablesDialog(TablesDialog dlg) {
    TablesHook() = std::move(dlg);
}

QVariant TLedgraComponent::Get(PropertyId id) {
    const PropertyInfo* p = Ledgra::FindProperty(quint16(id));
    if (!p)
        throw ELedgraDispatch(LedgraTr("Неизвестный идентификатор свойства").toStdString());
    std::lock_guard l(FLock);
    if (id == P::Connected)
        return FTransport && FTransport->IsOpen();
    return Shown(id, Value(id));
}

QVariant TLedgraComponent::Shown(PropertyId id, const QVariant& value) const {
    if (!Platform::English())
        return value;
    // A register's name is named by the register number it was read for.
    const int reg = Value(P::RegisterNumber).toInt();
    switch (id) {
    case P::NameCashReg:
        return Ledgra::ShownCashRegName(reg, value.toString());
    case P::NameCashRegEx:
        return Ledgra::ShownCashRegExName(reg, value.toString());
    case P::NameOperationReg:
        return Ledgra::ShownOperationRegName(reg, value.toString());
    default:
        break;
    }
    if (std::find(std::begin(kSuppliedTexts), std::end(kSuppliedTexts), id) !=
        std::end(kSuppliedTexts))
        return Ledgra::ShownText(value.toString());
    return value;
}

void TLedgraComponent::Set(PropertyId id, const QVariant& value) {
    const PropertyInfo* p = Ledgra::FindProperty(quint16(id));
    if (!p)
        throw ELedgraDispatch(LedgraTr("Неизвестный идентификатор свойства").toStdString());
    const auto v = Ledgra::Coerce(p->type, value);
    if (!v)
        throw ELedgraDispatch(
            LedgraTr("Несоответствие типа: %1").arg(QString::fromLatin1(p->name)).toStdString());
    if (id == P::Connected) {
        Invoke(v->toBool() ? MethodId::Connect : MethodId::Disconnect);
        return;
    }
    std::lock_guard l(FLock);
    Store(id, *v);
    FSetOrder[size_t(id)] = ++FSetCount;
}

void TLedgraComponent::Store(PropertyId id, const QVariant& v) {
    FValues[size_t(id)] = v;
}

namespace {
// Inputs of which a caller sets one: only the one set last is sent, so the
// device knows which the caller meant (a table cell written as text or as a
// number).
const std::pair<PropertyId, PropertyId> kAlternativeInputs[] = {
    {P::ValueOfFieldInteger, P::ValueOfFieldString},
    {P::LineData, P::LineDataHex}, // a dot line as bytes or as hex text
    {P::BarCode, P::BlockDataHex}, // a 2D code's data as text or as hex bytes
};

// Inputs the component reads from a file the caller names: the device, which
// may be on another host, gets the file's bytes in a byte property.
struct FileInput {
    MethodId method;
    PropertyId fileName, bytes;
};
const FileInput kFileInputs[] = {
    {MethodId::LoadFont, P::FileName, P::DataBlock},
    {MethodId::LoadImage, P::FileName, P::BlockData},
};
// Methods whose answer carries a file's bytes: the component writes them to
// the file named, here, and leaves the bytes property as the caller set it.
const FileInput kFileOutputs[] = {
    {MethodId::FNSaveArchive, P::FileName, P::BlockData},
};

const FileInput* FileOutputOf(MethodId id) {
    const auto f = std::ranges::find(kFileOutputs, id, &FileInput::method);
    return f == std::end(kFileOutputs) ? nullptr : f;
}

// Inputs that are secrets (the authorisation key): the bytes shown as sent
// carry asterisks in their place, and the component keeps no copy once sent.
constexpr PropertyId kSecretInputs[] = {P::AuthKey};

bool IsSecret(PropertyId id) {
    return std::find(std::begin(kSecretInputs), std::end(kSecretInputs), id) !=
           std::end(kSecretInputs);
}

// True when every property of an answer is one the method returns; a refusal
// may give its reason as well.
bool OutputsDeclared(const MethodInfo& m, const LedgraProtocol::Answer& a) {
    return std::ranges::all_of(a.outputs, [&](const auto& item) {
        return std::ranges::find(m.out, item.first) != m.out.end() ||
               (a.code != 0 && item.first == P::ResultCodeDescription);
    });
}
// Writes a file a device answer carried; the file appears whole or not at
// all. Gives FileError with the reason on failure.
int WriteFileOutput(const QString& name, const QVariant& bytes, QString* error) {
    const QByteArray data = bytes.toString().toLatin1();
    QSaveFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size() ||
        !file.commit()) {
        *error = QStringLiteral("%1: %2: %3")
                     .arg(Ledgra::ResultDescription(int(RC::FileError)), name, file.errorString());
        return int(RC::FileError);
    }
    return 0;
}
} // namespace

int TLedgraComponent::Invoke(MethodId id) {
    const MethodInfo* m = Ledgra::FindMethod(quint16(id));
    if (!m)
        throw ELedgraDispatch(LedgraTr("Неизвестный идентификатор метода").toStdString());
    // The dialogs call this object like any caller: no lock held.
    if (id == MethodId::ShowProperties)
        return ShowProperties();
    if (id == MethodId::ShowTablesDlg)
        return ShowTablesDlg();
    std::lock_guard l(FLock);
    return Call(id);
}

void TLedgraComponent::Finish(int code, const QString& description) {
    Store(P::ResultCode, code);
    Store(P::ResultCodeDescription,
          description.isEmpty() ? Ledgra::ResultDescription(code) : description);
}

int TLedgraComponent::Call(MethodId id) {
    const MethodInfo& m = Ledgra::Info(id);
    Store(P::ECRInput, QString());
    Store(P::ECROutput, QString());
    int code = 0;
    switch (id) {
    case MethodId::Connect:
        code = Connect();
        if (code != 0)
            return code; // Connect has set the description
        code = ReadPointPositionQuietly();
        if (code != 0)
            return code;
        break;
    case MethodId::Disconnect:
        Disconnect();
        break;
    case MethodId::FindDevice:
        return FindDevice(); // sets the description itself
    case MethodId::SaveParams:
        if (QString why; !LedgraSettings::Save(*this, &why)) {
            Finish(int(RC::FileError), QStringLiteral("%1: %2").arg(
                                           Ledgra::ResultDescription(int(RC::FileError)), why));
            return int(RC::FileError);
        }
        // The logical device in use is the connection just saved.
        if (QString why; !LedgraLogicalDevices::SaveActive(FActiveLD, &why)) {
            Finish(int(RC::FileError), QStringLiteral("%1: %2").arg(
                                           Ledgra::ResultDescription(int(RC::FileError)), why));
            return int(RC::FileError);
        }
        break;
    case MethodId::AddLD:
    case MethodId::DeleteLD:
    case MethodId::GetCountLD:
    case MethodId::EnumLD:
    case MethodId::SetParamLD:
    case MethodId::GetParamLD:
    case MethodId::SetActiveLD:
    case MethodId::GetActiveLD: {
        QString description;
        code = LogicalDevice(id, &description);
        Finish(code, description);
        return code;
    }
    case MethodId::LockPort:
    case MethodId::UnlockPort:
    case MethodId::ServerConnect:
    case MethodId::ServerDisconnect:
    case MethodId::AdminUnlockPort:
    case MethodId::AdminUnlockPorts: {
        QString description;
        code = PrintServer(id, &description);
        Finish(code, description);
        return code;
    }
    case MethodId::UpdateFirmware:
        return UpdateFirmware(); // sets the description itself
    case MethodId::CancelFirmwareUpdate:
        code = CancelFirmwareUpdate();
        break;
    case MethodId::ExportTables:
    case MethodId::ImportTables: {
        // The walk calls this object's table methods; the lock is recursive.
        const QString file = Value(P::FileName).toString();
        const auto r = id == MethodId::ExportTables ? LedgraTableFiles::Export(*this, file)
                                                    : LedgraTableFiles::Import(*this, file);
        Finish(r.code, r.description);
        return r.code;
    }
    case MethodId::DBFindDocument:
    case MethodId::DBPrintDocument:
    case MethodId::DBQueryDocumentsInSession:
    case MethodId::DBPrintNextDocument:
    case MethodId::DBGetNextDocument:
        return ReceiptDBCall(id); // sets the description itself
    case MethodId::ClearResult:
        break;
    default:
        if (LedgraPayments::IsPaymentMethod(id))
            return PaymentCall(id);
        if (m.kind == MethodKind::Component)
            code = int(RC::VirtualNotSupported);
        else
            return DeviceCall(m);
    }
    Finish(code);
    return code;
}

namespace {
// A port of the port map at the component's serial settings: the embedded
// register's port or a tty.
std::unique_ptr<ITransport> MakePortTransport(int comNumber, const SerialOptions& o, int* code) {
    const QString dev = Platform::PortDevice(comNumber);
    if (dev.isEmpty()) {
        *code = int(RC::PortUnavailable);
        return nullptr;
    }
    if (dev == QLatin1String(Platform::kEmbeddedDevice))
        return MakeEmbeddedSerialTransport(VR::DefaultRegisterPath(), o);
    return MakeSerialTransport(dev, o);
}
} // namespace

SerialOptions TLedgraComponent::Serial() const {
    SerialOptions o;
    o.baudCode = Value(P::BaudRate).toInt();
    o.sendCount = Value(P::MaxCommandSendCount).toInt();
    o.readCount = Value(P::MaxAnswerReadCount).toInt();
    return o;
}

std::unique_ptr<ITransport> TLedgraComponent::MakeTransport(int* code) {
    *code = 0;
    const int type = Value(P::ConnectionType).toInt();
    switch (type) {
    case LedgraSettings::kEmbedded:
        return MakeEmbeddedTransport(VR::DefaultRegisterPath());
    case LedgraSettings::kSerial:
        // Our framed protocol is the only one a serial line speaks, at one of
        // the rates a port has.
        if (Value(P::ProtocolType).toInt() != 0 || Value(P::BaudRate).toInt() < 0 ||
            Value(P::BaudRate).toInt() >= Ledgra::kBaudCodeCount) {
            *code = int(RC::BadPropertyValue);
            return nullptr;
        }
        return MakePortTransport(Value(P::ComNumber).toInt(), Serial(), code);
    case LedgraSettings::kTcp: {
        const QString host = Value(P::UseIPAddress).toBool() ? Value(P::IPAddress).toString()
                                                             : Value(P::ComputerName).toString();
        return MakeTcpTransport(host, Value(P::TCPPort).toInt(),
                                Value(P::TCPConnectionTimeout).toInt());
    }
    default:
        *code = int(RC::ConnectionTypeNotSupported);
        return nullptr;
    }
}

int TLedgraComponent::Connect() {
    if (FTransport && FTransport->IsOpen()) {
        Finish(0);
        return 0;
    }
    int code = 0;
    auto t = MakeTransport(&code);
    if (!t) {
        code = code ? code : int(RC::ConnectionTypeNotSupported);
        Finish(code);
        return code;
    }
    code = t->Open();
    if (code != 0) {
        Finish(code, t->LastError());
        return code;
    }
    TakeLink(std::move(t));
    Finish(0);
    return 0;
}

void TLedgraComponent::TakeLink(std::unique_ptr<ITransport> link) {
    FTransport = std::move(link);
    FPointPositionRead = false; // another link may reach another register
    FFnSerial.clear();
}

int TLedgraComponent::ReadPointPosition() {
    // Amounts are shown with or without decimals as the register counts them,
    // so a link's first device exchange asks for it, as a real device's
    // driver does. Only PointPosition is kept: the caller's call sets the rest.
    if (FPointPositionRead)
        return 0;
    Request req;
    req.kind = FrameKind::MethodRequest;
    req.method = MethodId::GetShortECRStatus;
    req.password = Value(P::Password).toInt();
    QByteArray raw;
    if (const int code = FTransport->Exchange(Encode(req), ExchangeTimeout(), raw); code != 0)
        return code;
    // A register that answers at all is asked once a link, even if it refused.
    FPointPositionRead = true;
    const auto a = DecodeAnswer(raw);
    if (a && a->kind == FrameKind::MethodAnswer && a->code == 0)
        for (const auto& [id, v] : a->outputs)
            if (id == P::PointPosition)
                Store(id, v);
    return 0;
}

int TLedgraComponent::ReadPointPositionQuietly() {
    // A register that keeps silent fails the next device call, not this one.
    // A link the failed exchange closed is opened again.
    if (ReadPointPosition() == 0 || FTransport->IsOpen())
        return 0;
    const int code = FTransport->Open();
    if (code != 0) {
        Finish(code, FTransport->LastError());
        FTransport.reset();
    }
    return code;
}

int TLedgraComponent::FindDevice() {
    // The search opens the ports itself: the current link is given up first.
    Disconnect();
    std::vector<int> ports;
    for (const Platform::PortEntry& p : Platform::PortMap())
        ports.push_back(p.comNumber);
    const int timeout = Value(P::SearchTimeout).toInt() > 0 ? Value(P::SearchTimeout).toInt()
                                                            : Value(P::Timeout).toInt();
    const int password = Value(P::Password).toInt();
    const LedgraFindDevice::Link link{
        [this](int com, int rate, int* code) {
            SerialOptions o = Serial();
            o.baudCode = rate;
            o.sendCount = 1; // one try a rate: the next rate is the retry
            auto t = MakePortTransport(com, o, code);
            if (t && (*code = t->Open()) != 0)
                t.reset();
            return t;
        },
        [&](ITransport& t) { return LedgraFindDevice::Probe(t, timeout, password); },
        [this](const LedgraFindDevice::Step& step) {
            FSearchCom = step.comNumber;
            FSearchDone = step.done;
            FSearchTotal = step.total;
            return FSearchState != kSearchStopping;
        }};
    FSearchTotal = 0;
    FSearchState = kSearchRunning;
    struct Idle {
        std::atomic<int>& state;
        std::atomic<int>& total;
        ~Idle() {
            state = kSearchIdle;
            total = 0; // the next search starts with no progress shown
        }
    } idle{FSearchState, FSearchTotal};
    auto found = LedgraFindDevice::Search(ports, Value(P::BaudRate).toInt(), link);
    if (!found) {
        Finish(int(RC::DeviceNotFound));
        return int(RC::DeviceNotFound);
    }
    Store(P::ConnectionType, LedgraSettings::kSerial);
    Store(P::ComNumber, found->comNumber);
    Store(P::BaudRate, found->baudRate);
    TakeLink(std::move(found->link));
    Finish(0);
    return 0;
}

TLedgraComponent::TSearchProgress TLedgraComponent::FindDeviceProgress() const {
    return {FSearchCom, FSearchDone, FSearchTotal};
}

void TLedgraComponent::StopFindDevice() {
    int running = kSearchRunning;
    FSearchState.compare_exchange_strong(running, kSearchStopping);
}

void TLedgraComponent::Disconnect() {
    if (FTransport)
        FTransport->Close();
    FTransport.reset();
}

int TLedgraComponent::Exchange(const QByteArray& request, Answer& answer, bool shown) {
    if (shown)
        Store(P::ECRInput, Hex(request));
    QByteArray raw;
    int code = FTransport->Exchange(request, ExchangeTimeout(), raw);
    if (code != 0) {
        Disconnect();
        return code;
    }
    if (shown)
        Store(P::ECROutput, Hex(raw));
    QString error;
    auto a = DecodeAnswer(raw, &error);
    if (!a) {
        // A bad frame is never trusted; the link is reset.
        Disconnect();
        return int(RC::ProtocolError);
    }
    answer = std::move(*a);
    return 0;
}

int TLedgraComponent::DeviceCall(const MethodInfo& m) {
    Values fromFiles;
    for (const FileInput& f : kFileInputs) {
        if (f.method != m.id)
            continue;
        QFile file(Value(f.fileName).toString());
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
            const QString why = file.isOpen() ? LedgraTr("файл слишком велик") : file.errorString();
            Finish(int(RC::FileError),
                   QStringLiteral("%1: %2: %3")
                       .arg(Ledgra::ResultDescription(int(RC::FileError)), file.fileName(), why));
            return int(RC::FileError);
        }
        fromFiles.emplace_back(f.bytes, QString::fromLatin1(file.readAll()));
    }
    // A device method connects first when not connected, as drivers do.
    if (!FTransport || !FTransport->IsOpen()) {
        const int code = Connect();
        if (code != 0)
            return code;
    }
    // A register silent to the first request of a link is silent to the
    // call's as well: the call fails as its own exchange would, at once.
    if (const int code = ReadPointPosition(); code != 0) {
        Disconnect();
        Finish(code);
        return code;
    }
    Request req;
    req.password = Value(P::Password).toInt();
    if (m.kind == MethodKind::Raw) {
        req.kind = FrameKind::RawRequest;
        const QByteArray hex = Value(P::TransferBytes).toString().toLatin1();
        req.raw = QByteArray::fromHex(hex);
    } else {
        req.kind = FrameKind::MethodRequest;
        req.method = m.id;
        for (PropertyId in : m.in) {
            bool older = false;
            for (const auto& [a, b] : kAlternativeInputs) {
                const PropertyId other = in == a ? b : a;
                // Only between two inputs of this method: one alone is sent.
                if ((in == a || in == b) &&
                    std::find(m.in.begin(), m.in.end(), other) != m.in.end() &&
                    FSetOrder[size_t(in)] < FSetOrder[size_t(other)])
                    older = true;
            }
            if (!older)
                req.inputs.emplace_back(in, Value(in));
        }
        for (const auto& [id, v] : fromFiles)
            for (auto& [in, value] : req.inputs)
                if (in == id)
                    value = v;
    }
    Answer ans;
    QString fileError;
    int code = Exchange(Encode(req), ans);
    if (std::ranges::any_of(req.inputs, [](const auto& in) { return IsSecret(in.first); })) {
        Request shown = req;
        for (auto& [id, v] : shown.inputs)
            if (IsSecret(id)) {
                v = QString(v.toString().size(), QLatin1Char('*'));
                Store(id, QString());
            }
        Store(P::ECRInput, Hex(Encode(shown)));
    }
    if (code == 0) {
        const FrameKind expected =
            m.kind == MethodKind::Raw ? FrameKind::RawAnswer : FrameKind::MethodAnswer;
        if (ans.kind != expected && ans.code == 0) {
            code = int(RC::BadAnswer);
        } else if (!OutputsDeclared(m, ans)) {
            // An answer may only give the method's own outputs: a device
            // that sends others (the password, the address) is not obeyed.
            Disconnect();
            code = int(RC::ProtocolError);
        } else {
            code = ans.code;
            Store(P::OperatorNumber, int(ans.operatorNumber));
            const FileInput* toFile = FileOutputOf(m.id);
            for (auto& [id, v] : ans.outputs) {
                if (toFile && id == toFile->bytes) {
                    if (code == 0)
                        code = WriteFileOutput(Value(toFile->fileName).toString(), v, &fileError);
                    continue;
                }
                Store(id, v);
                // The fiscal sign is also offered as the decimal text callers print.
                if (id == P::FiscalSign)
                    Store(P::FiscalSignAsString, QString::number(v.toUInt()));
            }
            if (m.kind == MethodKind::Raw && code == 0)
                Store(P::TransferBytes, Hex(ans.raw));
        }
    }
    // The device's own words for a refusal, when it gave them.
    QString reason = fileError;
    if (code != 0 && code == ans.code)
        for (const auto& [id, v] : ans.outputs)
            if (id == P::ResultCodeDescription)
                reason = v.toString();
    Finish(code, reason);
    if (code == 0)
        RecordDocument(m);
    return code;
}

int TLedgraComponent::ServiceCommand(const QString& command, QString* text) {
    std::lock_guard l(FLock);
    int code = !FTransport || !FTransport->IsOpen() ? Connect() : 0;
    // Before the command: a fault it injects is for the caller's calls.
    if (code == 0)
        code = ReadPointPositionQuietly();
    if (code != 0) {
        if (text)
            *text = Value(P::ResultCodeDescription).toString();
        return code;
    }
    Request req;
    req.kind = FrameKind::ServiceRequest;
    req.command = command;
    // A daemon on another computer runs service commands given its secret.
    if (const QByteArray secret = qgetenv("LEDGRA_SERVICE_SECRET"); !secret.isEmpty())
        req.command = QStringLiteral("secret %1\n%2").arg(QString::fromUtf8(secret), command);
    Answer ans;
    code = Exchange(Encode(req), ans);
    if (code == 0 && ans.kind != FrameKind::ServiceAnswer)
        code = int(RC::BadAnswer);
    if (code == 0)
        code = ans.code;
    if (text)
        *text = ans.text.isEmpty() ? Ledgra::ResultDescription(code) : ans.text;
    return code;
}

int TLedgraComponent::PaymentCall(MethodId id) {
    // The service's answer is awaited with the lock held, as a device's is.
    const LedgraPayments::TIO io{[this](PropertyId p) { return Value(p); },
                                 [this](PropertyId p, const QVariant& v) { Store(p, v); }};
    const auto r = LedgraPayments::Run(id, io, FLastPayment);
    Finish(r.code, r.description);
    return r.code;
}

int TLedgraComponent::ShowProperties() {
    int code = 0;
    bool ok = false;
    auto& hook = DialogHook();
    if (hook) {
        ok = hook(*this);
    } else if (!CanShowDialog()) {
        code = int(RC::NoGui);
    } else {
        ok = ShowDriverPropertiesDialog(*this);
    }
    std::lock_guard l(FLock);
    if (ok) {
        // New settings take effect on the next connection and for every new object.
        Disconnect();
        if (!LedgraSettings::Save(*this))
            code = int(RC::FileError);
    }
    Finish(code);
    return code;
}

int TLedgraComponent::ShowTablesDlg() {
    int code = 0;
    if (auto& hook = TablesHook())
        hook(*this);
    else if (!CanShowDialog())
        code = int(RC::NoGui);
    else
        ShowTablesDialog(*this);
    std::lock_guard l(FLock);
    Finish(code);
    return code;
}

namespace Ledgra {
void RegisterComponentClass() {
    Platform::RegisterComponentClass(QString::fromLatin1(Platform::kLedgraClassId),
                                     QString::fromLatin1(Platform::kLedgraProgId),
                                     [] { return std::make_shared<TLedgraComponent>(); });
}
} // namespace Ledgra
