/*
 * Emulates a fiscal register whose whole state lives in its store, answering protocol requests one
 * at a time under a per-device mutex and inside a store transaction. Handle applies the injected
 * drop, delay and fault settings first, then the password check and the service module's refusal,
 * and only then runs a method handler from a table built once, or the raw-command chain for raw
 * frames. Service parses the register's own text commands; these write the fault, delay, drop,
 * clock-offset and profile state that later calls of Handle consume. VR::Shared hands out one
 * register per database path in the process.
 */
#include "vregister/VirtualRegister.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "platform/DataPaths.h"
#include "vregister/VRExtended.h"
#include "vregister/VRFirmware.h"
#include "vregister/VRFiscal.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRMarking.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRPeripherals.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRService.h"
#include "vregister/VRState.h"

#include <QHash>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace LedgraProtocol;

namespace {

// Built on first use as a function-local static, so it is initialised once even with several
// threads. Order matters where a module wraps entries already in the table, as the two marked
// modules do.
const VRHandlerTable& Handlers() {
    static const VRHandlerTable table = [] {
        VRHandlerTable t;
        VRStatus::AddHandlers(t);
        VRTables::AddHandlers(t);
        VRModel::AddHandlers(t);
        VRPrinter::AddHandlers(t);
        VRTotals::AddHandlers(t);
        VRFiscal::AddHandlers(t);
        VRGraphics::AddHandlers(t);
        VRReceipt::AddHandlers(t);
        VRMarking::AddHandlers(t); // after the receipt's: it wraps some of them
        VRDocuments::AddHandlers(t);
        VRExtended::AddHandlers(t);
        VRDump::AddHandlers(t);
        VRPeripherals::AddHandlers(t); // after the status's: it wraps them
        VRService::AddHandlers(t);
        VRFirmware::AddHandlers(t);
        return t;
    }();
    return table;
}

// A request password inside 1..30 passes the check in Handle; any other value is refused there
// unless the call is a tax method.
constexpr int kMinPassword = 1;
constexpr int kMaxPassword = 30;

// The fault to inject into a call of `method`, consumed; 0 when none.
int TakeFault(VRStore& s, const QString& method) {
    // Takes the lowest id that matches the method or '*', so specific and wildcard faults are
    // consumed in the order they were added. With remaining 2, the first call leaves 1, the second
    // leaves 0 and the row is deleted.
    const auto rows = s.Query("SELECT id, code FROM faults WHERE (method = ?1 OR method = '*') "
                              "AND remaining > 0 ORDER BY id LIMIT 1",
                              {method});
    if (rows.empty())
        return 0;
    s.Exec("UPDATE faults SET remaining = remaining - 1 WHERE id = ?1", {rows[0][0]});
    s.Exec("DELETE FROM faults WHERE remaining <= 0");
    return int(rows[0][1].toLongLong());
}

// A drop counter in the state: with 2 stored, the next two calls drop and store 1 then 0, and
// later calls are answered normally.
bool TakeDrop(VRStore& s) {
    const qint64 n = s.GetInt(VRState::Key::kFaultDrop);
    if (n <= 0)
        return false;
    s.Set(VRState::Key::kFaultDrop, n - 1);
    return true;
}

// The delay of the method, else the one of every method: two lookups by the
// key, where one query of both would build a temporary table on every call.
int DelayOf(VRStore& s, const QString& method) {
    // A delay set for the method wins over the '*' one; with neither, the call waits 0 ms.
    auto v = s.Scalar("SELECT ms FROM delays WHERE method = ?1", {method});
    if (!v)
        v = s.Scalar("SELECT ms FROM delays WHERE method = '*'");
    return v ? int(v->toLongLong()) : 0;
}

// A refusal; a reason (the database's own words) goes with a method's answer
// as its result description, so the caller sees why, not a bare code.
Answer ErrorAnswer(FrameKind kind, int code, const char* reason = nullptr) {
    // Only method answers carry the description: raw and service answers get the bare code, and an
    // empty or missing reason adds nothing.
    Answer a;
    a.kind = kind;
    a.code = code;
    if (reason && *reason && kind == FrameKind::MethodAnswer)
        a.outputs.emplace_back(PropertyId::ResultCodeDescription,
                               QStringLiteral("%1: %2").arg(Ledgra::ResultDescription(code),
                                                            QString::fromUtf8(reason)));
    return a;
}

// Method requests, and any other kind not named here, are answered as method answers.
FrameKind AnswerKind(FrameKind request) {
    switch (request) {
    case FrameKind::RawRequest:
        return FrameKind::RawAnswer;
    case FrameKind::ServiceRequest:
        return FrameKind::ServiceAnswer;
    default:
        return FrameKind::MethodAnswer;
    }
}

} // namespace

