// The fiscal storage of the virtual register: its life cycle, the archive,
// the FN counters, the marking-code keys, status and the operator's queue.

#include "vregister/VRFiscalPrivate.h"

#include "driver/ResultCodes.h"
#include "vregister/VRJson.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRTotals.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <array>

namespace VRFiscal {
namespace {

// The storage's resources and life.
constexpr int kFnResource5Year = 250000, kFn30DayKb = 512, kLifeMonths = 36;

// The marking-code keys are renewed at a shift opening once they are this old.
constexpr int kKeysRenewDays = 30;
// What the key service gives: two keys.
constexpr int kKeysPerUpdate = 2;
namespace KeyUpdateResult = Ledgra::KeyUpdateResult;
namespace KeyUpdateStatus = Ledgra::KeyUpdateStatus;

// FN counters the register keeps among its money registers.
enum CounterReg {
    RegDocsInShift = 4230,
    RegCalcReportsInShift = 4291,
    RegShiftsOfFn = 4354,
    RegDocsOfFn = 4361,
};

QString NewSerial() {
    return QStringLiteral("99990789%1")
        .arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QLatin1Char('0'));
}

// A storage as it leaves the factory; a new one gets a serial of its own.
void Install(VRStore& s, const QDateTime& now, const QString& serial = NewSerial()) {
    QByteArray secret(16, '\0');
    for (char& b : secret)
        b = char(QRandomGenerator::global()->bounded(256));
    s.Set(Key::kFnSerial, serial);
    s.Set(Key::kFnSecret, QString::fromLatin1(secret.toHex()));
    s.Set(Key::kFnPhase, FNLifePhase::Ready);
    s.Set(Key::kFnExpires, now.addMonths(kLifeMonths).toSecsSinceEpoch());
    s.Set(Key::kFnPending, 0);
    s.Set(Key::kDocumentNumber, 0);
    s.Set(Key::kRegistrationCount, 0);
    s.Set(Key::kShiftOpen, 0);
    s.Set(Key::kShiftNumber, 0);
    // The marking-code keys live in the storage: a new one has none yet.
    s.Set(Key::kKeysUpdated, 0);
    s.Set(Key::kKeysResult, VRState::kKeysNotNeeded);
    s.Set(Key::kKeysStatus, 0);
    // A reading begun in the storage before does not go on in this one.
    s.Set(Key::kFnTlvRead, QString());
    s.Set(Key::kFnArchiveRead, QString());
}

// A count kept in a money register: whole units.
Currency Count(qint64 n) {
    constexpr qint64 kRawPerUnit = 10000;
    return Currency::FromRaw(n * kRawPerUnit);
}

qint64 CountDocs(VRStore& s, const char* where, const std::vector<QVariant>& args = {}) {
    // The index by type has every column a count asks for, in far fewer pages.
    QByteArray sql =
        "SELECT COUNT(*) FROM fn_documents INDEXED BY fn_documents_type WHERE fn = ?1 AND ";
    sql += where;
    std::vector<QVariant> all{VRFiscal::FnSerial(s)};
    all.insert(all.end(), args.begin(), args.end());
    return s.Scalar(sql.constData(), all)->toLongLong();
}

bool KeysDue(VRStore& s, const QDateTime& now) {
    const qint64 updated = s.GetInt(Key::kKeysUpdated);
    return updated == 0 || QDateTime::fromSecsSinceEpoch(updated).daysTo(now) >= kKeysRenewDays;
}

// Keys updated now: `count` of them.
void KeysUpdated(VRStore& s, const QDateTime& now, int count) {
    s.Set(Key::kKeysUpdated, now.toSecsSinceEpoch());
    s.Set(Key::kKeysResult, 0);
    s.Set(Key::kKeysStatus, count << KeyUpdateStatus::CountShift);
}

// --- status -----------------------------------------------------------------

int FNGetStatus(VRContext& c) {
    Prepare(c.Store, c.Now());
    c.Out(P::FNLifeState, VRFiscal::LifeState(c.Store));
    c.Out(P::FNCurrentDocument, int(c.Store.GetInt(Key::kFnPending)));
    c.Out(P::FNDocumentData, 0);
    c.Out(P::FNSessionState, ShiftOpen(c.Store) ? 1 : 0);
    // Bit 0: the storage ends within 3 days, bit 1: within 30 days.
    const qint64 days =
        c.Now().daysTo(QDateTime::fromSecsSinceEpoch(c.Store.GetInt(Key::kFnExpires)));
    c.Out(P::FNWarningFlags, (days < 3 ? 1 : 0) | (days < 30 ? 2 : 0));
    OutDateTime(c, P::Date, P::Time, c.Now());
    c.Out(P::SerialNumber, VRFiscal::FnSerial(c.Store));
    c.Out(P::DocumentNumber, int(c.Store.GetInt(Key::kDocumentNumber)));
    return 0;
}

int FNGetSerial(VRContext& c) {
    Prepare(c.Store, c.Now());
    c.Out(P::SerialNumber, VRFiscal::FnSerial(c.Store));
    return 0;
}

int FNGetExpirationTime(VRContext& c) {
    Prepare(c.Store, c.Now());
    const QDateTime expires = QDateTime::fromSecsSinceEpoch(c.Store.GetInt(Key::kFnExpires));
    c.Out(P::Date, QDateTime(expires.date(), QTime(0, 0)));
    const int regs = int(c.Store.GetInt(Key::kRegistrationCount));
    c.Out(P::RegistrationNumber, regs);
    c.Out(P::FreeRegistration, qMax(0, VRFiscal::kMaxRegistrations - regs));
    return 0;
}

int FNGetVersion(VRContext& c) {
    Prepare(c.Store, c.Now());
    c.Out(P::FNSoftVersion, QStringLiteral("fn_v_1_2_vr"));
    c.Out(P::FNSoftType, 1);
    return 0;
}

int FNGetImplementation(VRContext& c) {
    Prepare(c.Store, c.Now());
    c.Out(P::FNImplementation, QStringLiteral("ФН-1.2 (36 мес.)"));
    return 0;
}

int FNGetFreeMemoryResource(VRContext& c) {
    Prepare(c.Store, c.Now());
    const QString fn = VRFiscal::FnSerial(c.Store);
    const qint64 docs =
        c.Store.Scalar("SELECT COUNT(*) FROM fn_documents WHERE fn = ?1", {fn})->toLongLong();
    const qint64 queued =
        c.Store.Scalar("SELECT COUNT(*) FROM fn_documents WHERE fn = ?1 AND confirmed = 0", {fn})
            ->toLongLong();
    c.Out(P::FN5YearResource, int(qMax<qint64>(0, kFnResource5Year - docs)));
    c.Out(P::FN30DayResource, int(qMax<qint64>(0, kFn30DayKb - queued)));
    c.Out(P::FNMarkingFillPercentage, 0);
    return 0;
}

int FNGetOSUSupportStatus(VRContext& c) {
    Prepare(c.Store, c.Now());
    c.Out(P::FNOSUSupportStatus, Ledgra::OSUSupport::Inactive);
    return 0;
}

int FNGetDocumentSize(VRContext& c) {
    Prepare(c.Store, c.Now());
    const auto queued = Docs(c.Store, "confirmed = 0", {});
    c.Out(P::DocumentSize,
          queued.empty() ? 0
                         : int(QJsonDocument::fromVariant(queued.front().props).toJson().size()));
    c.Out(P::NotificationSize, 0);
    return 0;
}

// --- the operator's queue ---------------------------------------------------

int FNGetInfoExchangeStatus(VRContext& c) {
    Prepare(c.Store, c.Now());
    const auto queued = Docs(c.Store, "confirmed = 0", {});
    const bool online = VRFiscal::Online(c.Store);
    c.Out(P::InfoExchangeStatus, (online ? 1 : 0) | (queued.empty() ? 0 : 2));
    c.Out(P::MessageState, 0);
    c.Out(P::MessageCount, int(queued.size()));
    c.Out(P::DocumentNumber, queued.empty() ? 0 : queued.front().number);
    OutDateTime(c, P::Date, P::Time, queued.empty() ? QDateTime() : queued.front().time);
    return 0;
}

int FNGetUnconfirmedDocCount(VRContext& c) {
    Prepare(c.Store, c.Now());
    c.Out(P::DocumentCount, int(Docs(c.Store, "confirmed = 0", {}).size()));
    return 0;
}

// --- resets and counters ----------------------------------------------------

// Request type 0 resets the storage's exchange state: the document begun in
// it is dropped. The emulated storage is a debug one (so its serial says),
// and such a storage also takes the factory reset: its archive and sale
// notifications are erased and it waits for a registration again, under the
// same serial. Not with a shift open: the register would go on selling into
// a storage that knows of no shift.
int FNResetState(VRContext& c) {
    Prepare(c.Store, c.Now());
    switch (c.InInt(P::RequestType)) {
    case Ledgra::FNResetRequest::Document:
        c.Store.Set(Key::kFnPending, 0);
        return 0;
    case Ledgra::FNResetRequest::DebugStorage: {
        if (ShiftOpen(c.Store))
            return int(RC::FnWrongState);
        const QString fn = FnSerial(c.Store);
        c.Store.Exec("DELETE FROM fn_documents WHERE fn = ?1", {fn});
        c.Store.Exec("DELETE FROM km_notifications WHERE fn = ?1", {fn});
        Install(c.Store, c.Now(), fn);
        return 0;
    }
    default:
        return int(RC::FnBadParameters);
    }
}

int FNCountersSync(VRContext& c) {
    Prepare(c.Store, c.Now());
    SyncCounters(c.Store);
    return 0;
}

} // namespace

