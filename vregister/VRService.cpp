// Clock, factory programming, resets, drawers, SD card and authorisation key
// of the virtual register.

#include "vregister/VRService.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "vregister/VRFirmwareImage.h"
#include "vregister/VRState.h"
#include "vregister/VRTotals.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>

namespace {

using P = PropertyId;
using namespace VRState;

constexpr qint64 kMaxSCPassword = 99999999; // eight digits
constexpr int kAuthKeyBytes = 16;
constexpr qint64 kSDCapacity = 32LL * 1024 * 1024;

bool ShiftClosed(VRStore& s) {
    return Mode(s) == ModeShiftClosed;
}

bool ValidClockDate(const QDate& d) {
    return d.isValid() && d.year() >= Ledgra::kClockFirstYear && d.year() <= Ledgra::kClockLastYear;
}

// Sets the register's clock to `target`: its offset from the host's.
void SetClock(VRStore& s, const QDateTime& target) {
    s.Set(Key::kClockOffset, QDateTime::currentDateTime().secsTo(target));
}

int SetDate(VRContext& c) {
    const QDate d = c.In(P::Date).toDateTime().date();
    if (!ValidClockDate(d))
        return int(RC::BadDateFormat);
    // The date is changed between shifts only, and only once confirmed.
    if (!ShiftClosed(c.Store))
        return int(RC::NotInMode);
    c.Store.Set(Key::kPendingDate, d.toString(Qt::ISODate));
    return 0;
}

int ConfirmDate(VRContext& c) {
    const QString pending = c.Store.GetStr(Key::kPendingDate);
    if (pending.isEmpty())
        return int(RC::NotInMode);
    const QDate d = c.In(P::Date).toDateTime().date();
    c.Store.Set(Key::kPendingDate, QString());
    if (d != QDate::fromString(pending, Qt::ISODate))
        return int(RC::DateMismatch);
    if (!ShiftClosed(c.Store))
        return int(RC::NotInMode);
    SetClock(c.Store, QDateTime(d, c.Now().time()));
    return 0;
}

int SetTime(VRContext& c) {
    const QTime t = c.In(P::Time).toDateTime().time();
    if (!t.isValid())
        return int(RC::BadParameters);
    SetClock(c.Store, QDateTime(c.Now().date(), t));
    return 0;
}

int SetPointPosition(VRContext& c) {
    if (!ShiftClosed(c.Store))
        return int(RC::NotInMode);
    int flags = Flags(c.Store);
    flags = c.InBool(P::PointPosition) ? flags | (1 << FlagPointPosition)
                                       : flags & ~(1 << FlagPointPosition);
    c.Store.Set(Key::kFlags, flags);
    return 0;
}

int SetSCPassword(VRContext& c) {
    if (c.InInt(P::SCPassword) != c.Store.GetInt(Key::kSCPassword))
        return int(RC::WrongPassword);
    const qint64 next = c.In(P::NewSCPassword).toLongLong();
    if (next < 0 || next > kMaxSCPassword)
        return int(RC::BadParameters);
    c.Store.Set(Key::kSCPassword, next);
    return 0;
}

int ResetSummary(VRContext& c) {
    // The general reset clears every cash and operation register; the
    // fiscal data, the tables and the settings stay.
    if (!ShiftClosed(c.Store))
        return int(RC::NotInMode);
    VRTotals::Clear(c.Store);
    c.Store.Set(Key::kZReportBuffer, QString());
    return 0;
}

int ResetSettings(VRContext& c) {
    // The technological reset: the registers as by the general reset, and
    // the settings back to the factory's: tables, ware base, graphics
    // memory, status flags, the service password, a pending date. The serial
    // number and the fiscal data survive it.
    if (!ShiftClosed(c.Store))
        return int(RC::NotInMode);
    VRStore& s = c.Store;
    VRTotals::Clear(s);
    s.Exec("DELETE FROM table_values");
    s.Exec("DELETE FROM wares");
    s.Exec("DELETE FROM ware_totals");
    s.Exec("DELETE FROM gfx_memory");
    s.Set(Key::kZReportBuffer, QString());
    s.Set(Key::kFlags, kDefaultFlags);
    s.Set(Key::kSubmode, 0);
    s.Set(Key::kSCPassword, 0);
    s.Set(Key::kPendingDate, QString());
    return 0;
}

int InitEEPROM(VRContext&) {
    // Only the Belarusian registers have this command.
    return int(RC::NotSupported);
}

int OpenDrawer(VRContext& c) {
    const int n = c.InInt(P::DrawerNumber);
    if (n < 0 || n >= Ledgra::kDrawerCount)
        return int(RC::BadParameters);
    // The sensor reports the drawer open until it is pushed shut.
    c.Store.Set(Key::kFlags, Flags(c.Store) | (1 << FlagDrawer));
    return 0;
}

// The authorisation key: 16 bytes as hexadecimal text, blanks allowed.
std::optional<QByteArray> AuthKey(const QString& text) {
    QString hex = text;
    hex.remove(QLatin1Char(' '));
    if (hex.size() != 2 * kAuthKeyBytes)
        return std::nullopt;
    for (QChar ch : hex)
        if (!isxdigit(ch.toLatin1()))
            return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

// The register keeps a digest of the key, never the key itself.
QString KeyDigest(const QByteArray& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
}

int WriteKey(VRContext& c, bool rewrite) {
    const auto key = AuthKey(c.InStr(P::AuthKey));
    if (!key)
        return int(RC::BadParameters);
    const bool present = !c.Store.GetStr(Key::kAuthKey).isEmpty();
    // Written once; changed only by a rewrite of a key that is there.
    if (present != rewrite)
        return int(RC::NotInMode);
    c.Store.Set(Key::kAuthKey, KeyDigest(*key));
    return 0;
}

int WriteAuthKey(VRContext& c) {
    return WriteKey(c, false);
}

int RewriteAuthKey(VRContext& c) {
    return WriteKey(c, true);
}

int ResetAuthKey(VRContext& c) {
    if (c.Store.GetStr(Key::kAuthKey).isEmpty())
        return int(RC::NotInMode);
    c.Store.Set(Key::kAuthKey, QString());
    return 0;
}

// The SD card: per file type, the file written so far (size, CRC, blocks,
// closed by an empty block).
QJsonObject Card(VRStore& s) {
    return QJsonDocument::fromJson(s.GetStr(Key::kSDCard).toUtf8()).object();
}

void SaveCard(VRStore& s, const QJsonObject& o) {
    s.Set(Key::kSDCard, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

int LoadBlockOnSDCard(VRContext& c) {
    const int type = c.InInt(P::FileType);
    if (type != Ledgra::SDFileType::Loader && type != Ledgra::SDFileType::Firmware)
        return int(RC::BadParameters);
    const QByteArray data = c.InStr(P::BlockData).toLatin1();
    if (data.size() > Ledgra::kSDBlockSize)
        return int(RC::BadParameters);
    const int number = c.InInt(P::BlockNumber);
    QJsonObject card = Card(c.Store);
    const QString name =
        type == Ledgra::SDFileType::Loader ? QStringLiteral("loader") : QStringLiteral("firmware");
    QJsonObject file = card[name].toObject();
    // Block 0 starts the file anew; the others follow in order.
    if (number == 0)
        file = QJsonObject{};
    else if (number != file[QStringLiteral("blocks")].toInt() ||
             file[QStringLiteral("closed")].toBool())
        return int(RC::BadParameters);
    const qint64 size = file[QStringLiteral("size")].toInteger();
    if (size + data.size() > kSDCapacity)
        return int(RC::NotInMode);
    file[QStringLiteral("blocks")] = number + 1;
    file[QStringLiteral("size")] = size + data.size();
    file[QStringLiteral("crc")] =
        qint64(VRFirmwareImage::Crc32(data, quint32(file[QStringLiteral("crc")].toInteger())));
    if (data.isEmpty())
        file[QStringLiteral("closed")] = true;
    card[name] = file;
    SaveCard(c.Store, card);
    return 0;
}

} // namespace

namespace VRService {

void FormatSdCard(VRStore& s) {
    s.Set(Key::kSDCard, QString());
}

std::optional<ServiceResult> Service(VRStore& s, const QStringList& w) {
    if (w.value(0) == QLatin1String("drawer-close")) {
        s.Set(Key::kFlags, Flags(s) & ~(1 << FlagDrawer));
        return ServiceResult{true, QStringLiteral("денежный ящик закрыт")};
    }
    if (w.value(0) == QLatin1String("sdcard")) {
        const QJsonObject card = Card(s);
        QStringList lines;
        for (auto it = card.begin(); it != card.end(); ++it) {
            const QJsonObject f = it.value().toObject();
            lines << QStringLiteral("%1 %2 байт, CRC-32 %3%4")
                         .arg(it.key())
                         .arg(f[QStringLiteral("size")].toInteger())
                         .arg(quint32(f[QStringLiteral("crc")].toInteger()), 8, 16,
                              QLatin1Char('0'))
                         .arg(f[QStringLiteral("closed")].toBool() ? QStringLiteral(", закрыт")
                                                                   : QString());
        }
        return ServiceResult{true, lines.isEmpty() ? QStringLiteral("SD-карта пуста")
                                                   : lines.join(QLatin1Char('\n'))};
    }
    return std::nullopt;
}

QString ServiceHelp() {
    return QStringLiteral(
        "drawer-close               push the cash drawer shut (its sensor reports it closed)\n"
        "sdcard                     list the files written to the SD card\n");
}

void AddHandlers(VRHandlerTable& t) {
    t[MethodId::SetDate] = SetDate;
    t[MethodId::ConfirmDate] = ConfirmDate;
    t[MethodId::SetTime] = SetTime;
    t[MethodId::SetPointPosition] = SetPointPosition;
    t[MethodId::SetSCPassword] = SetSCPassword;
    t[MethodId::ResetSummary] = ResetSummary;
    t[MethodId::ResetSettings] = ResetSettings;
    t[MethodId::InitEEPROM] = InitEEPROM;
    t[MethodId::OpenDrawer] = OpenDrawer;
    t[MethodId::WriteAuthKey] = WriteAuthKey;
    t[MethodId::RewriteAuthKey] = RewriteAuthKey;
    t[MethodId::ResetAuthKey] = ResetAuthKey;
    t[MethodId::LoadBlockOnSDCard] = LoadBlockOnSDCard;
    VRServiceTax::AddHandlers(t);
}

} // namespace VRService
