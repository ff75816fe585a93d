// Fiscal tags of the receipt in the virtual register: a tag of the document
// or of the last item, a structure (STLV) built member by member, the
// e-mails and the user attribute, and the tags' descriptions. Every tag is
// checked against the format's table (its number, type and length) before
// the receipt takes it; a refused tag leaves the receipt as it was. Tags are
// kept in the order sent.

#include "vregister/VRReceiptPrivate.h"

#include "driver/FiscalTags.h"
#include "driver/ResultCodes.h"
#include "driver/untUtil.h"
#include "vregister/VRFiscalPrivate.h"

#include <cmath>
#include <limits>

namespace VRReceipt {
namespace {

using P = PropertyId;
namespace Key = VRState::Key;
namespace TT = Ledgra::TagType;

// A tag's number, type and value as the driver's tag properties give them.
struct TagInput {
    int number = 0;
    int type = 0;
    qint64 valueInt = 0;
    QString valueStr;
    QDateTime valueDateTime;
    QString valueVLN;
    double valueFVLN = 0;
    QByteArray valueBin;
    int length = 0; // TagValueLength: 0 when not given
};

TagInput ReadTagInput(VRContext& c) {
    TagInput in;
    in.number = c.InInt(P::TagNumber);
    in.type = c.InInt(P::TagType);
    in.valueInt = c.InInt(P::TagValueInt);
    in.valueStr = c.InStr(P::TagValueStr);
    in.valueDateTime = c.In(P::TagValueDateTime).toDateTime();
    in.valueVLN = c.InStr(P::TagValueVLN);
    in.valueFVLN = c.In(P::TagValueFVLND).toDouble();
    in.valueBin = c.InStr(P::TagValueBin).toLatin1();
    in.length = c.InInt(P::TagValueLength);
    return in;
}

bool IsInteger(int type) {
    return type == TT::Byte || type == TT::UInt16 || type == TT::UInt32;
}

bool IsFVLN(int type) {
    return type == TT::FVLN || type == TT::FVLN2;
}

quint64 IntegerMax(int type) {
    switch (type) {
    case TT::Byte:
        return 0xFF;
    case TT::UInt16:
        return 0xFFFF;
    default:
        return 0xFFFFFFFF;
    }
}

// Bytes a whole number takes, least significant first, at least one.
int BytesOf(quint64 v) {
    int n = 1;
    while (v >>= 8)
        ++n;
    return n;
}

// A VLN's value: the bytes of TagValueBin when they are as long as
// TagValueLength says (the tag page sends it so), else the decimal digits of
// TagValueVLN. nullopt for a value that is neither.
std::optional<quint64> VLNValue(const TagInput& in) {
    if (!in.valueBin.isEmpty() && in.valueBin.size() == in.length && in.length <= 8) {
        quint64 v = 0;
        for (int i = int(in.valueBin.size()) - 1; i >= 0; --i)
            v = (v << 8) | quint8(in.valueBin[i]);
        return v;
    }
    const QString digits = in.valueVLN.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar ch : digits)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const quint64 v = digits.toULongLong(&ok);
    return ok ? std::optional<quint64>(v) : std::nullopt;
}

// The tag the input describes, checked against the format's table: a tag the
// table lacks or a type that is not the tag's is a bad tag; a value longer
// than the tag allows is too large.
int MakeTag(const TagInput& in, Tag* t) {
    const Ledgra::TFiscalTagInfo* info = Ledgra::FindFiscalTag(in.number);
    // Structures come by their own methods.
    if (!info || info->type == TT::STLV || in.type == TT::STLV)
        return int(RC::FnBadTag);
    t->number = in.number;
    t->type = info->type;
    t->members.clear();
    // TagValueLength counts only for the types whose length varies (a value
    // the property kept from an earlier tag says nothing of a string).
    const bool sized = info->type == TT::VLN || IsFVLN(info->type) || info->type == TT::BitField ||
                       info->type == TT::Bytes;
    if (sized && (in.length < 0 || in.length > info->maxLength))
        return int(RC::FnTlvTooLarge);
    if (IsInteger(info->type)) {
        if (!IsInteger(in.type))
            return int(RC::FnBadTag);
        // TagValueInt is 32 bits: a 32-bit unsigned tag takes all of them.
        if (in.valueInt < 0 && info->type != TT::UInt32)
            return int(RC::FnBadTag);
        const quint64 v =
            info->type == TT::UInt32 ? quint64(quint32(in.valueInt)) : quint64(in.valueInt);
        if (v > IntegerMax(info->type))
            return int(RC::FnTlvTooLarge);
        t->value = qint64(v);
        return 0;
    }
    if (IsFVLN(info->type)) {
        if (!IsFVLN(in.type))
            return int(RC::FnBadTag);
        if (!std::isfinite(in.valueFVLN) || in.valueFVLN < 0)
            return int(RC::FnBadTag);
        // Eight bytes: a point position and up to seven of digits.
        if (in.valueFVLN >= 72057594037927936.0)
            return int(RC::FnTlvTooLarge);
        t->value = in.valueFVLN;
        return 0;
    }
    if (in.type != info->type)
        return int(RC::FnBadTag);
    switch (info->type) {
    case TT::VLN: {
        const auto v = VLNValue(in);
        if (!v)
            return int(RC::FnBadTag);
        if (BytesOf(*v) > (in.length > 0 ? in.length : info->maxLength))
            return int(RC::FnTlvTooLarge);
        t->value = QString::number(*v);
        return 0;
    }
    case TT::UnixTime: {
        if (!in.valueDateTime.isValid())
            return int(RC::FnBadTag);
        const qint64 secs = in.valueDateTime.toSecsSinceEpoch();
        if (secs < 0 || secs > qint64(std::numeric_limits<quint32>::max()))
            return int(RC::FnBadTag);
        t->value = secs;
        return 0;
    }
    case TT::String:
        // One byte a character in the storage.
        if (in.valueStr.size() > info->maxLength)
            return int(RC::FnTlvTooLarge);
        t->value = in.valueStr;
        return 0;
    default: // bit fields and byte arrays
        if (in.valueBin.isEmpty())
            return int(RC::FnBadTag);
        if (in.valueBin.size() > info->maxLength)
            return int(RC::FnTlvTooLarge);
        t->value = QString::fromLatin1(in.valueBin.toHex().toUpper());
        return 0;
    }
}

// The bytes a tag takes in its document: a header of four and its value.
int EncodedLength(const Tag& t) {
    constexpr int kHeader = 4;
    int value = 0;
    switch (t.type) {
    case kStructureType:
        for (const Tag& m : t.members)
            value += EncodedLength(m);
        break;
    case TT::Byte:
        value = 1;
        break;
    case TT::UInt16:
        value = 2;
        break;
    case TT::UInt32:
    case TT::UnixTime:
        value = 4;
        break;
    case TT::VLN:
        value = BytesOf(t.value.toString().toULongLong());
        break;
    case TT::FVLN:
    case TT::FVLN2:
        value = 8;
        break;
    case TT::String:
        value = int(t.value.toString().size());
        break;
    default:
        value = int(t.value.toString().size() / 2);
        break;
    }
    return kHeader + value;
}

// A structure of the table, empty.
int MakeStructure(int number, Tag* t) {
    const Ledgra::TFiscalTagInfo* info = Ledgra::FindFiscalTag(number);
    if (!info || info->type != TT::STLV)
        return int(RC::FnBadTag);
    *t = Tag{};
    t->number = number;
    t->type = kStructureType;
    return 0;
}

// Adds a member to a structure: one the structure may hold, within the
// structure's length.
int AddMember(Tag& st, const Tag& member) {
    if (!Ledgra::FiscalTagMayHold(st.number, member.number))
        return int(RC::FnForbiddenTags);
    Tag grown = st;
    grown.members.push_back(member);
    const Ledgra::TFiscalTagInfo* info = Ledgra::FindFiscalTag(st.number);
    if (EncodedLength(grown) - 4 > info->maxLength)
        return int(RC::FnTlvTooLarge);
    st = std::move(grown);
    return 0;
}

// A tag for the document: the open receipt's; outside a receipt, a document
// begun in the fiscal storage takes it.
int SendToDocument(VRContext& c, const Tag& t) {
    Receipt r = Load(c.Store);
    if (!r.open) {
        VRFiscal::Prepare(c.Store, c.Now());
        return c.Store.GetInt(Key::kFnPending) != 0 ? 0 : int(RC::FnWrongState);
    }
    r.tags.push_back(t);
    Save(c.Store, r);
    return 0;
}

// A tag for the receipt's last item.
int SendToItem(VRContext& c, const Tag& t) {
    Receipt r = Load(c.Store);
    if (!r.open)
        return int(RC::NotInMode);
    if (r.entries.empty() || r.entries.back().kind != EntryKind::Item)
        return int(RC::WrongAction);
    r.entries.back().tags.push_back(t);
    Save(c.Store, r);
    return 0;
}

int SendTag(VRContext& c, bool item) {
    Tag t;
    if (const int code = MakeTag(ReadTagInput(c), &t))
        return code;
    return item ? SendToItem(c, t) : SendToDocument(c, t);
}

int FNBeginSTLVTag(VRContext& c) {
    Tag t;
    if (const int code = MakeStructure(c.InInt(P::TagNumber), &t))
        return code;
    SaveStructure(c.Store, t);
    return 0;
}

int FNAddTag(VRContext& c) {
    auto st = LoadStructure(c.Store);
    if (!st)
        return int(RC::WrongAction);
    Tag t;
    if (const int code = MakeTag(ReadTagInput(c), &t))
        return code;
    if (const int code = AddMember(*st, t))
        return code;
    SaveStructure(c.Store, st);
    return 0;
}

int SendStructure(VRContext& c, bool item) {
    const auto st = LoadStructure(c.Store);
    if (!st)
        return int(RC::WrongAction);
    // The structure sent is the one begun.
    if (st->number != c.InInt(P::TagNumber))
        return int(RC::FnBadTag);
    // A structure with no member carries nothing.
    if (st->members.empty())
        return int(RC::FnMissingData);
    const int code = item ? SendToItem(c, *st) : SendToDocument(c, *st);
    if (code == 0)
        SaveStructure(c.Store, std::nullopt);
    return code;
}

// A whole number in `bytes` bytes, least significant first.
QByteArray LittleEndian(quint64 v, int bytes) {
    QByteArray b;
    for (int i = 0; i < bytes; ++i, v >>= 8)
        b.append(char(v & 0xFF));
    return b;
}

// FVLN: the position of the decimal point, then the digits' value in as few
// bytes as it takes (up to six decimals, trailing zeros dropped).
QByteArray FvlnBytes(double value) {
    int point = 6;
    quint64 digits = quint64(std::llround(value * 1e6));
    while (point > 0 && digits % 10 == 0) {
        digits /= 10;
        --point;
    }
    return QByteArray(1, char(point)) + LittleEndian(digits, BytesOf(digits));
}

// The encoded value of a tag as its document carries it.
QByteArray ValueBytes(const Tag& t) {
    switch (t.type) {
    case kStructureType: {
        QByteArray b;
        for (const Tag& m : t.members)
            b += TagTlv(m);
        return b;
    }
    case TT::Byte:
        return LittleEndian(t.value.toULongLong(), 1);
    case TT::UInt16:
        return LittleEndian(t.value.toULongLong(), 2);
    case TT::UInt32:
    case TT::UnixTime:
        return LittleEndian(t.value.toULongLong(), 4);
    case TT::VLN: {
        const quint64 v = t.value.toString().toULongLong();
        return LittleEndian(v, BytesOf(v));
    }
    case TT::FVLN:
    case TT::FVLN2:
        return FvlnBytes(t.value.toDouble());
    case TT::String:
        return StrToCp866(t.value.toString());
    default: // bit fields and byte arrays, kept as hex
        return QByteArray::fromHex(t.value.toString().toLatin1());
    }
}

// GetTagAsTLV: the tag the properties describe, or the structure begun with
// FNBeginSTLVTag when the type is a structure's, as the bytes of its TLV.
int GetTagAsTLV(VRContext& c) {
    Tag t;
    if (c.InInt(P::TagType) == TT::STLV) {
        const auto st = LoadStructure(c.Store);
        if (!st || st->number != c.InInt(P::TagNumber))
            return int(RC::WrongAction);
        t = *st;
    } else if (const int code = MakeTag(ReadTagInput(c), &t)) {
        return code;
    }
    c.Out(P::TLVDataHex, QString::fromLatin1(TagTlv(t).toHex().toUpper()));
    return 0;
}

int FNGetTagDescription(VRContext& c) {
    const Ledgra::TFiscalTagInfo* info = Ledgra::FindFiscalTag(c.InInt(P::TagNumber));
    if (!info)
        return int(RC::FnBadTag);
    c.Out(P::TagType, info->type);
    c.Out(P::TagValueLength, info->maxLength);
    c.Out(P::TagDescription, QString::fromUtf8(info->name));
    return 0;
}

Tag StringTag(int number, const QString& text, int* code) {
    TagInput in;
    in.number = number;
    in.type = TT::String;
    in.valueStr = text;
    Tag t;
    *code = MakeTag(in, &t);
    return t;
}

// A string tag of the receipt's document.
int SendStringTag(VRContext& c, int number, P property) {
    int code = 0;
    const Tag t = StringTag(number, c.InStr(property), &code);
    return code ? code : SendToDocument(c, t);
}

// The user attribute: its name and value in one structure.
int FNSendUserAttribute(VRContext& c) {
    namespace FT = Ledgra::FiscalTag;
    Tag st;
    if (const int code = MakeStructure(FT::UserAttribute, &st))
        return code;
    for (const auto& [number, property] :
         {std::pair{int(FT::UserAttributeName), P::UserAttributeName},
          std::pair{int(FT::UserAttributeValue), P::UserAttributeValue}}) {
        int code = 0;
        const Tag t = StringTag(number, c.InStr(property), &code);
        if (code || (code = AddMember(st, t)))
            return code;
    }
    return SendToDocument(c, st);
}

// Text of code page 866, as the storage keeps strings.
QString Cp866ToString(QByteArrayView bytes) {
    static const QString kHigh =
        QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩"
                       "╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀рстуфхцчшщъыьэюяЁёЄєЇїЎў°∙·√№¤■ ");
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const quint8 b = quint8(ch);
        out += b < 0x80 ? QChar(b) : kHigh[b - 0x80];
    }
    return out;
}