void Prepare(VRStore& s, const QDateTime& now) {
    if (s.GetStr(Key::kFnSerial).isEmpty())
        Install(s, now);
    const QString fn = s.GetStr(Key::kFnSerial);
    if (VRFiscal::Online(s)) {
        // Looked for first: the update needs a temporary table even when
        // nothing is due, which is the rule between two documents.
        const std::vector<QVariant> due{fn,
                                        now.toSecsSinceEpoch() - s.GetInt(Key::kFnConfirmDelay, 1)};
        if (s.Scalar("SELECT 1 FROM fn_documents WHERE fn = ?1 AND confirmed = 0 AND time <= ?2 "
                     "LIMIT 1",
                     due))
            s.Exec("UPDATE fn_documents SET confirmed = 1, ticket_time = ?3 WHERE fn = ?1 "
                   "AND confirmed = 0 AND time <= ?2",
                   {due[0], due[1], now.toSecsSinceEpoch()});
    }
    if (s.GetInt(Key::kFnPhase) == FNLifePhase::Closed &&
        !s.Scalar("SELECT 1 FROM fn_documents INDEXED BY fn_documents_unconfirmed "
                  "WHERE fn = ?1 AND confirmed = 0",
                  {fn}))
        s.Set(Key::kFnPhase, FNLifePhase::Transferred);
}