// Linear scan of the request's inputs; the first matching pair decides.
bool VRContext::Has(PropertyId id) const {
    for (const auto& [k, v] : Req.inputs)
        if (k == id)
            return true;
    return false;
}

// When an input is sent twice, the first value wins, as in Has.
QVariant VRContext::In(PropertyId id) const {
    for (const auto& [k, v] : Req.inputs)
        if (k == id)
            return v;
    return Ledgra::DefaultValue(Ledgra::Info(id).type);
}

// Looks up the outputs declared for the request's method, not for the handler that asks.
bool VRContext::Returns(PropertyId id) const {
    const auto& out = Ledgra::Info(Req.method).out;
    return std::ranges::find(out, id) != out.end();
}

void VRContext::Out(PropertyId id, const QVariant& value) {
    // The component refuses an answer that carries a property the method
    // does not return, so a handler may only give its method's outputs.
    Q_ASSERT_X(Returns(id), "VRContext::Out", Ledgra::Info(id).name);
    // A value that cannot be coerced to the property's type is replaced by the type's default, so
    // the answer keeps a well-typed entry.
    const auto v = Ledgra::Coerce(Ledgra::Info(id).type, value);
    Ans.outputs.emplace_back(id, v ? *v : Ledgra::DefaultValue(Ledgra::Info(id).type));
}

// Reads the offset through the handler's store, so it sees any offset written earlier in the same
// transaction.
QDateTime VRContext::Now() const {
    return VR::Now(Store);
}

// The store may have replaced a corrupt file while opening; the report is logged once and kept for
// SetAsideReport.
VirtualRegister::VirtualRegister(const QString& dbPath) : FStore(dbPath) {
    FSetAside = FStore.TakeSetAsideReport();
    if (!FSetAside.isEmpty())
        qWarning("vregister: corrupt database set aside as %s; a new register was created",
                 qPrintable(FSetAside));
}

VirtualRegister::~VirtualRegister() = default;

// A frame that fails to decode always gets a protocol error as a method answer, with no reason
// attached; an empty result from Handle becomes an empty frame, meaning no answer.
QByteArray VirtualRegister::HandleFrame(QByteArrayView frame, const Pause& pause) {
    QString error;
    const auto req = DecodeRequest(frame, &error);
    if (!req) {
        // A bad frame is never trusted: answer the protocol error only.
        return Encode(ErrorAnswer(FrameKind::MethodAnswer, int(RC::ProtocolError)));
    }
    const auto ans = Handle(*req, pause);
    return ans ? Encode(*ans) : QByteArray();
}

