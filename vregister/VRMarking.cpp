/*
 * Emulates the fiscal storage's marking-code work. Codes are recognised and their crypto-tails
 * checked, an online check service is simulated, and checked codes are accepted or declined and
 * then attached to receipt items. After a close, a sale notification is stored in
 * km_notifications; it is read in blocks and confirmed. Each handler loads the State, which is
 * JSON in the store under a key per storage serial, changes it and saves it back. The expected
 * order is a check (send or check), then accept or decline, then an item operation that takes the
 * first accepted code, then the receipt's close or cancel. The last two run as hooks wrapped
 * around the receipt's own handlers. Service commands set the check service's answer and the
 * storage capacity, and make test codes.
 */
#include "vregister/VRMarking.h"

#include "common/gs1/untGS1.h"
#include "driver/DeviceFacts.h"
#include "driver/FiscalTags.h"
#include "driver/ResultCodes.h"
#include "platform/Crc.h"
#include "vregister/VRFiscal.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRReceipt.h"
#include "vregister/VRState.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cmath>

namespace VRMarking {
namespace {

using P = PropertyId;
namespace Key = VRState::Key;
namespace MT = Ledgra::MarkingType;
namespace MTEx = Ledgra::MarkingTypeEx;
namespace MT2 = Ledgra::MarkingType2;
namespace Local = Ledgra::MarkingLocal;
namespace Server = Ledgra::MarkingServer;
namespace Stage = Ledgra::MarkingCheckStatus;
namespace NS = Ledgra::NotificationState;

// The parser has no Qt and cannot include the device facts: its kinds must
// stay the driver's MarkingType codes.
static_assert(int(GS1::KindEAN8) == MT::EAN8 && int(GS1::KindEAN13) == MT::EAN13 &&
              int(GS1::KindITF14) == MT::ITF14 && int(GS1::KindFur) == MT::Fur &&
              int(GS1::KindDataMatrix) == MT::DataMatrix);

// The longest code the storage takes.
constexpr int kMaxCodeLength = 255;
// Bytes of a notification one FNReadNotificationBlock gives.
constexpr int kBlockSize = 128;
// The notification storage's size unless the service command sets another.
constexpr int kDefaultCapacity = 65536;
// MCCommandFlags: which commands of the marking work the storage takes now.
enum CommandFlag : int { FlagCheck = 0x01, FlagAcceptDecline = 0x02, FlagItemWithCode = 0x04 };
// Tags of the notification's records and of the service's answer.
enum Tag : int {
    // Numbers of the fiscal tags written as TLV records in a notification, and of the service's
    // answer requisites.
    TagFnSerial = 1041,
    TagDocumentNumber = 1040,
    TagDateTime = 1012,
    TagSettlementSign = 1054,
    TagItem = 1059,
    TagQuantity = 1023,
    TagPrice = 1079,
    TagCode = 2000,
    TagProcessingCode = 2105,
    TagStatusAnswer = 2109,
    TagMeasure = 2108,
    TagItemStatus = 2110,
};
// Answers of the service: the request's processing code (tag 2105) and the
// planned status's verdict (tag 2109).
enum : int { RequestOk = 0, CodeNotFound = 2 };
enum : int { StatusCorrect = 1, StatusIncorrect = 2 };

// Maps a word of the km-service command, as stored under kMarkingService, to the answer the
// simulated service gives.
struct ServiceMode {
    const char* word;
    ServiceAnswer answer;
};
constexpr ServiceMode kServiceModes[] = {
    {"ok", ServiceAnswer::Ok},
    {"not-checked", ServiceAnswer::NotChecked},
    {"not-found", ServiceAnswer::NotFound},
    {"sold", ServiceAnswer::SoldAlready},
    {"timeout", ServiceAnswer::Timeout},
    {"reason", ServiceAnswer::Reason},
};

// The marking work of the storage in use, kept as JSON under its serial: the
// code under check, the accepted results waiting for an item, the codes of
// the open receipt's items and the notification being read.
struct Check {
    // Raw code bytes. In JSON they are kept as hex so that any byte, the GS separator included,
    // survives in a string.
    QByteArray code;
    int kind2 = MT2::Unidentified;
    int local = 0;
    int localError = Local::NotSubject;
    int server = Server::NotSent;
    int status = 0;
    int itemStatus = 0;
    // The field names here must match FromJson. A missing field reads back as 0.
    QJsonObject ToJson() const {
        return {{"code", QString::fromLatin1(code.toHex())},
                {"kind2", kind2},
                {"local", local},
                {"localError", localError},
                {"server", server},
                {"status", status},
                {"itemStatus", itemStatus}};
    }
    // Reading back a missing or non-object value gives a Check with every field 0 and an empty
    // code.
    static Check FromJson(const QJsonObject& o) {
        Check c;
        c.code = QByteArray::fromHex(o["code"].toString().toLatin1());
        c.kind2 = o["kind2"].toInt();
        c.local = o["local"].toInt();
        c.localError = o["localError"].toInt();
        c.server = o["server"].toInt();
        c.status = o["status"].toInt();
        c.itemStatus = o["itemStatus"].toInt();
        return c;
    }
};

struct SoldCode {
    QByteArray code;
    int itemStatus = 0, measure = 0;
    // Quantity in thousandths of a unit and price in kopecks, as written into the notification's
    // records.
    qint64 quantityMilli = 0, priceKopecks = 0;
    QJsonObject ToJson() const {
        return {{"code", QString::fromLatin1(code.toHex())},
                {"itemStatus", itemStatus},
                {"measure", measure},
                {"quantity", quantityMilli},
                {"price", priceKopecks}};
    }
    static SoldCode FromJson(const QJsonObject& o) {
        return {QByteArray::fromHex(o["code"].toString().toLatin1()), o["itemStatus"].toInt(),
                o["measure"].toInt(), qint64(o["quantity"].toDouble()),
                qint64(o["price"].toDouble())};
    }
};

// The marking state of one storage. current is the code awaiting accept or decline, saved holds
// accepted codes waiting for an item, and receipt holds codes already on items of the open
// receipt. The read fields track the block reading of a notification.
struct State {
    int stage = Stage::Idle;
    std::optional<Check> current;
    std::vector<Check> saved;
    std::vector<SoldCode> receipt;
    int receiptKind = 0;
    int readNumber = 0; // the notification being read (0: none)
    int readOffset = 0;
    int messageState = NS::NoExchange;
};

// One key per storage serial, so a storage with another serial starts with an empty state.
QString StateKey(VRStore& s) {
    return QString(Key::kMarking) + VRFiscal::FnSerial(s);
}

template <typename T, typename F> QJsonArray ToArray(const std::vector<T>& items, F f) {
    QJsonArray a;
    for (const T& i : items)
        a.append(f(i));
    return a;
}

// Missing or unparsable text gives an empty object, and with it the default State. current is
// restored only when it was saved.
State Load(VRStore& s) {
    State st;
    const QJsonObject o = QJsonDocument::fromJson(s.GetStr(StateKey(s)).toUtf8()).object();
    if (o.isEmpty())
        return st;
    st.stage = o["stage"].toInt(Stage::Idle);
    if (o.contains("current"))
        st.current = Check::FromJson(o["current"].toObject());
    for (const auto& v : o["saved"].toArray())
        st.saved.push_back(Check::FromJson(v.toObject()));
    for (const auto& v : o["receipt"].toArray())
        st.receipt.push_back(SoldCode::FromJson(v.toObject()));
    st.receiptKind = o["receiptKind"].toInt();
    st.readNumber = o["readNumber"].toInt();
    st.readOffset = o["readOffset"].toInt();
    st.messageState = o["messageState"].toInt();
    return st;
}

// current is written only when present, so Load can tell "no code under check" by the key's
// absence.
void Save(VRStore& s, const State& st) {
    QJsonObject o{{"stage", st.stage},
                  {"saved", ToArray(st.saved, [](const Check& c) { return c.ToJson(); })},
                  {"receipt", ToArray(st.receipt, [](const SoldCode& c) { return c.ToJson(); })},
                  {"receiptKind", st.receiptKind},
                  {"readNumber", st.readNumber},
                  {"readOffset", st.readOffset},
                  {"messageState", st.messageState}};
    if (st.current)
        o["current"] = st.current->ToJson();
    s.Set(StateKey(s), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// The stored mode is a word, optionally followed by a number. "reason 32" gives Reason with
// *reason 32. An unknown or empty word gives Ok.
ServiceAnswer CurrentService(VRStore& s, int* reason) {
    const QStringList w = s.GetStr(Key::kMarkingService).split(QLatin1Char(' '));
    *reason = w.size() > 1 ? w[1].toInt() : 0;
    for (const ServiceMode& m : kServiceModes)
        if (w[0] == QLatin1String(m.word))
            return m.answer;
    return ServiceAnswer::Ok;
}

// A capacity set by km-capacity, otherwise 65536 bytes.
qint64 Capacity(VRStore& s) {
    return s.GetInt(Key::kMarkingCapacity, kDefaultCapacity);
}

// Bytes of the notifications not yet confirmed.
qint64 Used(VRStore& s) {
    // The sum of the byte lengths of this storage's unconfirmed notifications. Confirming a
    // notification frees its bytes.
    return s
        .Scalar("SELECT COALESCE(SUM(LENGTH(data)), 0) FROM km_notifications "
                "WHERE fn = ?1 AND confirmed = 0",
                {VRFiscal::FnSerial(s)})
        ->toLongLong();
}

// Rounds down and is capped at 100. With capacity 65536 and 40000 bytes used: 4000000 / 65536 =
// 61. A capacity of 0 reads as 100.
int FillPercent(VRStore& s) {
    const qint64 cap = Capacity(s);
    return cap > 0 ? int(qMin<qint64>(100, Used(s) * 100 / cap)) : 100;
}

// With capacity 0 the storage is always full, since Used is never negative.
bool Full(VRStore& s) {
    return Used(s) >= Capacity(s);
}

// MCStorageSize: less than 50%, 50 to 80%, 80 to 90%, more than 90%.
int FillClass(int percent) {
    // 49 gives 0, 50 gives 1, 80 and 90 give 2, and 91 gives 3.
    return percent < 50 ? 0 : percent < 80 ? 1 : percent <= 90 ? 2 : 3;
}

// The code a method sends: BarcodeHex when given, else BarCode (a byte a
// character). nullopt for bad hex digits, an empty or an overlong code.
std::optional<QByteArray> CodeOf(VRContext& c) {
    QByteArray code;
    // Spaces are dropped, so "01 0A" gives the bytes 01 0A. A field holding only spaces counts as
    // empty and falls through to BarCode.
    const QString hex = c.InStr(P::BarcodeHex).remove(QLatin1Char(' '));
    if (!hex.isEmpty()) {
        for (QChar ch : hex)
            if (!isxdigit(ch.unicode()) || ch.unicode() > 0x7F)
                return std::nullopt;
        // An odd count of hex digits is refused rather than left to fromHex.
        if (hex.size() % 2)
            return std::nullopt;
        code = QByteArray::fromHex(hex.toLatin1());
    } else {
        // Each character up to U+00FF becomes one byte through Latin-1. Anything beyond that is
        // refused.
        const QString text = c.InStr(P::BarCode);
        for (QChar ch : text)
            if (ch.unicode() > 0xFF)
                return std::nullopt;
        code = text.toLatin1();
    }
    // The length limit applies to the bytes, after hex decoding.
    if (code.isEmpty() || code.size() > kMaxCodeLength)
        return std::nullopt;
    return code;
}

// The data of a variable element whose AI stands at `pos` (up to GS or end).
QByteArrayView ElementData(const QByteArray& code, int pos) {
    // pos points at the AI's two digits, so the data starts two bytes later. For "91" + "ABCD" +
    // GS the result is "ABCD". It is empty when pos + 2 lies past the end.
    const int start = pos + 2;
    if (start > code.size())
        return {};
    int end = code.indexOf(GS1::kGS, start);
    if (end < 0)
        end = code.size();
    return QByteArrayView(code).sliced(start, end - start);
}

// The outcome of recognition: the driver's marking type, its extended type, and the Check to store
// with its local-check fields filled.
struct Recognised {
    int kind = MT::Unknown;
    int kindEx = MTEx::NoMarking;
    Check check;
};

// Recognises the code by the parser's rules and checks its crypto-tail with
// the storage's key where the storage checks that kind.
Recognised Recognise(const QByteArray& code, bool osu) {
    Recognised r;
    r.check.code = code;
    TMarkingDesc d;
    const int result =
        parse_gs1(reinterpret_cast<const unsigned char*>(code.constData()), code.size(), d);
    // Every failure reports an unidentified code with the given local error. The kinds stay at
    // Unknown and NoMarking unless set before the call.
    auto fail = [&](int error) {
        r.check.kind2 = MT2::Unidentified;
        r.check.localError = error;
        return r;
    };
    if (result != GS1::Ok)
        return fail(Local::NoTags);
    r.kind = d.kind;
    // Linear barcodes are not subject to the tail check. With the OSU flag, EAN-8, EAN-13 and
    // ITF-14 take their OSU kinds; other kinds are kept as parsed.
    if (d.kind != GS1::KindDataMatrix) {
        if (osu && d.kind == GS1::KindEAN8)
            r.kind = MT::OSUEAN8;
        else if (osu && d.kind == GS1::KindEAN13)
            r.kind = MT::OSUEAN13;
        else if (osu && d.kind == GS1::KindITF14)
            r.kind = MT::OSUITF14;
        r.check.kind2 = MT2::NotChecked;
        r.check.localError = Local::NotSubject;
        return r;
    }
    // A short code carries no tail to check, so it is reported as a short tobacco code.
    if (d.isShortCode) {
        r.kindEx = MTEx::Tobacco;
        r.check.kind2 = MT2::Short;
        r.check.localError = Local::NotSubject;
        return r;
    }
    // With AI 93 only the 4-character form applies. The extended type is tobacco when AI 8005 is
    // present, otherwise symmetric.
    if (d.hasAI93) {
        r.kindEx = d.lenAI8005 ? MTEx::Tobacco : MTEx::Symmetric;
        r.check.kind2 = MT2::Tail4;
        r.check.localError = Local::NotSubject;
        return r;
    }
    // Without AI 91 the key id stays empty, so the size test below fails with NoTags.
    const QByteArrayView keyId = d.hasAI91 ? ElementData(code, d.posAI91_93) : QByteArrayView();
    const QByteArrayView tail = d.posAI92 ? ElementData(code, d.posAI92) : QByteArrayView();
    // A full code needs AI 01 and AI 21, a 4-byte key id, and a tail of 44 or 88 bytes. Any other
    // combination is NoTags.
    if (!d.hasAI01 || !d.hasAI21 || keyId.size() != 4 || (tail.size() != 44 && tail.size() != 88))
        return fail(Local::NoTags);
    r.kindEx = tail.size() == 88 ? MTEx::KM88 : MTEx::KM44;
    r.check.kind2 = tail.size() == 88 ? MT2::Tail88 : MT2::Tail44;
    // The code's part before AI 91, without the separator in front of it.
    QByteArrayView part = QByteArrayView(code).first(d.posAI91_93);
    if (part.endsWith(GS1::kGS))
        part.chop(1);
    const bool good = CryptoTail(part, keyId, int(tail.size())) == tail;
    // Checked is set whether or not the tail matches. Positive is added only on a match.
    r.check.local = Local::Checked | (good ? Local::Positive : 0);
    r.check.localError = Local::Ok;
    return r;
}

// The service's answer to an online check: the answer code, the status bits
// and the requisites of its answer (tags 2105, 2109) as hex TLV.
void AskService(VRStore& s, Check& check, QString* requisites) {
    int reason = 0;
    const ServiceAnswer a = CurrentService(s, &reason);
    // The service checks the tail itself where the storage cannot.
    const bool tailChecked = check.local & Local::Checked;
    // A locally checked code uses its local verdict. Otherwise the tail counts as good only where
    // the code was not subject to the local check, for example linear barcodes or short codes. A
    // NoTags failure counts as bad.
    const bool tailGood =
        tailChecked ? (check.local & Local::Positive) != 0 : check.localError == Local::NotSubject;
    const int verified = Server::Checked | (tailGood ? Server::Positive : 0);
    // One TLV record: a 2-byte little-endian tag, a 2-byte length of 1, and the value byte. Tag
    // 2105 with value 0 gives 39 08 01 00 00.
    auto tlv = [](int tag, int value) {
        QByteArray b(5, '\0');
        qToLittleEndian<quint16>(quint16(tag), b.data());
        qToLittleEndian<quint16>(1, b.data() + 2);
        b[4] = char(value);
        return b;
    };
    QByteArray answer;
    // Reset for every answer that arrives. Only the Timeout and Reason modes replace it.
    check.server = Server::NoError;
    switch (a) {
    case ServiceAnswer::Ok:
        check.status = verified | Server::StatusChecked | (tailGood ? Server::StatusCorrect : 0);
        answer = tlv(TagProcessingCode, RequestOk) +
                 tlv(TagStatusAnswer, tailGood ? StatusCorrect : StatusIncorrect);
        break;
    case ServiceAnswer::NotChecked:
        check.status = 0;
        answer = tlv(TagProcessingCode, RequestOk);
        break;
    case ServiceAnswer::NotFound:
        check.status = verified | Server::StatusChecked;
        answer = tlv(TagProcessingCode, CodeNotFound);
        break;
    case ServiceAnswer::SoldAlready:
        check.status = verified | Server::StatusChecked;
        answer = tlv(TagProcessingCode, RequestOk) + tlv(TagStatusAnswer, StatusIncorrect);
        break;
    // No answer arrives, so the requisites stay empty and the status falls back to the local
    // result bits.
    case ServiceAnswer::Timeout:
        check.server = Server::NoAnswer;
        check.status = check.local;
        break;
    // The status carries the configured reason number, 0 to 255 as km-service allows.
    case ServiceAnswer::Reason:
        check.server = Server::Reason;
        check.status = reason;
        break;
    }
    *requisites = QString::fromLatin1(answer.toHex().toUpper());
}

void OutCheck(VRContext& c, const Recognised& r) {
    c.Out(P::MarkingType, r.kind);
    c.Out(P::MarkingTypeEx, r.kindEx);
    c.Out(P::CheckItemLocalResult, r.check.local);
    c.Out(P::CheckItemLocalError, r.check.localError);
    c.Out(P::MarkingType2, r.check.kind2);
    c.Out(P::KMServerErrorCode, r.check.server);
}

// What every command of the marking work needs: a storage in fiscal mode.
int Ready(VRContext& c) {
    // A non-zero result code when the storage cannot make a document. Every handler below returns
    // it unchanged.
    return VRFiscal::CanMakeDocument(c.Store, c.Now(), false);
}

// A check starts: refused while the notification storage is full.
int Begin(VRContext& c, bool osu, Recognised* r) {
    // The checks run in this order, so a full notification area blocks even a malformed code.
    // Recognition itself never fails here: a bad code still returns 0 with an unidentified result.
    if (const int rc = Ready(c))
        return rc;
    if (Full(c.Store))
        return int(RC::MarkingBlocked);
    const auto code = CodeOf(c);
    if (!code)
        return int(RC::BadParameters);
    *r = Recognise(*code, osu);
    return 0;
}

// Stores the code for accept or decline without asking the service. Any earlier code under check
// is replaced.
int SendItemBarcode(VRContext& c) {
    Recognised r;
    if (const int rc = Begin(c, c.InBool(P::MCOSUSign), &r))
        return rc;
    State st = Load(c.Store);
    st.current = r.check;
    st.stage = Stage::CodeSent;
    Save(c.Store, st);
    OutCheck(c, r);
    return 0;
}

int CheckItemBarcode(VRContext& c) {
    // The item status range is checked before anything else, so a bad status is refused even when
    // the storage is not ready.
    const int itemStatus = c.InInt(P::ItemStatus);
    if (itemStatus < Ledgra::ItemStatus::PieceSold || itemStatus > Ledgra::ItemStatus::MeasuredSold)
        return int(RC::BadParameters);
    Recognised r;
    if (const int rc = Begin(c, c.InBool(P::MCCheckWithOSU), &r))
        return rc;
    r.check.itemStatus = itemStatus;
    QString requisites;
    AskService(c.Store, r.check, &requisites);
    State st = Load(c.Store);
    st.current = r.check;
    // A timed-out request stays at "request formed". Every other answer counts as received,
    // including the Reason mode.
    st.stage = r.check.server == Server::NoAnswer ? Stage::RequestFormed : Stage::AnswerReceived;
    Save(c.Store, st);
    OutCheck(c, r);
    c.Out(P::KMServerCheckingStatus, r.check.status);
    c.Out(P::TLVDataHex, requisites);
    return 0;
}

// Accept or decline: the code under check is kept for the next item, or
// dropped.
int Decide(VRContext& c, bool accept) {
    if (const int rc = Ready(c))
        return rc;
    State st = Load(c.Store);
    // Accept and decline both need a code under check first.
    if (!st.current)
        return int(RC::MarkingSequence);
    // The limit counts accepted codes still waiting plus those already on items of this receipt. A
    // decline is never refused here.
    if (accept && int(st.saved.size() + st.receipt.size()) >= Ledgra::kMarkingCodesPerReceipt)
        return int(RC::MarkingTableFull);
    // Copied before reset because it is reported after the state changes.
    const Check check = *st.current;
    st.current.reset();
    st.stage = Stage::Idle;
    if (accept)
        st.saved.push_back(check);
    Save(c.Store, st);
    c.Out(P::KMServerCheckingStatus, check.status);
    return 0;
}

// Drops the code under check and the accepted ones. Codes already on the receipt's items stay for
// its notification.
int ClearBuffer(VRContext& c) {
    if (const int rc = Ready(c))
        return rc;
    State st = Load(c.Store);
    st.current.reset();
    st.saved.clear();
    st.stage = Stage::Idle;
    Save(c.Store, st);
    return 0;
}

int Unconfirmed(VRStore& s) {
    return int(s.Scalar("SELECT COUNT(*) FROM km_notifications WHERE fn = ?1 AND confirmed = 0",
                        {VRFiscal::FnSerial(s)})
                   ->toLongLong());
}

int WorkStatus(VRContext& c) {
    if (const int rc = Ready(c))
        return rc;
    const State st = Load(c.Store);
    const bool blocked = Full(c.Store);
    // Checking is offered only while the notification area has room. Accept and decline need a
    // current code; an item with a code needs a saved one.
    int flags = blocked ? 0 : FlagCheck;
    if (st.current)
        flags |= FlagAcceptDecline;
    if (!st.saved.empty())
        flags |= FlagItemWithCode;
    // Fullness overrides the stored stage in the report.
    c.Out(P::MCCheckStatus, blocked ? int(Stage::Blocked) : st.stage);
    c.Out(P::MCNotificationStatus, st.receipt.empty() ? NS::NotForming : NS::Forming);
    c.Out(P::MCCommandFlags, flags);
    c.Out(P::MCCheckResultSavedCount, int(st.saved.size()));
    c.Out(P::MCRealizationCount, int(st.receipt.size()));
    c.Out(P::MCStorageSize, FillClass(FillPercent(c.Store)));
    c.Out(P::MessageCount, Unconfirmed(c.Store));
    return 0;
}

// One row of km_notifications: its number, the time in seconds since the epoch, and the
// notification bytes.
struct Notification {
    int number = 0;
    qint64 time = 0;
    QByteArray data;
};

// The first unconfirmed notification numbered at least `from`.
std::optional<Notification> NextNotification(VRStore& s, int from) {
    // from is inclusive. Confirmed rows are skipped, so a confirmed number yields the next
    // unconfirmed one.
    const auto rows = s.Query("SELECT number, time, data FROM km_notifications "
                              "WHERE fn = ?1 AND confirmed = 0 AND number >= ?2 "
                              "ORDER BY number LIMIT 1",
                              {VRFiscal::FnSerial(s), from});
    if (rows.empty())
        return std::nullopt;
    return Notification{rows[0][0].toInt(), rows[0][1].toLongLong(), rows[0][2].toByteArray()};
}

int ExchangeStatus(VRContext& c) {
    if (const int rc = Ready(c))
        return rc;
    const State st = Load(c.Store);
    const auto first = NextNotification(c.Store, 0);
    c.Out(P::MessageState, st.messageState);
    c.Out(P::MessageCount, Unconfirmed(c.Store));
    c.Out(P::MessageNumber, first ? first->number : 0);
    // No unconfirmed notification: date and time zero.
    const QDateTime t = first ? QDateTime::fromSecsSinceEpoch(first->time) : QDateTime();
    c.Out(P::Date, first ? QDateTime(t.date(), QTime(0, 0)) : QDateTime());
    c.Out(P::Time, first ? QDateTime(QDate(1899, 12, 30), t.time()) : QDateTime());
    // Reports the fill percentage from FillPercent, not a free amount.
    c.Out(P::FreeMemorySize, FillPercent(c.Store));
    return 0;
}

int BeginRead(VRContext& c) {
    if (const int rc = Ready(c))
        return rc;
    State st = Load(c.Store);
    // Reading always restarts at the lowest unconfirmed notification, at offset 0. With none, the
    // number is 0 and ReadBlock then refuses.
    const auto first = NextNotification(c.Store, 0);
    c.Out(P::NotificationCount, Unconfirmed(c.Store));
    c.Out(P::NotificationNumber, first ? first->number : 0);
    c.Out(P::NotificationSize, first ? int(first->data.size()) : 0);
    st.readNumber = first ? first->number : 0;
    st.readOffset = 0;
    st.messageState = first ? NS::Reading : NS::NoExchange;
    Save(c.Store, st);
    return 0;
}

// The next block of the notification being read; past its end the reading
// goes on with the next one, and past the last answers "no data".
int ReadBlock(VRContext& c) {
    if (const int rc = Ready(c))
        return rc;
    State st = Load(c.Store);
    if (st.readNumber == 0)
        return int(RC::MarkingSequence);
    // NextNotification is inclusive, so this finds the notification being read, or the next one if
    // it was confirmed meanwhile.
    auto n = NextNotification(c.Store, st.readNumber);
    // Once the current notification is fully read, the next call moves on to the following number
    // at offset 0. With 300 bytes, the offsets run 0, 128, 256, then 300, and the next call
    // switches.
    if (n && n->number == st.readNumber && st.readOffset >= n->data.size()) {
        n = NextNotification(c.Store, st.readNumber + 1);
        st.readOffset = 0;
    } else if (n && n->number != st.readNumber) {
        st.readOffset = 0; // the one being read was confirmed meanwhile
    }
    // Past the last notification readNumber is kept, so a later call after new notifications
    // arrive can continue from the same number.
    if (!n) {
        st.messageState = NS::AwaitingReceipt;
        Save(c.Store, st);
        return int(RC::FnNoData);
    }
    // The last block may be shorter. For 300 bytes at offset 256 it is 44 bytes.
    const QByteArray block = n->data.mid(st.readOffset, kBlockSize);
    c.Out(P::NotificationNumber, n->number);
    c.Out(P::DataOffset, st.readOffset);
    c.Out(P::NotificationSize, int(n->data.size()));
    // Latin-1, so each byte of the block travels as one character.
    c.Out(P::DataBlock, QString::fromLatin1(block));
    st.readNumber = n->number;
    st.readOffset += int(block.size());
    // Awaiting receipt once the last byte has been given, still reading before that.
    st.messageState = st.readOffset >= n->data.size() ? NS::AwaitingReceipt : NS::Reading;
    Save(c.Store, st);
    return 0;
}

int ConfirmRead(VRContext& c) {
    if (const int rc = Ready(c))
        return rc;
    const int number = c.InInt(P::NotificationNumber);
    // Only an unconfirmed notification with exactly this number can be confirmed. A repeat
    // confirmation gets FnNoData.
    const auto n = NextNotification(c.Store, number);
    if (!n || n->number != number)
        return int(RC::FnNoData);
    // The checksum given must equal the one computed over the stored bytes, not merely the value
    // stored in its header.
    if (NotificationChecksum(n->data) != c.InInt(P::CheckSum))
        return int(RC::FnBadParameters);
    c.Store.Exec("UPDATE km_notifications SET confirmed = 1 WHERE fn = ?1 AND number = ?2",
                 {VRFiscal::FnSerial(c.Store), number});
    State st = Load(c.Store);
    // Reading ends only when the confirmed notification is the one being read. The state is saved
    // in either case.
    if (st.readNumber == number) {
        st.readNumber = 0;
        st.readOffset = 0;
        st.messageState = NS::NoExchange;
    }
    Save(c.Store, st);
    return 0;
}

// The ФФД 1.05 product code of the next item: its form by its type.
int SendItemCodeData(VRContext& c) {
    if (const int rc = Ready(c))
        return rc;
    const int type = c.InInt(P::MarkingType);
    // isDigit alone accepts digits of other scripts, so anything above 0x7F is refused as well.
    auto digits = [](const QString& s, int n) {
        if (s.size() != n)
            return false;
        for (QChar ch : s)
            if (!ch.isDigit() || ch.unicode() > 0x7F)
                return false;
        return true;
    };
    QString code = c.InStr(P::BarCode);
    // A hex code takes priority and must pass CodeOf's checks. Its bytes are then judged as
    // Latin-1 characters.
    if (!c.InStr(P::BarcodeHex).isEmpty()) {
        const auto bytes = CodeOf(c);
        if (!bytes)
            return int(RC::BadParameters);
        code = QString::fromLatin1(*bytes);
    }
    bool ok = false;
    switch (type) {
    case MT::Unknown:
        ok = !code.isEmpty() && code.size() <= 30;
        break;
    case MT::EAN8:
        ok = digits(code, 8);
        break;
    case MT::EAN13:
        ok = digits(code, 13);
        break;
    case MT::ITF14:
        ok = digits(code, 14);
        break;
    case MT::DataMatrix:
        // DataMatrix is judged by the GTIN and serial number inputs, not by the code text: 14
        // digits and a serial of 1 to 255 characters.
        ok = digits(c.InStr(P::GTIN), 14) && !c.InStr(P::SerialNumber).isEmpty() &&
             c.InStr(P::SerialNumber).size() <= kMaxCodeLength;
        break;
    case MT::Fur:
        // 20 characters with a dash at index 2 and at index 9; the rest are not checked.
        ok = code.size() == 20 && code[2] == QLatin1Char('-') && code[9] == QLatin1Char('-');
        break;
    case MT::EGAIS20:
        ok = code.size() == 23;
        break;
    case MT::EGAIS30:
        ok = code.size() == 14;
        break;
    default:
        break;
    }
    return ok ? 0 : int(RC::BadParameters);
}

// Appends one TLV record: a 2-byte little-endian tag, a 2-byte little-endian length, then the
// value.
void Record(QByteArray& out, int tag, QByteArrayView value) {
    char head[4];
    qToLittleEndian<quint16>(quint16(tag), head);
    qToLittleEndian<quint16>(quint16(value.size()), head + 2);
    out.append(head, 4);
    out.append(value.data(), value.size());
}

// The low `bytes` bytes of v, little-endian: Number(0x0102, 4) gives 02 01 00 00.
QByteArray Number(quint64 v, int bytes) {
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The sale notification of a closed receipt: length and checksum, then the
// storage, the document and each sold code as records.
QByteArray BuildNotification(VRStore& s, const QDateTime& now, int document, int settlement,
                             const std::vector<SoldCode>& codes) {
    QByteArray body;
    Record(body, TagFnSerial, VRFiscal::FnSerial(s).toLatin1());
    Record(body, TagDocumentNumber, Number(quint32(document), 4));
    Record(body, TagDateTime, Number(quint32(now.toSecsSinceEpoch()), 4));
    Record(body, TagSettlementSign, Number(quint64(settlement), 1));
    for (const SoldCode& sc : codes) {
        QByteArray item;
        Record(item, TagCode, sc.code);
        Record(item, TagItemStatus, Number(quint64(sc.itemStatus), 1));
        Record(item, TagMeasure, Number(quint64(sc.measure), 1));
        // FVLN: the position of the decimal point, then the digits' value.
        Record(item, TagQuantity, QByteArray(1, char(3)) + Number(quint64(sc.quantityMilli), 5));
        Record(item, TagPrice, Number(quint64(sc.priceKopecks), 5));
        Record(body, TagItem, item);
    }
    // The header is a 2-byte total length (the body plus 4 header bytes) and 2 bytes for the
    // checksum. The checksum bytes are zero while it is computed, and NotificationChecksum skips
    // them anyway.
    QByteArray data = Number(quint64(body.size() + 4), 2) + QByteArray(2, '\0') + body;
    qToLittleEndian<quint16>(NotificationChecksum(data), data.data() + 2);
    return data;
}

// An item operation takes the first accepted code.
int AfterItem(VRContext& c) {
    // Runs only after a successful item operation. With no accepted code, or no open receipt with
    // items, nothing changes and the code stays saved.
    State st = Load(c.Store);
    if (st.saved.empty())
        return 0;
    VRReceipt::Receipt r = VRReceipt::Load(c.Store);
    if (!r.open || r.entries.empty())
        return 0;
    // The item just added is taken to be the last entry, and it gets the oldest accepted code.
    VRReceipt::Entry& e = r.entries.back();
    const Check check = st.saved.front();
    // The item carries its code into the receipt's document.
    VRReceipt::Tag code;
    code.number = Ledgra::FiscalTag::MarkingCode;
    code.type = Ledgra::TagType::String;
    code.value = QString::fromLatin1(check.code);
    e.tags.push_back(code);
    VRReceipt::Save(c.Store, r);
    st.saved.erase(st.saved.begin());
    // The quantity is rounded to thousandths (0.25 gives 250) and the price is converted from raw
    // units to kopecks. The receipt's kind decides the settlement sign in the notification.
    st.receipt.push_back({check.code, check.itemStatus, e.measureUnit,
                          qint64(std::llround(e.quantity * 1000)),
                          e.price.raw / VRReceipt::kRawPerKopeck});
    st.receiptKind = r.kind;
    Save(c.Store, st);
    return 0;
}

// After a receipt's close or cancel: a closed receipt with marked items
// leaves its notification; a cancelled one drops its codes.
void AfterReceiptEnd(VRContext& c, int rc, bool closes) {
    State st = Load(c.Store);
    // A close that failed leaves the receipt open, and its codes are kept for a later close or
    // cancel.
    if (st.receipt.empty() || VRReceipt::Load(c.Store).open)
        return;
    // A successful close writes the notification. A cancel, or a failed close that still left no
    // open receipt, drops the codes without one.
    if (rc == 0 && closes) {
        const QDateTime now = c.Now();
        const int document = int(c.Store.GetInt(Key::kDocumentNumber));
        // The next number counts confirmed rows too, so a number is not given twice for one
        // storage while its rows remain.
        const int number =
            int(c.Store
                    .Scalar("SELECT COALESCE(MAX(number), 0) FROM km_notifications WHERE fn = ?1",
                            {VRFiscal::FnSerial(c.Store)})
                    ->toLongLong()) +
            1;
        c.Store.Exec("INSERT INTO km_notifications (fn, number, time, data) "
                     "VALUES (?1, ?2, ?3, ?4)",
                     {VRFiscal::FnSerial(c.Store), number, now.toSecsSinceEpoch(),
                      BuildNotification(c.Store, now, document,
                                        VRReceipt::SettlementSign(st.receiptKind), st.receipt)});
    }
    st.receipt.clear();
    Save(c.Store, st);
}

// Runs `after` behind the handler already in the table for `m`.
void Wrap(VRHandlerTable& t, MethodId m, std::function<void(VRContext&, int)> after) {
    // A hook is installed only over a handler already in the table. AddHandlers must therefore run
    // after the module that adds the receipt's handlers, or the hooks are silently missing.
    const auto it = t.find(m);
    if (it == t.end())
        return;
    VRHandler inner = it->second;
    // The inner handler's result is returned unchanged. The hook sees it but cannot alter it.
    it->second = [inner, after](VRContext& c) {
        const int rc = inner(c);
        after(c, rc);
        return rc;
    };
}

} // namespace

QByteArray CryptoTail(QByteArrayView codePart, QByteArrayView keyId, int length) {
    // SHA-256 gives 32 bytes, which base64 turns into exactly 44 characters. SHA-512 gives 64
    // bytes and 88 characters, so left() keeps the whole digest for both lengths.
    const auto algorithm = length == 88 ? QCryptographicHash::Sha512 : QCryptographicHash::Sha256;
    QCryptographicHash h(algorithm);
    h.addData(QByteArrayView("vexa-marking-key:"));
    h.addData(keyId);
    h.addData(QByteArrayView(":"));
    h.addData(codePart);
    return h.result().toBase64().left(length);
}

QByteArray MakeCode(const QByteArray& gtin, const QByteArray& serial, int tailLength) {
    // The tail is computed over the part before the GS and AI 91, as Recognise computes it, so the
    // code it makes passes the local check.
    const QByteArray part = "01" + gtin + "21" + serial;
    const QByteArray key = "EE06";
    return part + GS1::kGS + "91" + key + GS1::kGS + "92" + CryptoTail(part, key, tailLength);
}

quint16 NotificationChecksum(QByteArrayView data) {
    if (data.size() < 4)
        return 0;
    // The CRC runs over the length bytes and then the body, skipping bytes 2 and 3 where the
    // checksum itself is stored. Data shorter than 4 bytes gives 0.
    quint16 crc = CRCCITT16(data.first(2));
    return CRCCITT16(data.sliced(4), crc);
}

std::optional<ServiceResult> Service(VRStore& s, const QStringList& w) {
    const QString verb = w.value(0);
    if (verb == QLatin1String("km-service")) {
        const QString mode = w.value(1);
        for (const ServiceMode& m : kServiceModes) {
            if (mode != QLatin1String(m.word))
                continue;
            bool ok = true;
            const int reason = w.value(2).toInt(&ok);
            // A number is needed only for the reason mode, and it must fit one byte. For other
            // modes a bad or missing number is ignored.
            if (m.answer == ServiceAnswer::Reason && (!ok || reason < 0 || reason > 255))
                return ServiceResult{false, QStringLiteral("km-service reason N")};
            // The stored text is what CurrentService splits: the word alone, or "reason N".
            s.Set(Key::kMarkingService, m.answer == ServiceAnswer::Reason
                                            ? QStringLiteral("reason %1").arg(reason)
                                            : mode);
            return ServiceResult{
                true, QStringLiteral("сервис маркировки: %1").arg(s.GetStr(Key::kMarkingService))};
        }
        return ServiceResult{false, QStringLiteral("km-service ok|not-checked|not-found|sold|"
                                                   "timeout|reason N")};
    }
    if (verb == QLatin1String("km-capacity")) {
        bool ok = false;
        const qint64 bytes = w.value(1).toLongLong(&ok);
        if (!ok || bytes < 0)
            return ServiceResult{false, QStringLiteral("km-capacity BYTES")};
        s.Set(Key::kMarkingCapacity, bytes);
        return ServiceResult{true, QStringLiteral("хранилище уведомлений: %1 байт").arg(bytes)};
    }
    if (verb == QLatin1String("km-code")) {
        const QByteArray gtin = w.value(1).toLatin1();
        const QByteArray serial = w.value(2).toLatin1();
        // The tail defaults to 44 when no fourth word is given. A word that does not parse gives 0
        // and is refused below.
        const int tail = w.size() > 3 ? w[3].toInt() : 44;
        bool digits = gtin.size() == 14;
        for (char ch : gtin)
            digits = digits && ch >= '0' && ch <= '9';
        // The serial must not contain GS, since a GS would end AI 21 early when the code is
        // parsed.
        if (!digits || serial.isEmpty() || serial.size() > 20 || serial.contains(GS1::kGS) ||
            (tail != 44 && tail != 88))
            return ServiceResult{false, QStringLiteral("km-code GTIN SERIAL [44|88]")};
        // The GS separators are shown as "<0x1D>" so the code can be read and copied as text.
        return ServiceResult{true, QString::fromLatin1(MakeCode(gtin, serial, tail))
                                       .replace(QChar(GS1::kGS), QStringLiteral("<0x1D>"))};
    }
    // Any other verb is not a marking command.
    return std::nullopt;
}

QString ServiceHelp() {
    return QStringLiteral(
        "km-service MODE            the marking service answers checks: ok, not-checked,\n"
        "                           not-found, sold, timeout, reason N (answer code 32)\n"
        "km-capacity BYTES          the size of the storage's notification area\n"
        "km-code GTIN SERIAL [44|88] a marking code whose crypto-tail the storage accepts");
}

void AddHandlers(VRHandlerTable& t) {
    t[MethodId::FNSendItemCodeData] = SendItemCodeData;
    t[MethodId::FNSendItemBarcode] = SendItemBarcode;
    t[MethodId::FNCheckItemBarcode] = CheckItemBarcode;
    t[MethodId::FNAcceptMakringCode] = [](VRContext& c) { return Decide(c, true); };
    t[MethodId::FNDeclineMarkingCode] = [](VRContext& c) { return Decide(c, false); };
    t[MethodId::FNMarkingClearBuffer] = ClearBuffer;
    t[MethodId::FNGetMarkingCodeWorkStatus] = WorkStatus;
    t[MethodId::FNGetKMServerExchangeStatus] = ExchangeStatus;
    t[MethodId::FNBeginReadNotifications] = BeginRead;
    t[MethodId::FNReadNotificationBlock] = ReadBlock;
    t[MethodId::FNConfirmNotificationRead] = ConfirmRead;
    // The receipt's hooks: an item takes an accepted code, a close leaves the
    // notification, a cancel drops the codes.
    Wrap(t, MethodId::FNOperation, [](VRContext& c, int rc) {
        if (rc == 0)
            AfterItem(c);
    });
    // Successful closes leave a notification. Cancels, and all three cancel methods, only drop the
    // codes.
    for (MethodId m : {MethodId::FNCloseCheckEx, MethodId::CloseCheck, MethodId::CloseCheckEx})
        Wrap(t, m, [](VRContext& c, int rc) { AfterReceiptEnd(c, rc, true); });
    for (MethodId m :
         {MethodId::CancelCheck, MethodId::SysAdminCancelCheck, MethodId::FNCancelDocument})
        Wrap(t, m, [](VRContext& c, int rc) { AfterReceiptEnd(c, rc, false); });
    // The storage's resource answer tells how full the notification area is.
    Wrap(t, MethodId::FNGetFreeMemoryResource, [](VRContext& c, int rc) {
        if (rc == 0)
            c.Out(P::FNMarkingFillPercentage, FillPercent(c.Store));
    });
}

} // namespace VRMarking