bool ShiftOpen(VRStore& s) {
    return s.GetInt(Key::kShiftOpen) != 0;
}

// The FN counters among the register's money registers, as the archive has
// them: documents and shifts of this storage, documents and settlement
// reports of the open shift.
void SyncCounters(VRStore& s) {
    // A storage numbers its documents from 1 without a gap and never drops
    // one alone: its last number counts them, where counting rows grows with
    // the archive at every document.
    const qint64 last = s.GetInt(Key::kDocumentNumber);
    qint64 inShift = 0, calcInShift = 0;
    if (ShiftOpen(s)) {
        const auto first =
            s.Scalar("SELECT MAX(number) FROM fn_documents WHERE fn = ?1 AND type = ?2",
                     {VRFiscal::FnSerial(s), FNDocument::OpenShift});
        const qint64 from = first && !first->isNull() ? first->toLongLong() : 1;
        inShift = qMax<qint64>(0, last - from + 1);
        calcInShift =
            CountDocs(s, "number >= ?2 AND type = ?3", {from, FNDocument::CalculationState});
    }
    VRTotals::SetCash(s, RegDocsOfFn, Count(last));
    VRTotals::SetCash(s, RegShiftsOfFn, Count(CountDocs(s, "type = ?2", {FNDocument::OpenShift})));
    VRTotals::SetCash(s, RegDocsInShift, Count(inShift));
    VRTotals::SetCash(s, RegCalcReportsInShift, Count(calcInShift));
}

// A shift opening renews old keys when the operator's link is up.
void CheckKeysAtShiftOpening(VRStore& s, const QDateTime& now) {
    if (!KeysDue(s, now)) {
        s.Set(Key::kKeysResult, VRState::kKeysNotNeeded);
        s.Set(Key::kKeysStatus, 0);
    } else if (VRFiscal::Online(s)) {
        KeysUpdated(s, now, kKeysPerUpdate);
    } else {
        s.Set(Key::kKeysResult, KeyUpdateResult::NoLink);
        s.Set(Key::kKeysStatus, KeyUpdateStatus::NotDone);
    }
}

