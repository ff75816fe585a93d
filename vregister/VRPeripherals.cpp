// The presenter, the older printer's status, ping and the raw commands of
// the virtual register.

#include "vregister/VRPeripherals.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFiscal.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRState.h"
#include "vregister/VRTotals.h"

#include <QElapsedTimer>
#include <QUrl>

#include <array>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using P = PropertyId;
using namespace VRState;
namespace Out = Ledgra::ReceiptOutput;
namespace Raw = Ledgra::RawCommand;

// The presenter's own state: where its receipt is, the last cut it took in
// (a tape record id: every cut after it is a new receipt arriving), and its
// shutter. Only this module reads them.
const QLatin1StringView kPresenterPlace{"presenter.place"};
const QLatin1StringView kPresenterCut{"presenter.cut"};
const QLatin1StringView kShutterClosed{"presenter.shutter_closed"};
enum Place : int { Empty = 0, AtInput = 1, AtOutput = 2 };

// The sensors as the status flags show them.
void ShowPlace(VRStore& s, int place) {
    int f = Flags(s) & ~((1 << FlagPresenterIn) | (1 << FlagPresenterOut));
    if (place == AtInput)
        f |= 1 << FlagPresenterIn;
    if (place == AtOutput)
        f |= 1 << FlagPresenterOut;
    // A status read changes nothing: no write unless something moved.
    if (s.GetInt(kPresenterPlace, Empty) != place)
        s.Set(kPresenterPlace, place);
    if (Flags(s) != f)
        s.Set(Key::kFlags, f);
}

// A cut since the presenter last looked is a new receipt at its input; the
// receipt it held before is pushed out by it. A torn-off tape holds no cut.
int SyncPresenter(VRStore& s) {
    const qint64 lastCut =
        s.Scalar("SELECT MAX(id) FROM tape WHERE kind = ?1", {QString::fromLatin1(VRPrinter::kCut)})
            .value_or(QVariant())
            .toLongLong();
    int place = int(s.GetInt(kPresenterPlace, Empty));
    if (lastCut != s.GetInt(kPresenterCut)) {
        s.Set(kPresenterCut, lastCut);
        if (lastCut > 0)
            place = AtInput;
    }
    ShowPlace(s, place);
    return place;
}

int OutputReceipt(VRContext& c) {
    const int type = c.InInt(P::ReceiptOutputType);
    if (type != Out::Issue && type != Out::Hold && type != Out::IssueHeld)
        return int(RC::BadParameters);
    const int place = SyncPresenter(c.Store);
    if (place == Empty)
        return int(RC::NoData);
    // Through a closed shutter no receipt reaches the slot.
    if (type != Out::Hold && c.Store.GetInt(kShutterClosed))
        return int(RC::WrongAction);
    ShowPlace(c.Store, type == Out::Issue ? Empty : type == Out::Hold ? AtInput : AtOutput);
    return 0;
}

int SetShutter(VRContext& c, bool closed) {
    // Closing pulls a receipt waiting at the slot back in.
    if (closed && SyncPresenter(c.Store) == AtOutput)
        ShowPlace(c.Store, AtInput);
    c.Store.Set(kShutterClosed, closed ? 1 : 0);
    return 0;
}

// The status reads the sensors as they are now.
VRHandler WithPresenter(VRHandler inner) {
    return [inner = std::move(inner)](VRContext& c) {
        SyncPresenter(c.Store);
        return inner(c);
    };
}

int Bit(bool on, int bit) {
    return on ? 1 << bit : 0;
}

// The status bytes 1..8 of the older printer, from the register's state.
std::array<int, Ledgra::IBMStatus::kBytes> StatusBytes(VRStore& s, const QDateTime& now) {
    namespace S = Ledgra::IBMStatus;
    const int f = Flags(s);
    const bool printing = s.GetInt(Key::kPrintTestUntil) > now.toSecsSinceEpoch();
    // Lines on the paper since the last cut: the line counter of byte 6.
    const qint64 lines =
        s.Scalar("SELECT COUNT(*) FROM tape WHERE kind = ?1 AND id > "
                 "(SELECT COALESCE(MAX(id), 0) FROM tape WHERE kind = ?2)",
                 {QString::fromLatin1(VRPrinter::kLine), QString::fromLatin1(VRPrinter::kCut)})
            .value_or(QVariant())
            .toLongLong();
    return {
        Bit(true, S::CommandComplete1) | Bit(true, S::ReceiptHome) | Bit(true, S::LeftHome) |
            Bit(f & (1 << FlagLid), S::CoverOpen) |
            Bit(!(f & (1 << FlagReceiptRibbon)), S::PrintError),
        Bit(f & (1 << FlagSlipBottom), S::SlipFront) | Bit(f & (1 << FlagSlipTop), S::SlipTop) |
            Bit(true, S::Always1) | Bit(!printing, S::BufferEmpty),
        Bit(true, S::CommandComplete3),
        0,
        Bit(true, S::Default1Of5),
        int(lines % 256),
        Bit(f & (1 << FlagDrawer), S::DrawerOpen) | Bit(true, S::Default1Of7),
        VRFiscal::Online(s) ? 0 : 1,
    };
}

