// The fiscal storage's documents in the fiscal data format: as TLV records,
// printed again, the operator's ticket, and the archive export.

#include "vregister/VRDocuments.h"

#include "driver/Currency.h"
#include "driver/DeviceFacts.h"
#include "driver/LedgraProtocol.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFiscalPrivate.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRReceipt.h"

#include <QCryptographicHash>

namespace VRDocuments {
namespace {

using P = PropertyId;
using VRFiscal::DocRow;
using VRReceipt::Tag;
namespace Key = VRState::Key;
namespace TT = Ledgra::TagType;
namespace FNDocument = Ledgra::FNDocument;

// Tags of a receipt's items, payments and taxes.
enum : int {
    // Tag 1059 is a structure whose members are the other item tags below; ReceiptTags builds one
    // per item entry.
    TagItem = 1059,
    TagItemName = 1030,
    TagItemPrice = 1079,
    TagItemQuantity = 1023,
    TagItemSum = 1043,
    TagItemRate = 1199,
    TagPaymentTypeSign = 1214,
    TagPaymentItemSign = 1212,
    TagMeasureUnit = 2108,
    TagCash = 1031,
    TagCashless = 1081,
    TagPrepayment = 1215,
    TagCredit = 1216,
    TagOtherPayment = 1217,
    TagFnSerial = 1041,
    TagProductCode = 1162,
    TagMarkingCode = 2000,
};
// The tax sums of the rates with tags of their own (the first six).
constexpr int kTaxTags[] = {1102, 1103, 1104, 1105, 1106, 1107};
// The payment forms: Summ1 cash, Summ2..Summ13 cashless, then prepayment,
// credit and other consideration.
constexpr int kFormCount = 16, kFirstPrepaymentForm = 13;
// The operator's fiscal sign: 18 bytes.
constexpr int kOfdSignSize = 18;

// These four types are the only ones for which Records appends tags built from the stored props,
// and the only ones a marking-only archive can keep.
bool IsReceipt(int type) {
    return type == FNDocument::Receipt || type == FNDocument::StrictForm ||
           type == FNDocument::CorrectionReceipt || type == FNDocument::CorrectionStrictForm;
}

// Builds a tag with no members; callers push members onto the result afterwards.
Tag Make(int number, int type, const QVariant& value) {
    Tag t;
    t.number = number;
    t.type = type;
    t.value = value;
    return t;
}

// An amount of the document ("12.34") as a VLN tag's value: kopecks.
QVariant Kopecks(const QVariant& amount) {
    // Divides the parsed raw value by 100 with integer division and turns negative results into
    // "0"; the count is returned as decimal text, which is how VLN values travel here.
    const Currency c = Currency::Parse(amount.toString()).value_or(Currency{});
    return QString::number(qMax<qint64>(0, c.raw / 100));
}

// Used to leave out tax tags whose amount parses to zero, so an absent rate adds no record.
bool NonZero(const QVariant& amount) {
    return Currency::Parse(amount.toString()).value_or(Currency{}).raw != 0;
}

// A tag as the document keeps it (VRReceipt's map: n, t, v, m).
Tag FromMap(const QVariantMap& m) {
    // Members under "m" go through FromMap again, so stored structures keep their nesting at any
    // depth.
    Tag t = Make(m.value(QStringLiteral("n")).toInt(), m.value(QStringLiteral("t")).toInt(),
                 m.value(QStringLiteral("v")));
    for (const QVariant& x : m.value(QStringLiteral("m")).toList())
        t.members.push_back(FromMap(x.toMap()));
    return t;
}

std::vector<Tag> FromList(const QVariantList& list) {
    std::vector<Tag> out;
    for (const QVariant& x : list)
        out.push_back(FromMap(x.toMap()));
    return out;
}

// Order of the output is fixed: item structures, then all five payment tags, then nonzero taxes,
// then the document's extra tags; FNReadFiscalDocumentTLV counts records by index, so changing
// this order changes what each index returns.
std::vector<Tag> ReceiptTags(const QVariantMap& props) {
    std::vector<Tag> out;
    for (const QVariant& x : props.value(QStringLiteral("Items")).toList()) {
        const QVariantMap m = x.toMap();
        // Only the items themselves: the storage keeps no discounts.
        if (m.value(QStringLiteral("kind")).toInt() != int(VRReceipt::EntryKind::Item))
            continue;
        // The structure's own value stays empty; everything it carries is in its members.
        Tag item = Make(TagItem, VRReceipt::kStructureType, {});
        item.members.push_back(Make(TagItemName, TT::String, m.value(QStringLiteral("name"))));
        item.members.push_back(
            Make(TagItemPrice, TT::VLN, Kopecks(m.value(QStringLiteral("price")))));
        item.members.push_back(
            Make(TagItemQuantity, TT::FVLN, m.value(QStringLiteral("quantity")).toDouble()));
        item.members.push_back(Make(TagItemSum, TT::VLN, Kopecks(m.value(QStringLiteral("sum")))));
        // Rate and the two sign tags are added only when nonzero, while the measure unit below is
        // always added, even as 0.
        for (const auto& [tag, key] : {std::pair{int(TagItemRate), "rate"},
                                       std::pair{int(TagPaymentTypeSign), "paymentTypeSign"},
                                       std::pair{int(TagPaymentItemSign), "paymentItemSign"}})
            if (const int v = m.value(QLatin1String(key)).toInt())
                item.members.push_back(Make(tag, TT::Byte, v));
        item.members.push_back(
            Make(TagMeasureUnit, TT::Byte, m.value(QStringLiteral("measureUnit")).toInt()));
        // The item's own stored tags follow the fixed ones.
        for (Tag& t : FromList(m.value(QStringLiteral("tags")).toList()))
            item.members.push_back(std::move(t));
        out.push_back(std::move(item));
    }
    const QVariantList forms = props.value(QStringLiteral("Forms")).toList();
    Currency sums[5];
    // Forms past the sixteenth are ignored.
    for (int i = 0; i < qMin(int(forms.size()), kFormCount); ++i) {
        // Maps the form index to a tag slot: 0 goes to cash, 1..12 are summed into cashless, 13 to
        // prepayment, 14 to credit, 15 to other; e.g. i = 14 gives 14 - 13 + 2 = 3.
        const int slot = i == 0 ? 0 : i < kFirstPrepaymentForm ? 1 : i - kFirstPrepaymentForm + 2;
        sums[slot] = sums[slot] + Currency::Parse(forms[i].toString()).value_or(Currency{});
    }
    // All five payment tags are emitted, zero sums included.
    const int formTags[5] = {TagCash, TagCashless, TagPrepayment, TagCredit, TagOtherPayment};
    for (int i = 0; i < 5; ++i)
        out.push_back(
            Make(formTags[i], TT::VLN, QString::number(qMax<qint64>(0, sums[i].raw / 100))));
    const QVariantList taxes = props.value(QStringLiteral("Taxes")).toList();
    // Only the first six tax sums have tags; later entries in Taxes are dropped.
    for (int i = 0; i < int(std::size(kTaxTags)) && i < taxes.size(); ++i)
        if (NonZero(taxes[i]))
            out.push_back(Make(kTaxTags[i], TT::VLN, Kopecks(taxes[i])));
    for (Tag& t : FromList(props.value(QStringLiteral("Tags")).toList()))
        out.push_back(std::move(t));
    return out;
}

// Concatenated TLV records, one by one.
std::vector<QByteArray> Split(const QByteArray& tlv) {
    std::vector<QByteArray> out;
    qsizetype at = 0;
    // Each record has a 4-byte header whose bytes 2 and 3 hold the little-endian value length,
    // e.g. 0x05 0x01 gives 261; a trailing piece shorter than 4 bytes is dropped, and a last
    // record longer than the data is cut short by mid.
    while (at + 4 <= tlv.size()) {
        const int length = quint8(tlv[at + 2]) | quint8(tlv[at + 3]) << 8;
        out.push_back(tlv.mid(at, 4 + length));
        at += 4 + length;
    }
    return out;
}

// Takes the first row VRFiscal::Docs returns for that number.
std::optional<DocRow> Find(VRStore& s, int number) {
    auto docs = VRFiscal::Docs(s, "number = ?2", {number});
    if (docs.empty())
        return std::nullopt;
    return std::move(docs.front());
}

// Header records come from splitting the stored header TLV; receipts then get their item, payment
// and tax records. Both the length request and the record reads rebuild this list, so they agree
// only while the document is unchanged.
std::vector<QByteArray> Records(VRStore& s, const DocRow& d) {
    std::vector<QByteArray> out = Split(VRFiscal::DocumentHeaderTlv(s, d));
    if (IsReceipt(d.type))
        for (const Tag& t : ReceiptTags(d.props))
            out.push_back(VRReceipt::TagTlv(t));
    return out;
}

// Keeps only the low 16 bits, low byte first: 1059 (0x0423) gives 0x23 0x04.
QByteArray Le16(int v) {
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

// The whole document: its form's tag (the document type) around its records.
QByteArray WholeDocument(VRStore& s, const DocRow& d) {
    QByteArray body;
    for (const QByteArray& r : Records(s, d))
        body += r;
    // Two bytes of document type, two of body length, then the records.
    return Le16(d.type) + Le16(int(body.size())) + body;
}

// Searches members recursively, so a code inside an item structure counts.
bool HoldsMarking(const std::vector<Tag>& tags) {
    for (const Tag& t : tags)
        if (t.number == TagProductCode || t.number == TagMarkingCode || HoldsMarking(t.members))
            return true;
    return false;
}

// --- a document as TLV ------------------------------------------------------

int FNRequestFiscalDocumentTLV(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    const int number = c.InInt(P::DocumentNumber);
    const auto d = Find(c.Store, number);
    if (!d)
        return int(RC::FnNoData);
    qsizetype length = 0;
    for (const QByteArray& r : Records(c.Store, *d))
        length += r.size();
    // Stores the read cursor as "number:index"; FNReadFiscalDocumentTLV continues from index 0.
    c.Store.Set(Key::kFnTlvRead, QStringLiteral("%1:0").arg(number));
    c.Out(P::DocumentType, d->type);
    // Sums whole records, 4-byte headers included.
    c.Out(P::DataLength, int(length));
    return 0;
}

// The next record of the requested document; "no data" after the last.
int FNReadFiscalDocumentTLV(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    const QStringList state = c.Store.GetStr(Key::kFnTlvRead).split(QLatin1Char(':'));
    // A cursor never set by FNRequestFiscalDocumentTLV splits into fewer than two parts and is
    // refused.
    if (state.size() != 2)
        return int(RC::FnWrongState);
    const int number = state[0].toInt();
    const int next = state[1].toInt();
    const auto d = Find(c.Store, number);
    if (!d)
        return int(RC::FnNoData);
    const std::vector<QByteArray> records = Records(c.Store, *d);
    // Past the last record the cursor is not advanced, so further reads keep answering no data.
    if (next < 0 || next >= int(records.size()))
        return int(RC::FnNoData);
    c.Store.Set(Key::kFnTlvRead, QStringLiteral("%1:%2").arg(number).arg(next + 1));
    // Latin-1 maps each byte to one character, so the binary record survives as text.
    c.Out(P::TLVData, QString::fromLatin1(records[size_t(next)]));
    return 0;
}

// The document's text, printed on the slip and given back.
int FNPrintDocument(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    std::optional<DocRow> d;
    // By registration number: 0 means the latest registration, 1..count pick one in order; with
    // three registrations, 2 selects regs[1] and 4 finds nothing.
    if (c.InInt(P::RequestDocumentType) == Ledgra::DocumentRequest::ByRegistrationNumber) {
        const auto regs = VRFiscal::Registrations(c.Store);
        const int n = c.InInt(P::RegistrationNumber);
        if (!regs.empty() && n >= 0 && n <= int(regs.size()))
            d = n == 0 ? regs.back() : regs[size_t(n - 1)];
    } else {
        d = Find(c.Store, c.InInt(P::DocumentNumber));
    }
    if (!d)
        return int(RC::FnNoData);
    const QString text = VRFiscal::DocumentAsText(c.Store, *d, c.InBool(P::ShowTagNumber));
    // A print failure returns its code and the text is not given back.
    if (const int code =
            VRPrinter::PrintText(c.Store, c.Now(), text, 1, VRPrinter::Station{}, true))
        return code;
    c.Out(P::StringForPrinting, text);
    return 0;
}

// --- the operator's ticket --------------------------------------------------

struct Ticket {
    int number = 0;
    // The document's fiscal sign, read from the storage.
    quint32 sign = 0;
    QDateTime time;
    // The first kOfdSignSize bytes of the hash built in FindTicket.
    QByteArray ofdSign;
};

// The ticket of a document the operator confirmed; none before that.
std::optional<Ticket> FindTicket(VRStore& s, int number) {
    // Only confirmed documents of the current storage's serial have a ticket.
    const auto rows = s.Query("SELECT sign, ticket_time FROM fn_documents "
                              "WHERE fn = ?1 AND number = ?2 AND confirmed = 1",
                              {VRFiscal::FnSerial(s), number});
    if (rows.empty())
        return std::nullopt;
    Ticket t;
    t.number = number;
    t.sign = quint32(rows[0][0].toLongLong());
    const qint64 at = rows[0][1].toLongLong();
    t.time = QDateTime::fromSecsSinceEpoch(at);
    // The operator signs the document's number and sign and its own time.
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The key is the stored secret decoded from hex, followed by "ofd-ticket:number:sign:time", so
    // the same document always yields the same operator sign.
    h.addData(QByteArray::fromHex(s.GetStr(Key::kFnSecret).toLatin1()));
    h.addData(QByteArray("ofd-ticket:") + QByteArray::number(number) + ':' +
              QByteArray::number(t.sign) + ':' + QByteArray::number(at));
    // SHA-256 gives 32 bytes; the first 18 are kept.
    t.ofdSign = h.result().left(kOfdSignSize);
    return t;
}

int FNGetOFDTicketByDocNumber(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    const auto t = FindTicket(c.Store, c.InInt(P::DocumentNumber));
    if (!t)
        return int(RC::FnNoData);
    VRFiscal::OutDateTime(c, P::Date, P::Time, t->time);
    c.Out(P::FiscalSignOFD, QString::fromLatin1(t->ofdSign));
    c.Out(P::DocumentNumber, t->number);
    return 0;
}

int FNPrintOperatorConfirm(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    const auto t = FindTicket(c.Store, c.InInt(P::DocumentNumber));
    if (!t)
        return int(RC::FnNoData);
    // The operator sign prints as upper-case hex, 36 characters for its 18 bytes.
    const QStringList lines{
        QStringLiteral("ПОДТВЕРЖДЕНИЕ ОПЕРАТОРА"),
        QStringLiteral("ФН: %1").arg(VRFiscal::FnSerial(c.Store)),
        QStringLiteral("ФД: %1").arg(t->number),
        QStringLiteral("ФП: %1").arg(t->sign),
        QStringLiteral("ДАТА, ВРЕМЯ: %1").arg(t->time.toString(QStringLiteral("dd.MM.yyyy hh:mm"))),
        QStringLiteral("ФПО: %1").arg(QString::fromLatin1(t->ofdSign.toHex().toUpper()))};
    return VRPrinter::PrintText(c.Store, c.Now(), lines.join(QLatin1Char('\n')), 1,
                                VRPrinter::Station{}, true);
}

// --- the archive export -----------------------------------------------------

int FNBeginReadArchive(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    // "b" starts a new list, dropping numbers read before.
    c.Store.Set(Key::kFnArchiveRead, QStringLiteral("b"));
    return 0;
}

int FNReadArchiveItem(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    const QString read = c.Store.GetStr(Key::kFnArchiveRead);
    if (!read.startsWith(QLatin1Char('b')))
        return int(RC::FnWrongState);
    const int number = c.InInt(P::DocumentNumber);
    const auto d = Find(c.Store, number);
    if (!d)
        return int(RC::FnNoData);
    // Appends the number, e.g. "b" becomes "b,5" then "b,5,7"; a number read twice is appended
    // twice and exported twice.
    c.Store.Set(Key::kFnArchiveRead, read + QLatin1Char(',') + QString::number(number));
    c.Out(P::DocumentType, d->type);
    return 0;
}

// The documents read since FNBeginReadArchive as the file FileName gets:
// binary, the storage's serial (tag 1041) and each document whole; or text,
// each document's text with its tag numbers. MarkingOnly keeps the receipts
// that hold a product or marking code. The bytes go back in the answer and
// the caller's side writes the file, so over a network it lands on the
// caller's machine and never on the register's.
int FNSaveArchive(VRContext& c) {
    VRFiscal::Prepare(c.Store, c.Now());
    const QStringList read = c.Store.GetStr(Key::kFnArchiveRead).split(QLatin1Char(','));
    // With no list started, the first part is not "b" and the save is refused.
    if (read.value(0) != QLatin1String("b"))
        return int(RC::FnWrongState);
    const int type = c.InInt(P::FNArchiveType);
    const QString fileName = c.InStr(P::FileName);
    if ((type != ArchiveBinary && type != ArchiveText) || fileName.isEmpty())
        return int(RC::BadParameters);
    const bool markingOnly = c.InBool(P::MarkingOnly);
    QByteArray out;
    if (type == ArchiveBinary) {
        // The serial is padded with spaces or cut to exactly 16 characters, so the leading record
        // is always 20 bytes.
        const QByteArray serial =
            VRFiscal::FnSerial(c.Store).toLatin1().leftJustified(16, ' ', true);
        out = Le16(TagFnSerial) + Le16(int(serial.size())) + serial;
    }
    // Numbers whose document is no longer found are skipped silently.
    for (qsizetype i = 1; i < read.size(); ++i) {
        const auto d = Find(c.Store, read[i].toInt());
        if (!d)
            continue;
        // Non-receipts are dropped when MarkingOnly is set, as are receipts without a product or
        // marking code.
        if (markingOnly && (!IsReceipt(d->type) || !HoldsMarking(ReceiptTags(d->props))))
            continue;
        if (type == ArchiveBinary)
            out += WholeDocument(c.Store, *d);
        else
            out += VRFiscal::DocumentAsText(c.Store, *d, true).toUtf8() + "\n\n";
    }
    // The limit is checked only after the whole export has been built.
    if (out.size() > LedgraProtocol::kMaxFileBytes)
        return int(RC::FnTlvTooLarge);
    c.Out(P::BlockData, QString::fromLatin1(out));
    return 0;
}

} // namespace

// Returns an empty vector when no document has that number.
std::vector<QByteArray> DocumentRecords(VRStore& s, int number) {
    const auto d = Find(s, number);
    return d ? Records(s, *d) : std::vector<QByteArray>{};
}

// Assigns the eight document handlers into the table under their method ids.
void AddHandlers(VRHandlerTable& t) {
    t[MethodId::FNRequestFiscalDocumentTLV] = FNRequestFiscalDocumentTLV;
    t[MethodId::FNReadFiscalDocumentTLV] = FNReadFiscalDocumentTLV;
    t[MethodId::FNPrintDocument] = FNPrintDocument;
    t[MethodId::FNGetOFDTicketByDocNumber] = FNGetOFDTicketByDocNumber;
    t[MethodId::FNPrintOperatorConfirm] = FNPrintOperatorConfirm;
    t[MethodId::FNBeginReadArchive] = FNBeginReadArchive;
    t[MethodId::FNReadArchiveItem] = FNReadArchiveItem;
    t[MethodId::FNSaveArchive] = FNSaveArchive;
}

} // namespace VRDocuments