void OutDateTime(VRContext& c, P date, P time, const QDateTime& t) {
    c.Out(date, QDateTime(t.date(), QTime(0, 0)));
    c.Out(time, QDateTime(QDate(1899, 12, 30), t.time()));
}

namespace {

// A document's data, parsed from its text. A receipt's takes longer to parse
// than to find, and the same documents are read again and again (the
// registration at every document, a receipt found then rendered), so the
// last few are kept by their whole text: a text never read before is parsed
// anew, whoever wrote it.
const QVariantMap& ParsedProps(const QString& text) {
    struct Known {
        QString text;
        QVariantMap props;
    };
    constexpr size_t kKept = 8;
    thread_local std::array<Known, kKept> known;
    thread_local size_t next = 0;
    for (const Known& k : known)
        if (k.text.size() == text.size() && k.text == text)
            return k.props;
    Known& k = known[next];
    next = (next + 1) % kKept;
    k.text = text;
    k.props = QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
    return k.props;
}

} // namespace

std::vector<DocRow> Docs(VRStore& s, const char* where, const std::vector<QVariant>& args,
                         const char* index) {
    QByteArray sql = "SELECT number, type, time, sign, props, confirmed FROM fn_documents ";
    if (index)
        sql = sql + "INDEXED BY " + index + ' ';
    sql += "WHERE fn = ?1 AND ";
    sql += where;
    sql += " ORDER BY number";
    std::vector<DocRow> out;
    std::vector<QVariant> all{VRFiscal::FnSerial(s)};
    all.insert(all.end(), args.begin(), args.end());
    for (const auto& r : s.Query(sql.constData(), all)) {
        DocRow d;
        d.number = int(r[0].toLongLong());
        d.type = int(r[1].toLongLong());
        d.time = QDateTime::fromSecsSinceEpoch(r[2].toLongLong());
        d.sign = quint32(r[3].toLongLong());
        d.props = ParsedProps(r[4].toString());
        d.confirmed = r[5].toLongLong() != 0;
        out.push_back(std::move(d));
    }
    return out;
}

// A stored document's data as the method's outputs: those the method returns
// (a document keeps more than any one request gives back).
void OutProps(VRContext& c, const QVariantMap& props) {
    for (auto it = props.begin(); it != props.end(); ++it)
        if (const auto* p = Ledgra::PropertyByName(it.key()); p && c.Returns(p->id))
            c.Out(p->id, it.value());
}

std::optional<DocRow> LatestRegistration(VRStore& s) {
    // By type, each in the order of the index by type.
    std::optional<DocRow> latest;
    for (const int type : {FNDocument::Registration, FNDocument::Reregistration}) {
        auto docs = Docs(s, "type = ?2", {type}, "fn_documents_type");
        if (!docs.empty() && (!latest || docs.back().number > latest->number))
            latest = std::move(docs.back());
    }
    return latest;
}

std::vector<DocRow> Registrations(VRStore& s) {
    return Docs(s, "type IN (?2, ?3)", {FNDocument::Registration, FNDocument::Reregistration},
                "fn_documents_type");
}

int LifeState(VRStore& s) {
    return int(s.GetInt(Key::kFnPhase, FNLifePhase::Ready));
}

QString FnSerial(VRStore& s) {
    return s.GetStr(Key::kFnSerial);
}

int CanMakeDocument(VRStore& s, const QDateTime& now, bool needShift) {
    Prepare(s, now);
    if (LifeState(s) != FNLifePhase::Fiscal)
        return int(RC::FnWrongState);
    if (!needShift)
        return 0;
    if (!ShiftOpen(s))
        return int(RC::FnWrongState);
    const QDateTime opened = QDateTime::fromSecsSinceEpoch(s.GetInt(Key::kShiftOpened));
    return opened.secsTo(now) >= 24 * 3600 ? int(RC::FnShiftOver24h) : 0;
}