quint64 LittleEndianValue(QByteArrayView bytes) {
    quint64 v = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes[i]);
    return v;
}

// Raw TLV records as tags of the format's table: each value decoded by its
// tag's type, then checked as the same tag sent by its properties is.
int DecodeTlv(QByteArrayView bytes, std::vector<Tag>* out) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 4 > bytes.size())
            return int(RC::FnBadTag);
        const int number = int(LittleEndianValue(bytes.sliced(at, 2)));
        const int length = int(LittleEndianValue(bytes.sliced(at + 2, 2)));
        if (at + 4 + length > bytes.size())
            return int(RC::FnBadTag);
        const QByteArrayView value = bytes.sliced(at + 4, length);
        at += 4 + length;
        const Ledgra::TFiscalTagInfo* info = Ledgra::FindFiscalTag(number);
        if (!info)
            return int(RC::FnBadTag);
        Tag t;
        if (info->type == TT::STLV) {
            std::vector<Tag> members;
            if (const int code = MakeStructure(number, &t))
                return code;
            if (const int code = DecodeTlv(value, &members))
                return code;
            if (members.empty())
                return int(RC::FnMissingData);
            for (const Tag& m : members)
                if (const int code = AddMember(t, m))
                    return code;
            out->push_back(std::move(t));
            continue;
        }
        TagInput in;
        in.number = number;
        in.type = info->type;
        in.length = length;
        switch (info->type) {
        case TT::Byte:
        case TT::UInt16:
        case TT::UInt32: {
            const int width = info->type == TT::Byte ? 1 : info->type == TT::UInt16 ? 2 : 4;
            if (length > width)
                return int(RC::FnTlvTooLarge);
            in.valueInt = qint64(LittleEndianValue(value));
            break;
        }
        case TT::UnixTime:
            if (length != 4)
                return int(RC::FnBadTag);
            in.valueDateTime = QDateTime::fromSecsSinceEpoch(qint64(LittleEndianValue(value)));
            break;
        case TT::FVLN:
        case TT::FVLN2: {
            if (length < 2 || length > 8)
                return int(RC::FnBadTag);
            const int point = quint8(value[0]);
            if (point > 6)
                return int(RC::FnBadTag);
            in.valueFVLN = double(LittleEndianValue(value.sliced(1))) / std::pow(10.0, point);
            break;
        }
        case TT::String:
            in.valueStr = Cp866ToString(value);
            break;
        default: // VLN, bit fields and byte arrays: the bytes as they are
            in.valueBin = value.toByteArray();
            break;
        }
        if (const int code = MakeTag(in, &t))
            return code;
        out->push_back(std::move(t));
    }
    return 0;
}

