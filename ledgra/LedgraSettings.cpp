/*
 * Keeps the component's connection settings in the [Connection] group of ledgra.ini: which
 * properties are kept, where the file is, their defaults and the values each may take. Load first
 * applies the defaults and then overlays every kept property whose stored text parses and falls
 * within its range. Save writes every kept property back through the same names and formats and
 * reports the reason when the file cannot be written.
 */
#include "ledgra/LedgraSettings.h"

#include "driver/DeviceFacts.h"
#include "platform/DataPaths.h"
#include "platform/FileLimits.h"
#include "platform/Translation.h"

#include <QSettings>

namespace LedgraSettings {

// The list is built once and fixes the order in which Load and Save walk the properties.
// ConnectionTimeout gets a default but is not in this list, so it is neither read from the file
// nor written to it.
const std::vector<PropertyId>& Persistent() {
    using enum PropertyId;
    static const std::vector<PropertyId> p = {
        ConnectionType,
        ComNumber,
        BaudRate,
        Timeout,
        ComputerName,
        IPAddress,
        TCPPort,
        UseIPAddress,
        TCPConnectionTimeout,
        Password,
        SysAdminPassword,
        ProtocolType,
        MaxCommandSendCount,
        MaxAnswerReadCount,
        SearchTimeout,
        // The payment manager's service and cash-register link, the receipt
        // database's folder.
        QuentaServerAddress,
        QuentaTimeout,
        QuentaCashRegisterCode,
        DBDefaultFilePath,
    };
    return p;
}

QString File() {
    return Platform::LedgraDataDir() + QStringLiteral("/ledgra.ini");
}

namespace {
// Applied on every Load before the file is read, so a key the file lacks leaves the property at
// these values.
void Defaults(ILedgra& o) {
    using enum PropertyId;
    o.Set(ConnectionType, kEmbedded);
    o.Set(ComNumber, 1);
    o.Set(BaudRate, Ledgra::kDefaultBaudCode);
    o.Set(Timeout, 1000);
    o.Set(ComputerName, QStringLiteral("localhost"));
    o.Set(IPAddress, QStringLiteral("127.0.0.1"));
    o.Set(TCPPort, Ledgra::kDefaultTcpPort);
    o.Set(UseIPAddress, true);
    o.Set(TCPConnectionTimeout, 5000);
    o.Set(Password, 30);
    o.Set(SysAdminPassword, 30);
    o.Set(ProtocolType, Ledgra::Protocol::Standard);
    o.Set(MaxCommandSendCount, 3);
    o.Set(MaxAnswerReadCount, 3);
    o.Set(SearchTimeout, 600);
    o.Set(ConnectionTimeout, 5000);
    o.Set(QuentaTimeout, 10000);
}

// The values a setting may take; a value of ledgra.ini outside them (a file
// edited by hand, a newer or broken one) keeps the default.
struct Range {
    PropertyId id;
    qint64 min, max;
};
// The bounds are inclusive. For example, ComNumber=0 or TCPPort=70000 in the file is ignored and
// leaves 1 or the default port.
const Range kRanges[] = {
    {PropertyId::ComNumber, 1, 256},
    {PropertyId::BaudRate, 0, Ledgra::kBaudCodeCount - 1},
    {PropertyId::Timeout, 1, 600000},
    {PropertyId::TCPPort, 1, 65535},
    {PropertyId::TCPConnectionTimeout, 1, 600000},
    {PropertyId::Password, 0, 99999999},
    {PropertyId::SysAdminPassword, 0, 99999999},
    {PropertyId::MaxCommandSendCount, 1, 100},
    {PropertyId::MaxAnswerReadCount, 1, 100},
    {PropertyId::SearchTimeout, 1, 600000},
    {PropertyId::QuentaTimeout, 100, 600000},
};

// ConnectionType must be one of the five listed connection kinds. A property with a row in kRanges
// is compared as a 64-bit integer against it. Any other property accepts whatever ParseValue
// produced.
bool InRange(PropertyId id, const QVariant& v) {
    if (id == PropertyId::ConnectionType) {
        const int t = v.toInt();
        return t == kEmbedded || t == kSerial || t == kTcp ||
               t == Ledgra::Connection::RemoteServer || t == Ledgra::Connection::RemoteServerDcom;
    }
    for (const Range& r : kRanges)
        if (r.id == id)
            return v.toLongLong() >= r.min && v.toLongLong() <= r.max;
    return true;
}
} // namespace

// Keys are the properties' Latin-1 names. When SettingsFileUsable rejects the file, the object
// keeps only the defaults.
void Load(ILedgra& o) {
    Defaults(o);
    if (!Platform::SettingsFileUsable(File()))
        return;
    QSettings ini(File(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Connection"));
    for (PropertyId id : Persistent()) {
        const auto& p = Ledgra::Info(id);
        const QString key = QString::fromLatin1(p.name);
        if (!ini.contains(key))
            continue;
        // A value that does not fit its property keeps the default.
        if (auto v = Ledgra::ParseValue(p, ini.value(key).toString()); v && InRange(id, *v))
            o.Set(id, *v);
    }
}

// Every kept property is written, even one still at its default. status() is checked after sync,
// so an AccessError gives the "no write access" reason and any other error gives the "wrong file
// format" reason.
bool Save(ILedgra& o, QString* error) {
    QSettings ini(File(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Connection"));
    for (PropertyId id : Persistent()) {
        const auto& p = Ledgra::Info(id);
        ini.setValue(QString::fromLatin1(p.name), Ledgra::FormatValue(p, o.Get(id)));
    }
    ini.endGroup();
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(
            File(), ini.status() == QSettings::AccessError
                        ? LedgraTr("нет доступа на запись (папка или файл только для чтения)")
                        : LedgraTr("неверный формат файла"));
    return false;
}

} // namespace LedgraSettings