// Service requests skip the drop, delay, fault and password steps and get their own transaction
// inside Service.
std::optional<Answer> VirtualRegister::Handle(const Request& req, const Pause& pause) {
    if (req.kind == FrameKind::ServiceRequest) {
        QMutexLocker l(&FLock);
        return Service(req.command);
    }
    const FrameKind kind = AnswerKind(req.kind);
    // Raw frames are keyed as "ExchangeBytes" in the faults and delays tables, the same name the
    // fault command accepts.
    const QString method = req.kind == FrameKind::RawRequest
                               ? QStringLiteral("ExchangeBytes")
                               : QString::fromLatin1(Ledgra::Info(req.method).name);
    QMutexLocker l(&FLock);
    Answer ans;
    ans.kind = kind;
    try {
        // One transaction a call; a delayed answer commits what it consumed
        // first and takes a second one after the wait, so that no lock is
        // held meanwhile.
        std::optional<VRStore::Transaction> t(std::in_place, FStore);
        const int delay = DelayOf(FStore, method);
        // The firmware loader answers nothing either, nor does a register
        // that is rebooting: the link drops.
        const bool drop = TakeDrop(FStore) || VRExtended::InLoader(FStore, VR::Now(FStore)) ||
                          VRFirmware::Rebooting(FStore);
        // Committing before the wait keeps the consumed drop counter even when the call then goes
        // unanswered; a dropped call consumes no fault and runs no handler.
        if (drop || delay > 0) {
            t->Commit();
            t.reset();
            if (drop)
                return std::nullopt;
            // While unlocked, other calls and service commands run; anything they change is seen
            // by this call after relocking.
            l.unlock();
            // An empty pause sleeps the whole delay; a pause that returns false ends the call
            // unanswered with nothing run.
            if (!pause)
                QThread::msleep(ulong(delay));
            else if (!pause(delay))
                return std::nullopt;
            l.relock();
            t.emplace(FStore);
        }
        // Faults are taken after the delay, so a delayed faulted call still answers late, with the
        // fault code and no outputs.
        if (const int fault = TakeFault(FStore, method)) {
            t->Commit();
            return ErrorAnswer(kind, fault);
        }
        // The tax inspector's password is checked by the fiscal memory.
        if ((req.password < kMinPassword || req.password > kMaxPassword) &&
            !(req.kind == FrameKind::MethodRequest && VRService::TaxMethod(req.method))) {
            // Raw requests are password-checked too; a password of 0 or 31 gets WrongPassword, but
            // a tax method request with such a password goes on to the next checks.
            ans.code = int(RC::WrongPassword);
        } else if (const int refusal = req.kind == FrameKind::MethodRequest
                                           ? VRService::Refusal(FStore, req.method)
                                           : 0) {
            // Only method requests can be refused here; a non-zero refusal skips the handler.
            ans.code = refusal;
        } else if (req.kind == FrameKind::RawRequest) {
            // Raw builds a whole new answer, replacing the kind set above.
            ans = Raw(req);
        } else {
            // The context holds references to ans, so handler outputs land in it directly through
            // Out.
            VRContext ctx(*this, FStore, req, ans);
            ans.code = Dispatch(ctx);
        }
        // The password is clamped into a byte: 300 gives 255, -1 gives 0.
        ans.operatorNumber = quint8(qBound(0, req.password, 255));
        // A non-zero code drops whatever outputs the handler had already written.
        if (ans.code != 0)
            ans.outputs.clear();
        // Even a refused command is one transaction: what it consumed stays consumed.
        t->Commit();
    } catch (const EStore& e) {
        // The transaction is destroyed uncommitted, so nothing the call did is kept; the store's
        // message goes with the code.
        return ErrorAnswer(kind, e.Code(), e.what());
    } catch (const std::overflow_error&) {
        // A register past its range: the register refuses the operation and
        // the transaction, not committed, leaves every total as it was.
        return ErrorAnswer(kind, int(RC::ShiftOverflow));
    }
    return ans;
}

// If f throws, the transaction is left uncommitted and the exception reaches the caller.
void VirtualRegister::WithStore(const std::function<void(VRStore&)>& f) {
    QMutexLocker l(&FLock);
    VRStore::Transaction t(FStore);
    f(FStore);
    t.Commit();
}

// A method with no registered handler is answered VirtualNotSupported; otherwise the handler's own
// code is the result.
int VirtualRegister::Dispatch(VRContext& ctx) {
    const auto& h = Handlers();
    const auto it = h.find(ctx.Req.method);
    if (it == h.end())
        return int(RC::VirtualNotSupported);
    return it->second(ctx);
}

Answer VirtualRegister::Raw(const Request& req) {
    // The fiscal storage's commands; the rest "command not supported".
    Answer a;
    a.kind = FrameKind::RawAnswer;
    // Each module returns no code for a command it does not own, so the first that claims it
    // answers: fiscal, then extended, then peripherals.
    auto code = VRFiscal::RawCommand(FStore, VR::Now(FStore), req.raw, &a.raw);
    if (!code)
        code = VRExtended::RawCommand(FStore, VR::Now(FStore), req.raw, &a.raw);
    if (!code)
        code = VRPeripherals::RawCommand(FStore, VR::Now(FStore), req.raw, &a.raw);
    a.code = code ? *code : int(RC::NotSupported);
    return a;
}

// Also the failure text for an empty command and for an unknown verb.
QString VirtualRegister::ServiceHelp() {
    return QStringLiteral(
               "fault METHOD CODE [COUNT]  answer CODE to the next COUNT calls of METHOD (* = "
               "any)\n"
               "delay METHOD MS            delay every answer to METHOD by MS milliseconds (0 ends "
               "it)\n"
               "drop COUNT                 drop the link on the next COUNT calls\n"
               "clear-faults               forget every injected fault, delay and drop\n"
               "clock-offset SECONDS       set the register's clock ahead (or back) of the host's\n"
               "profile [NAME]             show or choose the model profile\n"
               "state                      print the register's injected faults and settings\n"
               "tape [N]                   print the last N records of the paper tape (all by "
               "default)\n"
               "clear-tape                 tear off the paper tape\n"
               "online [SECONDS]           the fiscal data operator confirms each document SECONDS "
               "after "
               "it is made (1)\n"
               "offline                    the operator's link is down: documents queue "
               "unconfirmed\n"
               "fn-replace                 install a fresh fiscal storage (new serial, empty "
               "archive)\n") +
           VRMarking::ServiceHelp() + VRService::ServiceHelp();
}

