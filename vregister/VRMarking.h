#pragma once
// The marking-code work of the virtual register's fiscal storage: a code is
// sent and recognised by the parser's rules, checked locally against the
// storage's keys (its crypto-tail), checked online against a simulated
// marking service inside the register, then accepted or declined. An item
// operation takes the first accepted code; a receipt closed with marked items
// leaves a sale notification in the storage, read block by block and
// confirmed by its number and checksum.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

class VRStore;

namespace VRMarking {

// Answers of the simulated marking service (service command "km-service").
enum class ServiceAnswer { Ok, NotChecked, NotFound, SoldAlready, Timeout, Reason };

// The crypto-tail the storage's key gives a code: the code's part before
// AI 91 and the key id of AI 91; length 44 or 88 characters.
QByteArray CryptoTail(QByteArrayView codePart, QByteArrayView keyId, int length);
// A DataMatrix marking code (01 GTIN 21 serial GS 91 key GS 92 tail) whose
// tail the storage accepts; GS as the byte 1Dh.
QByteArray MakeCode(const QByteArray& gtin, const QByteArray& serial, int tailLength);

// The notification bytes' checksum: CRC-16/CCITT of all bytes but the third
// and fourth (where the notification keeps it); 0 for fewer than 4 bytes.
quint16 NotificationChecksum(QByteArrayView data);

// The register's service commands of the marking work; nullopt for a command
// that is not one of them. `ok` false: the text says what is wrong.
struct ServiceResult {
    bool ok = true;
    QString text;
};
std::optional<ServiceResult> Service(VRStore& s, const QStringList& words);
QString ServiceHelp();

} // namespace VRMarking
