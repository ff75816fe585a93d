/*
 * A scripted fake of the register's component for tests: it keeps one value per property, seeded
 * with each type's default, and answers each method from that method's queue of one-shot replies,
 * then from its standing reply. Answer() and DefaultAnswer() script the replies and Preset() seeds
 * values without logging, while Set() and Invoke() append "Set ..." and "Call ..." lines that
 * Log(), Calls() and CallCount() read. One mutex, FLock, guards values, queues and log, since
 * calls arrive from a worker thread while a test reads.
 */
#include "tests/support/FakeLedgra.h"

#include "driver/ResultCodes.h"

FakeLedgra::FakeLedgra() {
    for (const auto& p : Ledgra::Properties())
        FValues[p.id] = Ledgra::DefaultValue(p.type);
}

QVariant FakeLedgra::Get(PropertyId id) {
    QMutexLocker l(&FLock);
    return FValues.at(id);
}

// The value is coerced outside the lock. A value that fails to coerce is thrown as ELedgraDispatch
// and is neither stored nor logged.
void FakeLedgra::Set(PropertyId id, const QVariant& value) {
    const PropertyInfo& p = Ledgra::Info(id);
    const auto v = Ledgra::Coerce(p.type, value);
    if (!v)
        throw ELedgraDispatch(std::string("type mismatch: ") + p.name);
    QMutexLocker l(&FLock);
    FValues[id] = *v;
    FLog << QStringLiteral("Set %1=%2").arg(QLatin1String(p.name), Ledgra::FormatValue(p, *v));
}

// Reply order: the next queued reply for this method, then its default, else a default-constructed
// Reply with no outputs. Outputs are coerced to their property's type, or kept as given when they
// don't coerce. The code goes to ResultCode and its text to ResultCodeDescription.
int FakeLedgra::Invoke(MethodId id) {
    const MethodInfo& m = Ledgra::Info(id);
    QMutexLocker l(&FLock);
    FLog << QStringLiteral("Call %1").arg(QLatin1String(m.name));
    Reply r;
    auto& q = FQueue[id];
    if (!q.empty()) {
        r = std::move(q.front());
        q.pop_front();
    } else if (auto it = FDefault.find(id); it != FDefault.end()) {
        r = it->second;
    }
    for (const auto& [pid, v] : r.outputs) {
        const auto c = Ledgra::Coerce(Ledgra::Info(pid).type, v);
        FValues[pid] = c ? *c : v;
    }
    FValues[PropertyId::ResultCode] = r.code;
    FValues[PropertyId::ResultCodeDescription] = Ledgra::ResultText(r.code);
    return r.code;
}

FakeLedgra& FakeLedgra::Answer(MethodId method, int code, Outputs outputs) {
    QMutexLocker l(&FLock);
    FQueue[method].push_back({code, std::move(outputs)});
    return *this;
}

FakeLedgra& FakeLedgra::DefaultAnswer(MethodId method, int code, Outputs outputs) {
    QMutexLocker l(&FLock);
    FDefault[method] = {code, std::move(outputs)};
    return *this;
}

FakeLedgra& FakeLedgra::Preset(PropertyId id, const QVariant& value) {
    const auto v = Ledgra::Coerce(Ledgra::Info(id).type, value);
    QMutexLocker l(&FLock);
    FValues[id] = v ? *v : value;
    return *this;
}

QStringList FakeLedgra::Log() const {
    // A list of its own, not a shared copy: the worker thread appends to the
    // log while a test reads this one.
    QMutexLocker l(&FLock);
    QStringList copy;
    copy.reserve(FLog.size());
    for (const QString& e : FLog)
        copy.append(e);
    return copy;
}

// mid(5) drops the "Call " prefix, leaving the method name.
QStringList FakeLedgra::Calls() const {
    QStringList r;
    for (const QString& e : Log())
        if (e.startsWith(QLatin1String("Call ")))
            r << e.mid(5);
    return r;
}

// Counts entries equal to the method's name, so each Invoke() of it since the last ClearLog()
// counts once.
int FakeLedgra::CallCount(MethodId method) const {
    return int(Calls().count(QLatin1String(Ledgra::Info(method).name)));
}

void FakeLedgra::ClearLog() {
    QMutexLocker l(&FLock);
    FLog.clear();
}