// Words are split on single spaces with empty parts skipped, so repeated spaces do not shift
// arguments.
Answer VirtualRegister::Service(const QString& command) {
    Answer a;
    a.kind = FrameKind::ServiceAnswer;
    const QStringList w = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Returns a copy of the answer built so far; returning from inside the try leaves the
    // transaction uncommitted, so a refused command writes nothing.
    auto fail = [&](const QString& why) {
        a.code = int(RC::BadPropertyValue);
        a.text = why;
        return a;
    };
    if (w.isEmpty())
        return fail(ServiceHelp());
    const QString verb = w[0];
    // A missing word yields 0 and false, the same as a word that is not a number.
    auto number = [&](int i, qint64* out) {
        bool ok = false;
        *out = i < w.size() ? w[i].toLongLong(&ok) : 0;
        return ok;
    };
    try {
        VRStore::Transaction t(FStore);
        if (verb == QLatin1String("fault")) {
            qint64 code = 0, count = 1;
            // COUNT defaults to 1 and must be at least 1; CODE must fit 32 bits. "fault * 5 2"
            // makes the next two calls of any method answer code 5.
            if (w.size() < 3 || !number(2, &code) || (w.size() > 3 && !number(3, &count)) ||
                count < 1 || code < INT32_MIN || code > INT32_MAX)
                return fail(QStringLiteral("fault METHOD CODE [COUNT]"));
            // Besides '*', only "ExchangeBytes" or a name the protocol knows is accepted.
            if (w[1] != QLatin1String("*") && w[1] != QLatin1String("ExchangeBytes") &&
                !Ledgra::MethodByName(w[1]))
                return fail(QStringLiteral("Неизвестный метод: %1").arg(w[1]));
            FStore.Exec("INSERT INTO faults (method, code, remaining) VALUES (?1, ?2, ?3)",
                        {w[1], code, count});
            a.text = QStringLiteral("%1: код %2, %3 раз").arg(w[1]).arg(code).arg(count);
        } else if (verb == QLatin1String("delay")) {
            qint64 ms = 0;
            // Up to 600000 ms; 0 deletes the entry, and the upsert keeps a single delay per
            // method.
            if (w.size() < 3 || !number(2, &ms) || ms < 0 || ms > 600000)
                return fail(QStringLiteral("delay METHOD MS"));
            if (ms == 0)
                FStore.Exec("DELETE FROM delays WHERE method = ?1", {w[1]});
            else
                FStore.Exec("INSERT INTO delays (method, ms) VALUES (?1, ?2) "
                            "ON CONFLICT(method) DO UPDATE SET ms = excluded.ms",
                            {w[1], ms});
            a.text = QStringLiteral("%1: задержка %2 мс").arg(w[1]).arg(ms);
        } else if (verb == QLatin1String("drop")) {
            qint64 n = 0;
            // Sets the counter outright rather than adding to it; 0 cancels pending drops.
            if (!number(1, &n) || n < 0)
                return fail(QStringLiteral("drop COUNT"));
            FStore.Set(VRState::Key::kFaultDrop, n);
            a.text = QStringLiteral("разрыв связи: %1 раз").arg(n);
        } else if (verb == QLatin1String("clear-faults")) {
            // Clears all three kinds of injection in one transaction.
            FStore.Exec("DELETE FROM faults");
            FStore.Exec("DELETE FROM delays");
            FStore.Set(VRState::Key::kFaultDrop, 0);
            a.text = QStringLiteral("ошибки сброшены");
        } else if (verb == QLatin1String("clock-offset")) {
            qint64 s = 0;
            if (!number(1, &s))
                return fail(QStringLiteral("clock-offset SECONDS"));
            // A date the register cannot write into its documents is refused here,
            // before any document is made with it.
            const int year = QDateTime::currentDateTime().addSecs(s).date().year();
            if (qAbs(s) > 200LL * 366 * 24 * 3600 || year < Ledgra::kClockFirstYear ||
                year > Ledgra::kClockLastYear)
                return fail(QStringLiteral("Дата ККТ вне диапазона %1-%2 годов")
                                .arg(Ledgra::kClockFirstYear)
                                .arg(Ledgra::kClockLastYear));
            FStore.Set(VRState::Key::kClockOffset, s);
            a.text = QStringLiteral("часы ККТ: %1").arg(VR::Now(FStore).toString(Qt::ISODate));
        } else if (verb == QLatin1String("profile")) {
            // With no name the command only reports the current profile; an unknown name lists the
            // known ones.
            if (w.size() > 1) {
                if (!VRProfile::Find(w[1]))
                    return fail(QStringLiteral("Неизвестный профиль: %1 (есть: %2)")
                                    .arg(w[1], VRProfile::Names().join(QStringLiteral(", "))));
                FStore.Set(VRState::Key::kProfile, w[1]);
            }
            a.text = VRProfile::Current(FStore).name;
        } else if (verb == QLatin1String("state")) {
            QStringList lines;
            lines << QStringLiteral("profile %1").arg(VRProfile::Current(FStore).name);
            lines
                << QStringLiteral("clock-offset %1").arg(FStore.GetInt(VRState::Key::kClockOffset));
            lines << QStringLiteral("drop %1").arg(FStore.GetInt(VRState::Key::kFaultDrop));
            for (const auto& r :
                 FStore.Query("SELECT method, code, remaining FROM faults ORDER BY id"))
                lines << QStringLiteral("fault %1 %2 %3")
                             .arg(r[0].toString())
                             .arg(r[1].toLongLong())
                             .arg(r[2].toLongLong());
            for (const auto& r : FStore.Query("SELECT method, ms FROM delays ORDER BY method"))
                lines << QStringLiteral("delay %1 %2").arg(r[0].toString()).arg(r[1].toLongLong());
            a.text = lines.join(QLatin1Char('\n'));
        } else if (verb == QLatin1String("tape")) {
            // -1 asks for the whole tape; a larger N is clamped to INT_MAX before the call.
            qint64 n = -1;
            if (w.size() > 1 && (!number(1, &n) || n < 0))
                return fail(QStringLiteral("tape [N]"));
            a.text = VRPrinter::FormatTape(FStore, int(qMin<qint64>(n, INT_MAX)));
        } else if (verb == QLatin1String("clear-tape")) {
            VRPrinter::ClearTape(FStore);
            a.text = QStringLiteral("лента очищена");
        } else if (verb == QLatin1String("online")) {
            // With no argument, documents are confirmed 1 second after they are made.
            qint64 delay = 1;
            if (w.size() > 1 && (!number(1, &delay) || delay < 0))
                return fail(QStringLiteral("online [SECONDS]"));
            VRFiscal::SetOnline(FStore, true, int(qMin<qint64>(delay, INT_MAX)));
            a.text = QStringLiteral("ОФД на связи");
        } else if (verb == QLatin1String("offline")) {
            VRFiscal::SetOnline(FStore, false);
            a.text = QStringLiteral("нет связи с ОФД");
        } else if (verb == QLatin1String("fn-replace")) {
            VRFiscal::Replace(FStore, VR::Now(FStore));
            a.text = QStringLiteral("новый ФН %1").arg(VRFiscal::FnSerial(FStore));
        } else if (const auto r = VRService::Service(FStore, w)) {
            if (!r->ok)
                return fail(r->text);
            a.text = r->text;
        } else if (const auto r = VRMarking::Service(FStore, w)) {
            if (!r->ok)
                return fail(r->text);
            a.text = r->text;
        } else {
            return fail(ServiceHelp());
        }
        // Reached only by the success paths; every fail return above leaves the transaction
        // uncommitted.
        t.Commit();
    } catch (const EStore& e) {
        // The store's code and message are reported and the transaction is rolled back with it.
        a.code = e.Code();
        a.text = QString::fromUtf8(e.what());
    }
    return a;
}

namespace VR {

QString DefaultRegisterPath() {
    return Platform::LedgraDataDir() + QStringLiteral("/vregister.db");
}

// Weak pointers let a register close once its last holder releases it; a later call for the same
// path opens it again and overwrites the expired entry.
std::shared_ptr<VirtualRegister> Shared(const QString& dbPath) {
    static QMutex lock;
    static QHash<QString, std::weak_ptr<VirtualRegister>> registers;
    QMutexLocker l(&lock);
    if (auto r = registers.value(dbPath).lock())
        return r;
    auto r = std::make_shared<VirtualRegister>(dbPath);
    registers.insert(dbPath, r);
    return r;
}

// The offset in seconds is scaled to milliseconds: an offset of 3600 shows the host's time plus
// one hour.
QDateTime Now(VRStore& store) {
    // The instant moved by the offset, then to local time once: every local
    // time conversion reads the zone anew.
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() +
                                          store.GetInt(VRState::Key::kClockOffset) * 1000);
}

} // namespace VR
