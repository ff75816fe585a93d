/*
 * Maps COM numbers to device paths. Built-in defaults come first: /dev/ttyS0..3 as COM1..4, the
 * /dev/serial/by-id links from COM5 in name order, and the embedded device. Entries of ports.ini's
 * Ports group are laid over them. The Owners group records the pid of the process that added an
 * entry, and an entry whose owner has died is ignored. Read is the only way the map is seen. Write
 * sets or removes one key in both groups. Changing calls hold MapLock across reading and writing,
 * so concurrent processes do not interleave their changes.
 */
#include "platform/PortMap.h"

#include "platform/FileLimits.h"

#include "platform/DataPaths.h"
#include "platform/PortLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <map>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace Platform {
namespace {

const QString kPortsGroup = QStringLiteral("Ports");
const QString kOwnersGroup = QStringLiteral("Owners");

std::map<int, PortEntry> Defaults() {
    std::map<int, PortEntry> m;
    for (int i = 0; i < 4; ++i)
        m[i + 1] = {i + 1, QStringLiteral("/dev/ttyS%1").arg(i), 0};
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    int com = 5;
    for (const QFileInfo& fi :
         byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // With two by-id links, for example, they become COM5 and COM6.
        m[com] = {com, fi.absoluteFilePath(), 0};
        ++com;
    }
    // This is written last, so it replaces any by-id entry that reached kEmbeddedComNumber.
    m[kEmbeddedComNumber] = {kEmbeddedComNumber, QString::fromLatin1(kEmbeddedDevice), 0};
    return m;
}

int ComKey(const QString& key) {
    if (!key.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return -1;
    bool ok = false;
    // "COM12" gives 12 and "com3" gives 3; "COMX", "COM0" and "Ports" give -1.
    const int n = key.mid(3).toInt(&ok);
    return ok && n >= 1 ? n : -1;
}

bool Alive(qint64 pid) {
    // Signal 0 only probes for the process; EPERM means it exists but belongs to another user. A
    // pid of 0 or below counts as dead.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

std::map<int, PortEntry> Read() {
    std::map<int, PortEntry> m = Defaults();
    if (!SettingsFileUsable(PortMapFile()))
        return m;
    QSettings ini(PortMapFile(), QSettings::IniFormat);
    // Owners are gathered first, because each port entry needs its owner to decide whether it
    // counts.
    std::map<int, qint64> owners;
    ini.beginGroup(kOwnersGroup);
    for (const QString& key : ini.childKeys())
        if (const int n = ComKey(key); n > 0)
            owners[n] = ini.value(key).toLongLong();
    ini.endGroup();
    ini.beginGroup(kPortsGroup);
    for (const QString& key : ini.childKeys()) {
        const int n = ComKey(key);
        if (n < 0)
            continue;
        const QString dev = ini.value(key).toString().trimmed();
        const auto o = owners.find(n);
        const qint64 owner = o == owners.end() ? 0 : o->second;
        // The entry of a process that is gone names a pty that may now be
        // someone else's terminal: as if it were not there.
        if (o != owners.end() && !Alive(owner))
            continue;
        // An empty value hides a default; for example, "COM1=" removes /dev/ttyS0 from the map.
        if (dev.isEmpty())
            m.erase(n);
        else
            m[n] = {n, dev, owner};
    }
    return m;
}

// ports.ini is written by several processes (vregisterd instances); QSettings
// merges and locks the file on sync.
bool Write(int comNumber, const QString* device, qint64 owner = 0) {
    if (!SettingsFileUsable(PortMapFile()))
        return false;
    QSettings ini(PortMapFile(), QSettings::IniFormat);
    const QString key = QStringLiteral("COM%1").arg(comNumber);
    ini.beginGroup(kPortsGroup);
    if (device)
        ini.setValue(key, *device);
    else
        ini.remove(key);
    ini.endGroup();
    ini.beginGroup(kOwnersGroup);
    // Any write without an owner removes the owner key, so SetPortEntry over an owned entry makes
    // it unowned.
    if (device && owner > 0)
        ini.setValue(key, owner);
    else
        ini.remove(key);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// Read-modify-write of the map, one process at a time.
FileLock MapLock() {
    return FileLock(LedgraDataDir() + QStringLiteral("/ports-map.lock"), /*wait=*/true);
}

} // namespace

QString PortMapFile() {
    return LedgraDataDir() + QStringLiteral("/ports.ini");
}

std::vector<PortEntry> PortMap() {
    std::vector<PortEntry> r;
    for (const auto& [n, e] : Read())
        r.push_back(e);
    return r;
}

QString PortDevice(int comNumber) {
    const auto m = Read();
    const auto it = m.find(comNumber);
    return it == m.end() ? QString() : it->second.device;
}

bool SetPortEntry(int comNumber, const QString& device) {
    const FileLock lock = MapLock();
    return Write(comNumber, &device);
}
bool RemovePortEntry(int comNumber) {
    const FileLock lock = MapLock();
    return Write(comNumber, nullptr);
}

// Returns the smallest number at or above from that the map lacks; from 10 with 10 and 11 taken
// gives 12. It does not lock by itself.
int FreeComNumber(int from) {
    const auto m = Read();
    int n = from;
    while (m.count(n))
        ++n;
    return n;
}

int AddOwnedPortEntry(const QString& device) {
    const FileLock lock = MapLock();
    // The free number is found and written under the same lock, so two processes cannot claim the
    // same number.
    const int n = FreeComNumber(kFirstOwnedComNumber);
    return Write(n, &device, QCoreApplication::applicationPid()) ? n : -1;
}

bool RemoveOwnedPortEntry(int comNumber, const QString& device) {
    const FileLock lock = MapLock();
    const auto m = Read();
    const auto it = m.find(comNumber);
    // The entry is removed only while it still names this device and belongs to this process.
    if (it == m.end() || it->second.device != device ||
        it->second.owner != QCoreApplication::applicationPid())
        return false;
    return Write(comNumber, nullptr);
}

} // namespace Platform