void OutStatusBytes(VRContext& c) {
    static constexpr PropertyId kBytes[] = {
        P::IBMStatusByte1, P::IBMStatusByte2, P::IBMStatusByte3, P::IBMStatusByte4,
        P::IBMStatusByte5, P::IBMStatusByte6, P::IBMStatusByte7, P::IBMStatusByte8,
    };
    const auto bytes = StatusBytes(c.Store, c.Now());
    for (size_t i = 0; i < bytes.size(); ++i)
        c.Out(kBytes[i], bytes[i]);
}

int GetIBMStatus(VRContext& c) {
    namespace F = Ledgra::IBMFlag;
    VRStore& s = c.Store;
    const QDateTime now = c.Now();
    const bool open = s.GetInt(Key::kShiftOpen);
    const int shift = int(s.GetInt(Key::kShiftNumber));
    c.Out(P::Date, QDateTime(now.date(), QTime(0, 0)));
    c.Out(P::Time, now);
    // The last closed shift: the open one is not closed yet.
    c.Out(P::SessionNumber, open ? shift - 1 : shift);
    c.Out(P::IBMDocumentNumber, int(s.GetInt(Key::kDocumentNumber)));
    // Receipts since the start of work, by operation (sale, buy, return of
    // each): the operation registers that count them.
    constexpr int kReceiptCounts = 144;
    c.Out(P::IBMLastSaleReceiptNumber, VRTotals::Operation(s, kReceiptCounts));
    c.Out(P::IBMLastBuyReceiptNumber, VRTotals::Operation(s, kReceiptCounts + 1));
    c.Out(P::IBMLastReturnSaleReceiptNumber, VRTotals::Operation(s, kReceiptCounts + 2));
    c.Out(P::IBMLastReturnBuyReceiptNumber, VRTotals::Operation(s, kReceiptCounts + 3));
    const QDateTime opened =
        open ? QDateTime::fromSecsSinceEpoch(s.GetInt(Key::kShiftOpened)) : QDateTime();
    const QDate d = opened.date();
    const QTime t = opened.time();
    c.Out(P::IBMSessionDay, open ? d.day() : 0);
    c.Out(P::IBMSessionMonth, open ? d.month() : 0);
    c.Out(P::IBMSessionYear, open ? d.year() % 100 : 0);
    c.Out(P::IBMSessionHour, open ? t.hour() : 0);
    c.Out(P::IBMSessionMin, open ? t.minute() : 0);
    c.Out(P::IBMSessionSec, open ? t.second() : 0);
    constexpr int kCashInDrawer = 241;
    c.Out(P::Summ1, QVariant::fromValue(VRTotals::Cash(s, kCashInDrawer)));
    OutStatusBytes(c);
    const bool registered = s.GetInt(Key::kRegistrationCount) > 0;
    const int phase = int(s.GetInt(Key::kFnPhase));
    c.Out(P::IBMFlags, Bit(SerialNumber(s) != QLatin1StringView(kZeroSerial), F::Serialized) |
                           Bit(registered, F::Fiscalized) |
                           Bit(phase == Ledgra::FNLifePhase::Fiscal, F::Activated) |
                           Bit(open, F::SessionOpen) |
                           Bit(Mode(s) == ModeShiftOver24h, F::Hours24Over));
    return 0;
}

int GetShortIBMStatus(VRContext& c) {
    OutStatusBytes(c);
    const bool printing = c.Store.GetInt(Key::kPrintTestUntil) > c.Now().toSecsSinceEpoch();
    c.Out(P::IBMFlags, Bit(!printing, Ledgra::IBMFlag::PrintBufferEmpty));
    return 0;
}

// Knocks on a TCP port of the host: an accepted or a refused connection
// both prove the host answers. Gives a Ledgra::PingResult.
int Knock(const QString& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray name = QUrl::toAce(host).isEmpty() ? host.toUtf8() : QUrl::toAce(host);
    if (getaddrinfo(name.constData(), QByteArray::number(port).constData(), &hints, &found) != 0 ||
        !found)
        return Ledgra::PingResult::HostNotFound;
    int result = Ledgra::PingResult::NoAnswer;
    for (addrinfo* a = found; a && result != Ledgra::PingResult::Reached; a = a->ai_next) {
        const int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int err = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, timeoutMs) == 1) {
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            } else {
                err = ETIMEDOUT;
            }
        }
        if (err == 0 || err == ECONNREFUSED)
            result = Ledgra::PingResult::Reached;
        close(fd);
    }
    freeaddrinfo(found);
    return result;
}

