#pragma once
// The notification archive file: a header (title and program name in code
// page 866, the register's registration number, the storage's serial, the
// format version, the first and last notification numbers, their count and
// the file's CRC-32), then each notification as a TLV record of tag 201.

#include "pages/fndocs/untNotifications.h"

#include <QByteArray>
#include <QString>

// CRC-32 of the IEEE 802.3 kind: reflected polynomial EDB88320h, initial
// FFFFFFFFh, final inversion. `crc` continues an earlier run.
quint32 Crc32(QByteArrayView data, quint32 crc = 0);

class TFNNotificationArchive {
public:
    // Offsets and sizes of the header.
    static constexpr int kTitleSize = 66, kProgNameSize = 256, kRNMSize = 20, kSerialSize = 16;
    static constexpr int kRNMOffset = kTitleSize + kProgNameSize;
    static constexpr int kSerialOffset = kRNMOffset + kRNMSize;
    static constexpr int kVersionOffset = kSerialOffset + kSerialSize;
    static constexpr int kFirstOffset = kVersionOffset + 1;
    static constexpr int kLastOffset = kFirstOffset + 4;
    static constexpr int kCountOffset = kLastOffset + 4;
    static constexpr int kCrcOffset = kCountOffset + 4;
    static constexpr int kHeaderSize = kCrcOffset + 4; // 375
    static constexpr int kRecordTag = 201;

    QString FProgName;
    QString FRNM;
    QString FFNSerial;
    int FFFDVersion = 0;
    TNotifications FNotifications;

    // "Vexa: Tallyport " and the program's version.
    static QString DefaultProgName();

    // Appends a notification, then raises "Notification N: Invalid CRC" when
    // its checksum is not the one it carries (it stays in the list).
    void Add(int number, const QByteArray& data);
    // The file's bytes; raises "Нет ни одного уведомления" on an empty list.
    QByteArray Build() const;
    // Writes the file whole or not at all (a temporary file renamed).
    void SaveToFile(const QString& fileName) const;

    // Reads a file back (the title and program name stay as bytes in
    // code page 866). Raises EError on a truncated file, a bad checksum or a
    // record that is not what the header says.
    static TFNNotificationArchive Parse(const QByteArray& bytes);
    static TFNNotificationArchive LoadFromFile(const QString& fileName);
};