Document MakeDocument(VRStore& s, const QDateTime& now, int type, const QVariantMap& props) {
    Prepare(s, now);
    const PreparedDocument d = PrepareDocument(s, now, type, props);
    StoreDocument(s, now, d);
    return d;
}

PreparedDocument PrepareDocument(VRStore& s, const QDateTime& now, int type,
                                 const QVariantMap& props) {
    PreparedDocument d;
    d.type = type;
    d.number = int(s.GetInt(Key::kDocumentNumber)) + 1;
    d.content = VRJson::Compact(props);
    d.fiscalSign = FiscalSign(QByteArray::fromHex(s.GetStr(Key::kFnSecret).toLatin1()), type,
                              d.number, now.toSecsSinceEpoch(), d.content);
    return d;
}

void StoreDocument(VRStore& s, const QDateTime& now, const PreparedDocument& d) {
    s.Exec("INSERT INTO fn_documents (fn, number, type, time, sign, props, confirmed) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)",
           {FnSerial(s), d.number, d.type, now.toSecsSinceEpoch(), qint64(d.fiscalSign),
            QString::fromUtf8(d.content)});
    s.Set(Key::kDocumentNumber, d.number);
    SyncCounters(s);
}

quint32 FiscalSign(const QByteArray& secret, int type, int number, qint64 time,
                   const QByteArray& content) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(secret);
    h.addData(QByteArray::number(type) + ':' + QByteArray::number(number) + ':' +
              QByteArray::number(time) + ':');
    h.addData(content);
    const QByteArray r = h.result();
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(r[i]);
    // Ten digits always: 1000000000 .. 4294967295.
    return 1000000000u + v % 3294967296u;
}

void Replace(VRStore& s, const QDateTime& now) {
    Install(s, now);
}

std::optional<int> RawCommand(VRStore& s, const QDateTime& now, const QByteArray& command,
                              QByteArray* answer) {
    const QByteArray keyUpdate = Ledgra::KeyUpdateCommand();
    if (!command.startsWith(keyUpdate))
        return std::nullopt;
    if (!VRProfile::Current(s).capFN)
        return int(RC::NotSupported);
    if (command.mid(keyUpdate.size()) != Ledgra::KeyUpdateAccess())
        return int(RC::BadParameters);
    Prepare(s, now);
    if (!Online(s)) {
        s.Set(Key::kKeysResult, KeyUpdateResult::NoLink);
        s.Set(Key::kKeysStatus, KeyUpdateStatus::NotDone);
        *answer = QByteArray(1, char(KeyUpdateResult::NoLink));
        return 0;
    }
    // Keys still fresh: the service gives none, and that is a success.
    const int count = KeysDue(s, now) ? kKeysPerUpdate : 0;
    KeysUpdated(s, now, count);
    *answer = QByteArray(1, char(count));
    return 0;
}

void SetOnline(VRStore& s, bool online, int confirmDelay) {
    s.Set(Key::kFnOnline, online ? 1 : 0);
    if (online)
        s.Set(Key::kFnConfirmDelay, confirmDelay);
}

bool Online(VRStore& s) {
    return s.GetInt(Key::kFnOnline, 1) != 0;
}

void AddLifeCycleHandlers(VRHandlerTable& t) {
    t[MethodId::FNGetStatus] = FNGetStatus;
    t[MethodId::FNGetSerial] = FNGetSerial;
    t[MethodId::FNGetExpirationTime] = FNGetExpirationTime;
    t[MethodId::FNGetVersion] = FNGetVersion;
    t[MethodId::FNGetImplementation] = FNGetImplementation;
    t[MethodId::FNGetFreeMemoryResource] = FNGetFreeMemoryResource;
    t[MethodId::FNGetOSUSupportStatus] = FNGetOSUSupportStatus;
    t[MethodId::FNGetDocumentSize] = FNGetDocumentSize;
    t[MethodId::FNGetInfoExchangeStatus] = FNGetInfoExchangeStatus;
    t[MethodId::FNGetUnconfirmedDocCount] = FNGetUnconfirmedDocCount;
    t[MethodId::FNResetState] = FNResetState;
    t[MethodId::FNCountersSync] = FNCountersSync;
}

void AddHandlers(VRHandlerTable& t) {
    AddLifeCycleHandlers(t);
    AddRegistrationHandlers(t);
    AddShiftHandlers(t);
    AddRenderHandlers(t);
}

} // namespace VRFiscal
