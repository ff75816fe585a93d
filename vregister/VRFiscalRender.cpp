// The fiscal storage of the virtual register: its documents as the slip
// printed when one is made, as text, as TLV tags and as a receipt's QR code.

#include "vregister/VRFiscalPrivate.h"

#include "driver/Currency.h"
#include "driver/ResultCodes.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRReceiptPrivate.h"

namespace VRFiscal {
namespace {

const char* DocTitle(int type) {
    switch (type) {
    case FNDocument::Registration:
        return "ОТЧЕТ О РЕГИСТРАЦИИ";
    case FNDocument::Reregistration:
        return "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ";
    case FNDocument::OpenShift:
        return "ОТЧЕТ ОБ ОТКР. СМЕНЫ";
    case FNDocument::CloseShift:
        return "ОТЧЕТ О ЗАКР. СМЕНЫ";
    case FNDocument::CloseFiscalMode:
        return "ОТЧЕТ О ЗАКР. ФН";
    case FNDocument::CalculationState:
        return "ОТЧЕТ О ТЕК. СОСТ. РАСЧЕТОВ";
    case FNDocument::Receipt:
        return "КАССОВЫЙ ЧЕК";
    case FNDocument::CorrectionReceipt:
        return "КАССОВЫЙ ЧЕК КОРРЕКЦИИ";
    default:
        return "ФИСКАЛЬНЫЙ ДОКУМЕНТ";
    }
}

bool IsReceipt(int type) {
    return type == FNDocument::Receipt || type == FNDocument::StrictForm ||
           type == FNDocument::CorrectionReceipt || type == FNDocument::CorrectionStrictForm;
}

Currency PropSum(const QVariantMap& props, const char* name) {
    const QVariant v = props.value(QLatin1String(name));
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return Currency::Parse(v.toString()).value_or(Currency{});
}

// The text of a receipt's QR code, the way registers print it.
int FNReadFiscalBarcode(VRContext& c) {
    Prepare(c.Store, c.Now());
    const auto docs = Docs(c.Store, "number = ?2", {c.InInt(P::DocumentNumber)});
    if (docs.empty() || !IsReceipt(docs.front().type))
        return int(RC::FnNoData);
    const DocRow& d = docs.front();
    c.Out(P::BarCode,
          ReceiptQr(d.time, PropSum(d.props, "Summ1"), VRFiscal::FnSerial(c.Store), d.number,
                    d.sign, d.props.value(QStringLiteral("OperationType")).toInt()));
    return 0;
}

// The tags of the archive's documents: the fiscal data format's numbers.
enum class TagKind { Str, Byte, U32, Time, Flag, Vln, Fpd };
struct TagDef {
    int tag;
    const char* name;
    const char* prop; // the document property that holds the value
    TagKind kind;
    int arg = 0; // Str: the fixed width (0: as long as the text); Flag: the bit
};

constexpr char kPropTime[] = "#time", kPropNumber[] = "#number", kPropSign[] = "#sign",
               kPropFn[] = "#fn";

const TagDef kTags[] = {
    {1012, "ДАТА, ВРЕМЯ", kPropTime, TagKind::Time},
    {1018, "ИНН ПОЛЬЗ.", "INN", TagKind::Str, 12},
    {1037, "РН ККТ", "KKTRegistrationNumber", TagKind::Str, 20},
    {1013, "ЗН ККТ", kPropKktSerial, TagKind::Str, 20},
    {1017, "ИНН ОФД", "INNOFD", TagKind::Str, 12},
    {1062, "СНО", "TaxType", TagKind::Byte},
    {1056, "ШИФРОВАНИЕ", "WorkMode", TagKind::Flag, 0},
    {1002, "АВТОНОМН. РЕЖИМ", "WorkMode", TagKind::Flag, 1},
    {1001, "АВТОМАТ. РЕЖИМ", "WorkMode", TagKind::Flag, 2},
    {1109, "УСЛУГИ", "WorkMode", TagKind::Flag, 3},
    {1110, "БСО", "WorkMode", TagKind::Flag, 4},
    {1108, "ККТ ДЛЯ ИНТЕРНЕТ", "WorkMode", TagKind::Flag, 5},
    {1207, "ПОДАКЦИЗНЫЕ ТОВАРЫ", "WorkModeEx", TagKind::Flag, 0},
    {1193, "АЗАРТНЫЕ ИГРЫ", "WorkModeEx", TagKind::Flag, 1},
    {1126, "ЛОТЕРЕИ", "WorkModeEx", TagKind::Flag, 2},
    {1221, "ПРИНТЕР В АВТОМАТЕ", "WorkModeEx", TagKind::Flag, 3},
    {1011, "ЧАС. ЗОНА", "TimeZone", TagKind::Byte},
    {1101, "КОД ПРИЧИНЫ ПЕРЕРЕГ.", "RegistrationReasonCode", TagKind::Byte},
    {1205, "КОДЫ ПРИЧИН ИЗМ. СВЕД.", "RegistrationReasonCodeEx", TagKind::U32},
    {1038, "СМЕНА", "SessionNumber", TagKind::U32},
    {1054, "ПРИЗН. РАСЧ.", "OperationType", TagKind::Byte},
    {1020, "СУММА", "Summ1", TagKind::Vln},
    {1097, "НЕПЕРЕДАННЫХ ФД", "DocumentCount", TagKind::U32},
    {1098, "ФД НЕ ПЕРЕДАНЫ С", kPropFirstUnsent, TagKind::Time},
    {1041, "ФН", kPropFn, TagKind::Str, 16},
    {1040, "ФД", kPropNumber, TagKind::U32},
    {1077, "ФП", kPropSign, TagKind::Fpd},
};

// The document's value of a tag: a null variant when the document lacks it.
// Zero numbers and unset flags are left out, as optional tags are.
QVariant TagValue(VRStore& s, const DocRow& d, const TagDef& t) {
    const QLatin1String prop(t.prop);
    QVariant v;
    if (prop == QLatin1String(kPropTime))
        v = d.time.toSecsSinceEpoch();
    else if (prop == QLatin1String(kPropNumber))
        v = d.number;
    else if (prop == QLatin1String(kPropSign))
        v = qint64(d.sign);
    else if (prop == QLatin1String(kPropFn))
        v = VRFiscal::FnSerial(s);
    else
        v = d.props.value(prop);
    if (!v.isValid())
        return {};
    switch (t.kind) {
    case TagKind::Flag:
        return (v.toLongLong() >> t.arg) & 1 ? QVariant(1) : QVariant();
    case TagKind::Byte:
    case TagKind::U32:
        // The count of unsent documents is told even when it is zero.
        return v.toLongLong() != 0 || t.tag == 1097 ? v : QVariant();
    case TagKind::Vln:
        return QVariant::fromValue(PropSum(d.props, t.prop));
    case TagKind::Str:
        return v.toString().trimmed().isEmpty() ? QVariant() : v;
    default:
        return v;
    }
}

QByteArray Le(quint64 v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// One tag as its TLV bytes: tag and length little-endian, then the value.
QByteArray TagTlv(const TagDef& t, const QVariant& v) {
    QByteArray value;
    switch (t.kind) {
    case TagKind::Str: {
        value = v.toString().trimmed().toLatin1();
        if (t.arg > 0)
            value = value.leftJustified(t.arg, ' ', true);
        break;
    }
    case TagKind::Byte:
    case TagKind::Flag:
        value = Le(quint64(v.toLongLong()), 1);
        break;
    case TagKind::U32:
    case TagKind::Time:
        value = Le(quint64(quint32(v.toLongLong())), 4);
        break;
    case TagKind::Vln: {
        // Kopecks in as few bytes as hold them.
        quint64 kopecks = quint64(qMax<qint64>(0, v.value<Currency>().raw / 100));
        do {
            value += char(kopecks & 0xFF);
            kopecks >>= 8;
        } while (kopecks);
        break;
    }
    case TagKind::Fpd:
        // Six bytes; the printed sign is the last four, big-endian.
        value = QByteArray(2, '\0');
        for (int i = 3; i >= 0; --i)
            value += char((quint32(v.toLongLong()) >> (8 * i)) & 0xFF);
        break;
    }
    return Le(quint64(t.tag), 2) + Le(quint64(value.size()), 2) + value;
}

QString TagText(const TagDef& t, const QVariant& v) {
    switch (t.kind) {
    case TagKind::Str:
        return v.toString().trimmed();
    case TagKind::Flag:
        return QStringLiteral("ДА");
    case TagKind::Time:
        return QDateTime::fromSecsSinceEpoch(v.toLongLong())
            .toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case TagKind::Vln:
        return QString::number(v.value<Currency>().raw / 10000.0, 'f', 2);
    case TagKind::U32:
        return QString::number(quint32(v.toLongLong()));
    default:
        return QString::number(v.toLongLong());
    }
}

// The registration `number` (0: the latest) or the archive's document
// `number`.
std::optional<DocRow> RequestedDocument(VRContext& c, bool registration, int number) {
    if (registration) {
        const auto regs = Registrations(c.Store);
        if (regs.empty() || number < 0 || number > int(regs.size()))
            return std::nullopt;
        return number == 0 ? regs.back() : regs[size_t(number - 1)];
    }
    const auto docs = Docs(c.Store, "number = ?2", {number});
    if (docs.empty())
        return std::nullopt;
    return docs.front();
}

// Asked by registration number: a registration document; asked any other
// way: a document of the archive by its number.
int FNGetDocumentAsString(VRContext& c) {
    Prepare(c.Store, c.Now());
    const bool registration =
        c.InInt(P::RequestDocumentType) == Ledgra::DocumentRequest::ByRegistrationNumber;
    const auto d = RequestedDocument(
        c, registration, c.InInt(registration ? P::RegistrationNumber : P::DocumentNumber));
    if (!d)
        return int(RC::FnNoData);
    c.Out(P::StringForPrinting, DocumentAsText(c.Store, *d, c.InBool(P::ShowTagNumber)));
    return 0;
}

// One tag of a registration document as TLV bytes.
int FNRequestRegistrationTLV(VRContext& c) {
    Prepare(c.Store, c.Now());
    const auto d = RequestedDocument(c, true, c.InInt(P::RegistrationNumber));
    if (!d)
        return int(RC::FnNoData);
    const int tag = c.InInt(P::TagNumber);
    for (const TagDef& t : kTags) {
        if (t.tag != tag)
            continue;
        const QVariant v = TagValue(c.Store, *d, t);
        if (!v.isValid())
            break;
        c.Out(P::TLVData, QString::fromLatin1(TagTlv(t, v)));
        return 0;
    }
    return int(RC::FnNoData);
}

} // namespace

QString ReceiptQr(const QDateTime& time, Currency sum, const QString& fnSerial, int number,
                  quint32 sign, int settlementSign) {
    return QStringLiteral("t=%1&s=%2&fn=%3&i=%4&fp=%5&n=%6")
        .arg(time.toString(QStringLiteral("yyyyMMddTHHmm")))
        .arg(sum.raw / 10000.0, 0, 'f', 2)
        .arg(fnSerial)
        .arg(number)
        .arg(sign)
        .arg(settlementSign);
}

QString DocumentAsText(VRStore& s, const DocRow& d, bool showTags) {
    QStringList lines{QString::fromUtf8(DocTitle(d.type))};
    // A receipt names its tax system by its own tag, among its own lines.
    const bool receipt = IsReceipt(d.type);
    constexpr int kRegisteredTaxTypes = 1062;
    for (const TagDef& t : kTags) {
        const QVariant v = TagValue(s, d, t);
        if (!v.isValid() || (receipt && t.tag == kRegisteredTaxTypes))
            continue;
        const QString name = QString::fromUtf8(t.name);
        lines << (showTags ? QStringLiteral("%1 (%2): %3").arg(name).arg(t.tag).arg(TagText(t, v))
                           : QStringLiteral("%1: %2").arg(name, TagText(t, v)));
    }
    if (receipt)
        lines << VRReceipt::DocumentLines(d.props, showTags);
    return lines.join(QLatin1Char('\n'));
}

QByteArray DocumentHeaderTlv(VRStore& s, const DocRow& d) {
    // A receipt tells the tax system it applied (1055) in place of the
    // registered ones (1062).
    constexpr int kRegisteredTaxTypes = 1062;
    constexpr TagDef kAppliedTaxType{1055, "", "TaxType", TagKind::Byte};
    const bool receipt = IsReceipt(d.type);
    QByteArray out;
    for (const TagDef& t : kTags) {
        const TagDef& def = receipt && t.tag == kRegisteredTaxTypes ? kAppliedTaxType : t;
        const QVariant v = TagValue(s, d, def);
        if (v.isValid())
            out += TagTlv(def, v);
    }
    return out;
}

QString DocumentText(VRStore& s, const QDateTime& now, int type, int number, quint32 sign,
                     const QStringList& lines) {
    QStringList text{QString::fromUtf8(DocTitle(type))};
    text << lines;
    text << QStringLiteral("ФН %1").arg(VRFiscal::FnSerial(s));
    text << QStringLiteral("ФД %1  ФП %2").arg(number).arg(sign);
    text << now.toString(QStringLiteral("dd.MM.yy hh:mm"));
    return text.join(QLatin1Char('\n'));
}

int PrintDocument(VRContext& c, const QDateTime& now, int type, int number, quint32 sign,
                  const QStringList& lines) {
    const QString text = DocumentText(c.Store, now, type, number, sign, lines);
    if (const int code = VRPrinter::PrintText(c.Store, now, text, 1, VRPrinter::Station{}))
        return code;
    // The copy RepeatDocument prints.
    c.Store.Set(Key::kLastDocument, text);
    return 0;
}

void AddRenderHandlers(VRHandlerTable& t) {
    t[MethodId::FNReadFiscalBarcode] = FNReadFiscalBarcode;
    t[MethodId::FNGetDocumentAsString] = FNGetDocumentAsString;
    t[MethodId::FNRequestRegistrationTLV] = FNRequestRegistrationTLV;
}

} // namespace VRFiscal