// FNSendTLV, FNSendTLVOperation: every record of TLVData to the document or
// to its last item; nothing is taken unless every record is a valid tag.
int SendTlv(VRContext& c, bool item) {
    const QByteArray bytes = c.InStr(P::TLVData).toLatin1();
    std::vector<Tag> tags;
    if (bytes.isEmpty())
        return int(RC::FnMissingData);
    if (const int code = DecodeTlv(bytes, &tags))
        return code;
    const Receipt r = Load(c.Store);
    if (item && (!r.open || r.entries.empty() || r.entries.back().kind != EntryKind::Item))
        return r.open ? int(RC::WrongAction) : int(RC::NotInMode);
    for (const Tag& t : tags)
        if (const int code = item ? SendToItem(c, t) : SendToDocument(c, t))
            return code;
    return 0;
}

} // namespace

QByteArray TagTlv(const Tag& t) {
    const QByteArray value = ValueBytes(t);
    return LittleEndian(quint64(t.number), 2) + LittleEndian(quint64(value.size()), 2) + value;
}

void AddTagHandlers(VRHandlerTable& t) {
    namespace FT = Ledgra::FiscalTag;
    t[MethodId::GetTagAsTLV] = GetTagAsTLV;
    t[MethodId::FNSendTag] = [](VRContext& c) { return SendTag(c, false); };
    t[MethodId::FNSendTagOperation] = [](VRContext& c) { return SendTag(c, true); };
    t[MethodId::FNSendTLV] = [](VRContext& c) { return SendTlv(c, false); };
    t[MethodId::FNSendTLVOperation] = [](VRContext& c) { return SendTlv(c, true); };
    t[MethodId::FNBeginSTLVTag] = FNBeginSTLVTag;
    t[MethodId::FNAddTag] = FNAddTag;
    t[MethodId::FNSendSTLVTag] = [](VRContext& c) { return SendStructure(c, false); };
    t[MethodId::FNSendSTLVTagOperation] = [](VRContext& c) { return SendStructure(c, true); };
    t[MethodId::FNGetTagDescription] = FNGetTagDescription;
    t[MethodId::FNSendCustomerEmail] = [](VRContext& c) {
        return SendStringTag(c, FT::CustomerEmail, P::CustomerEmail);
    };
    t[MethodId::FNSendSenderEmail] = [](VRContext& c) {
        return SendStringTag(c, FT::SenderEmail, P::EmailAddress);
    };
    t[MethodId::FNSendUserAttribute] = FNSendUserAttribute;
}

} // namespace VRReceipt