int Ping(VRContext& c) {
    constexpr int kTimeoutMs = 1000;
    const QString url = c.InStr(P::URL).trimmed();
    const QString host = VRPeripherals::PingHost(url);
    if (host.isEmpty())
        return int(RC::BadParameters);
    QElapsedTimer clock;
    clock.start();
    const int result = Knock(host, VRPeripherals::PingPort(url), kTimeoutMs);
    c.Out(P::PingResult, result);
    c.Out(P::PingTime, result == Ledgra::PingResult::Reached ? int(clock.elapsed()) : 0);
    return 0;
}

// Raw commands. Each has a fixed length: code, password, parameters.
struct RawDef {
    int code;
    int params; // bytes after the password
    int (*run)(VRStore& s, const QByteArray& params, QByteArray* data);
};

void PutLE(QByteArray* out, quint64 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->append(char((v >> (8 * i)) & 0xFF));
}

int RawShortStatus(VRStore& s, const QByteArray&, QByteArray* data) {
    PutLE(data, quint64(Flags(s)), 2);
    data->append(char(Mode(s)));
    data->append(char(s.GetInt(Key::kSubmode)));
    return 0;
}

int RawStatus(VRStore& s, const QByteArray& p, QByteArray* data) {
    RawShortStatus(s, p, data);
    PutLE(data, quint64(s.GetInt(Key::kShiftNumber)), 2);
    PutLE(data, quint64(s.GetInt(Key::kDocumentNumber)), 4);
    data->append(SerialNumber(s).toLatin1());
    return 0;
}

int RawBeep(VRStore&, const QByteArray&, QByteArray*) {
    return 0; // the register beeps; nothing changes
}

int RawCashReg(VRStore& s, const QByteArray& p, QByteArray* data) {
    const int reg = quint8(p[0]);
    // Ten-thousandths to the register's kopecks, six bytes.
    PutLE(data, quint64(VRTotals::Cash(s, reg).raw / 100), 6);
    return 0;
}

int RawOperationReg(VRStore& s, const QByteArray& p, QByteArray* data) {
    PutLE(data, quint64(VRTotals::Operation(s, quint8(p[0]))), 2);
    return 0;
}

const RawDef kRaw[] = {
    {Raw::ShortStatus, 0, RawShortStatus},
    {Raw::Status, 0, RawStatus},
    {Raw::Beep, 0, RawBeep},
    {Raw::ReadCashReg, 1, RawCashReg},
    {Raw::ReadOperationReg, 1, RawOperationReg},
};

constexpr int kMinPassword = 1;
constexpr int kMaxPassword = 30;

} // namespace

namespace VRPeripherals {

QString PingHost(const QString& url) {
    const QString text = url.trimmed();
    if (text.isEmpty())
        return {};
    const QUrl u = QUrl::fromUserInput(text);
    return u.isValid() ? u.host() : QString();
}

int PingPort(const QString& url) {
    constexpr int kDefaultPort = 80;
    const QUrl u = QUrl::fromUserInput(url.trimmed());
    return u.port(kDefaultPort);
}

std::optional<int> RawCommand(VRStore& s, const QDateTime&, const QByteArray& command,
                              QByteArray* answer) {
    if (command.isEmpty())
        return std::nullopt;
    const int code = quint8(command[0]);
    auto done = [&](int result, const QByteArray& data = {}) {
        *answer = QByteArray(1, char(code)) + char(result) + data;
        return result;
    };
    // The extended group's commands are matched by their two bytes first;
    // the group's code alone is too short to be one.
    if (code == Raw::Extended)
        return command.size() < 2 ? std::optional<int>(done(int(RC::BadLength)))
                                  : std::optional<int>();
    for (const RawDef& d : kRaw) {
        if (d.code != code)
            continue;
        if (command.size() != 1 + Raw::kPasswordBytes + d.params)
            return done(int(RC::BadLength));
        quint32 password = 0;
        for (int i = Raw::kPasswordBytes; i >= 1; --i)
            password = (password << 8) | quint8(command[i]);
        if (password < kMinPassword || password > kMaxPassword)
            return done(int(RC::WrongPassword));
        QByteArray data(1, char(password)); // the operator
        if (const int r = d.run(s, command.mid(1 + Raw::kPasswordBytes), &data))
            return done(r);
        return done(0, data);
    }
    return std::nullopt;
}

void AddHandlers(VRHandlerTable& t) {
    t[MethodId::OutputReceipt] = OutputReceipt;
    t[MethodId::OpenScreen] = [](VRContext& c) { return SetShutter(c, false); };
    t[MethodId::CloseScreen] = [](VRContext& c) { return SetShutter(c, true); };
    t[MethodId::GetIBMStatus] = GetIBMStatus;
    t[MethodId::GetShortIBMStatus] = GetShortIBMStatus;
    t[MethodId::Ping] = Ping;
    for (MethodId m : {MethodId::GetECRStatus, MethodId::GetShortECRStatus})
        t[m] = WithPresenter(t.at(m));
}

} // namespace VRPeripherals
