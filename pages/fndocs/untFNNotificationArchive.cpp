/*
 * Builds and reads the notification archive file. Build writes the fixed-size header, reserves
 * zeroed bytes for the numbers, count and checksum, appends one tag-and-length record per
 * notification, and finally writes a CRC-32 over every byte except the checksum's own four. Parse
 * does the reverse: it checks the size and checksum, reads the header fields, walks the records
 * and numbers them on from the first.
 */
#include "pages/fndocs/untFNNotificationArchive.h"

#include "driver/untUtil.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"

#include <QFile>
#include <QSaveFile>
#include <array>

namespace {

// Standard table for the reflected polynomial, built at compile time.
constexpr std::array<quint32, 256> MakeCrc32Table() {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kCrc32Table = MakeCrc32Table();

// Padded on the right with blanks to `size`, cut to it.
QByteArray Fixed(const QByteArray& text, int size) {
    return text.leftJustified(size, ' ', true);
}

// Writes into bytes that must already exist; nothing is appended.
void PutLe(QByteArray& out, qsizetype at, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Little-endian: the bytes C9 00 read with bytes = 2 give 201.
quint32 GetLe(const QByteArray& in, qsizetype at, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(in[at + i]);
    return v;
}

// The checksum of the file: every byte but the four that hold it.
quint32 FileCrc(const QByteArray& file) {
    using A = TFNNotificationArchive;
    const QByteArrayView v(file);
    // The second call continues the first, so the result equals one run over the file with the
    // checksum bytes cut out.
    return Crc32(v.sliced(A::kCrcOffset + 4), Crc32(v.first(A::kCrcOffset)));
}

[[noreturn]] void Damaged(const char* reason) {
    throw EError(Tr("Файл уведомлений поврежден: ") + Tr(reason));
}

} // namespace

// Inverting on entry and exit makes a default crc of 0 start from FFFFFFFFh, and lets an earlier
// result be passed back in to continue the run.
quint32 Crc32(QByteArrayView data, quint32 crc) {
    crc = ~crc;
    for (const char ch : data)
        crc = kCrc32Table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QString TFNNotificationArchive::DefaultProgName() {
    return QStringLiteral("Vexa: Tallyport %1.%2.%3.%4")
        .arg(VEXA_VERSION_MAJOR)
        .arg(VEXA_VERSION_MINOR)
        .arg(VEXA_VERSION_PATCH)
        .arg(VEXA_VERSION_TWEAK);
}

void TFNNotificationArchive::Add(int number, const QByteArray& data) {
    // The notification is appended before the check, so it stays in the list even when the
    // exception is raised.
    const TNotification& n = FNotifications.Add(number, data);
    if (n.GetCRC() != n.StoredCRC())
        throw EError(Tr("Notification ") + QString::number(number) + Tr(": Invalid CRC"));
}

QByteArray TFNNotificationArchive::Build() const {
    const int count = FNotifications.Count();
    if (count == 0)
        throw EError(Tr("Нет ни одного уведомления"));
    QByteArray out;
    out +=
        Fixed(StrToCp866(QStringLiteral("Отчет о реализации маркированного товара")), kTitleSize);
    out += Fixed(StrToCp866(FProgName), kProgNameSize);
    out += Fixed(FRNM.toLatin1(), kRNMSize);
    out += Fixed(FFNSerial.toLatin1(), kSerialSize);
    // Only the low byte of the version is stored.
    out += char(FFFDVersion & 0xFF);
    // Sixteen zero bytes reserve the first and last numbers, the count and the checksum, which
    // PutLe then overwrites.
    out += QByteArray(16, '\0');
    PutLe(out, kFirstOffset, quint32(FNotifications.Items(0).Number()), 4);
    PutLe(out, kLastOffset, quint32(FNotifications.Items(count - 1).Number()), 4);
    PutLe(out, kCountOffset, quint32(count), 4);
    for (int i = 0; i < count; ++i) {
        const TNotification& n = FNotifications.Items(i);
        // Two bytes of length: a longer notification cannot be written whole.
        if (n.Data().size() > 0xFFFF)
            throw EError(Tr("Notification ") + QString::number(n.Number()) +
                         Tr(": слишком длинное уведомление"));
        // Each record header is four bytes: tag 201 in two bytes, then the data length in two.
        QByteArray record(4, '\0');
        PutLe(record, 0, kRecordTag, 2);
        PutLe(record, 2, quint64(n.Data().size()), 2);
        out += record + n.Data();
    }
    // The checksum field is still zero here, but FileCrc leaves those bytes out, so Parse gets the
    // same value.
    PutLe(out, kCrcOffset, FileCrc(out), 4);
    return out;
}

void TFNNotificationArchive::SaveToFile(const QString& fileName) const {
    const QByteArray bytes = Build();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EError(Tr("Ошибка записи файла ") + fileName + QStringLiteral(": ") +
                     file.errorString());
}

TFNNotificationArchive TFNNotificationArchive::Parse(const QByteArray& bytes) {
    if (bytes.size() < kHeaderSize)
        Damaged(TrNoop("файл усечен"));
    // The checksum is verified before any header field is trusted.
    if (GetLe(bytes, kCrcOffset, 4) != FileCrc(bytes))
        Damaged(TrNoop("неверная контрольная сумма"));
    TFNNotificationArchive a;
    // Latin-1 keeps each byte as one character, and trimming drops the padding blanks.
    a.FProgName = QString::fromLatin1(bytes.mid(kTitleSize, kProgNameSize)).trimmed();
    a.FRNM = QString::fromLatin1(bytes.mid(kRNMOffset, kRNMSize)).trimmed();
    a.FFNSerial = QString::fromLatin1(bytes.mid(kSerialOffset, kSerialSize)).trimmed();
    a.FFFDVersion = quint8(bytes[kVersionOffset]);
    // The stored last number is never read back.
    const quint32 count = GetLe(bytes, kCountOffset, 4);
    const quint32 first = GetLe(bytes, kFirstOffset, 4);
    qsizetype at = kHeaderSize;
    while (at < bytes.size()) {
        if (at + 4 > bytes.size())
            Damaged(TrNoop("файл усечен"));
        const int length = int(GetLe(bytes, at + 2, 2));
        if (GetLe(bytes, at, 2) != quint32(kRecordTag))
            Damaged(TrNoop("неверная запись уведомления"));
        if (at + 4 + length > bytes.size())
            Damaged(TrNoop("файл усечен"));
        // The file keeps the first and last numbers only: the ones between
        // are counted on from the first.
        a.FNotifications.Add(int(first + quint32(a.FNotifications.Count())),
                             bytes.mid(at + 4, length));
        at += 4 + length;
    }
    // A file with no records is rejected even when its header also says zero.
    if (quint32(a.FNotifications.Count()) != count || count == 0)
        Damaged(TrNoop("число уведомлений не совпадает с заголовком"));
    return a;
}

TFNNotificationArchive TFNNotificationArchive::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(Tr("Ошибка чтения файла ") + fileName + QStringLiteral(": ") +
                     file.errorString());
    return Parse(file.readAll());
}
