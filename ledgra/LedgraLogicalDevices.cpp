/*
 * Keeps the list of logical devices in the settings file's LogicalDevices group and serves the
 * component's LD methods from it. Load reads the list fresh on each call and drops entries that
 * fail to parse, fail Valid or repeat a number. Edit takes a cross-process file lock, reloads the
 * list, lets a callback change it and rewrites the whole array. The active profile's number is
 * stored on its own under LogicalDevices/Active. TLedgraComponent::LogicalDevice maps each LD
 * method to a Load or an Edit and copies profiles between the list and the object's LD properties.
 */
#include "ledgra/LedgraLogicalDevices.h"

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraSettings.h"
#include "platform/FileLimits.h"
#include "platform/PortLock.h"
#include "platform/Translation.h"

#include <QSettings>
#include <algorithm>

namespace LedgraLogicalDevices {

namespace {
const QString kGroup = QStringLiteral("LogicalDevices");
const QString kArray = QStringLiteral("Device");
// Active sits beside the Device array in the same group, so removing the Device array in Edit
// leaves it untouched.
const QString kActive = QStringLiteral("Active");

// Writers of the list in other processes wait for this lock; QSettings alone
// would let two edits each write back what they read.
Platform::FileLock ListLock() {
    // The lock file is named after the settings file, so every process using that settings file
    // contends for the same lock. The second argument is the wait flag (LockPort passes false to
    // try once), so here the call waits until the lock is free.
    return Platform::FileLock(LedgraSettings::File() + QStringLiteral(".ld.lock"), true);
}

// Flushes pending settings to disk and turns a failed write into a message that names the file;
// error may be null when only the result is wanted.
bool Written(QSettings& ini, QString* error) {
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(
            LedgraSettings::File(),
            ini.status() == QSettings::AccessError
                ? LedgraTr("нет доступа на запись (папка или файл только для чтения)")
                : LedgraTr("неверный формат файла"));
    return false;
}
} // namespace

// Allowed ranges: number from 1, port 1 to 256, baud code 0 to kBaudCodeCount minus 1, timeout 1
// to 600000. The name and computer name are not checked.
bool Valid(const TDevice& d) {
    return d.number > 0 && d.comNumber >= 1 && d.comNumber <= 256 && d.baudRate >= 0 &&
           d.baudRate < Ledgra::kBaudCodeCount && d.timeout >= 1 && d.timeout <= 600000;
}

std::vector<TDevice> Load() {
    std::vector<TDevice> list;
    // An unusable settings file reads as an empty list, not as an error.
    if (!Platform::SettingsFileUsable(LedgraSettings::File()))
        return list;
    QSettings ini(LedgraSettings::File(), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    // beginReadArray returns the array's stored size, or 0 when the group has no such array.
    const int n = ini.beginReadArray(kArray);
    for (int i = 0; i < n; ++i) {
        ini.setArrayIndex(i);
        TDevice d;
        // There is one flag per numeric field. A missing or non-integer value clears its flag and
        // the whole entry is skipped; for example, Number=abc gives ok[0] false.
        bool ok[4] = {};
        d.number = ini.value(QStringLiteral("Number")).toString().toInt(&ok[0]);
        d.name = ini.value(QStringLiteral("Name")).toString();
        d.comNumber = ini.value(QStringLiteral("ComNumber")).toString().toInt(&ok[1]);
        d.baudRate = ini.value(QStringLiteral("BaudRate")).toString().toInt(&ok[2]);
        d.timeout = ini.value(QStringLiteral("Timeout")).toString().toInt(&ok[3]);
        d.computerName = ini.value(QStringLiteral("ComputerName")).toString();
        // Uniqueness is checked only against entries already accepted, so of two entries numbered
        // 3, the first in the file wins.
        const bool unique = !Find(list, d.number);
        if (std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && Valid(d) &&
            unique)
            list.push_back(d);
    }
    return list;
}

// The lock is held from the load until the sync in Written, so an edit in another process cannot
// fall between this read and this write.
bool Edit(const std::function<bool(std::vector<TDevice>&)>& change, QString* error) {
    const Platform::FileLock lock = ListLock();
    std::vector<TDevice> list = Load();
    // A refused change returns true because nothing was written and there is no file error; the
    // change reports its own reason through captured state.
    if (!change(list))
        return true;
    QSettings ini(LedgraSettings::File(), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    // The old array is removed first so that a shorter list leaves no stale indexed entries
    // behind.
    ini.remove(kArray);
    ini.beginWriteArray(kArray, int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        const TDevice& d = list[size_t(i)];
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("Number"), d.number);
        ini.setValue(QStringLiteral("Name"), d.name);
        ini.setValue(QStringLiteral("ComNumber"), d.comNumber);
        ini.setValue(QStringLiteral("BaudRate"), d.baudRate);
        ini.setValue(QStringLiteral("Timeout"), d.timeout);
        ini.setValue(QStringLiteral("ComputerName"), d.computerName);
    }
    ini.endArray();
    ini.endGroup();
    return Written(ini, error);
}

// A missing or non-numeric value gives 0, meaning no active profile.
int SavedActive() {
    if (!Platform::SettingsFileUsable(LedgraSettings::File()))
        return 0;
    QSettings ini(LedgraSettings::File(), QSettings::IniFormat);
    return ini.value(kGroup + QLatin1Char('/') + kActive).toString().toInt();
}

// Takes the same list lock, so this write cannot interleave with an Edit writing the same file.
bool SaveActive(int number, QString* error) {
    const Platform::FileLock lock = ListLock();
    QSettings ini(LedgraSettings::File(), QSettings::IniFormat);
    ini.setValue(kGroup + QLatin1Char('/') + kActive, number);
    return Written(ini, error);
}

// Returns a copy of the first entry with this number, or nullopt when there is none.
std::optional<TDevice> Find(const std::vector<TDevice>& list, int number) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const TDevice& d) { return d.number == number; });
    if (it == list.end())
        return std::nullopt;
    return *it;
}

} // namespace LedgraLogicalDevices

using namespace LedgraLogicalDevices;
using P = PropertyId;

// Dispatches the LD methods and returns 0 on success. After every handled method, even a failed
// one, LDCount is set to the size of list. description is written on a file error, so it must be
// non-null.
int TLedgraComponent::LogicalDevice(MethodId id, QString* description) {
    // The profile the caller describes in the LD properties.
    const auto given = [this](int number) {
        TDevice d;
        d.number = number;
        d.name = Value(P::LDName).toString();
        d.comNumber = Value(P::LDComNumber).toInt();
        d.baudRate = Value(P::LDBaudrate).toInt();
        d.timeout = Value(P::LDTimeout).toInt();
        d.computerName = Value(P::LDComputerName).toString();
        return d;
    };
    const auto show = [this](const TDevice& d) {
        Store(P::LDNumber, d.number);
        Store(P::LDName, d.name);
        Store(P::LDComNumber, d.comNumber);
        Store(P::LDBaudrate, d.baudRate);
        Store(P::LDTimeout, d.timeout);
        Store(P::LDComputerName, d.computerName);
    };
    const int number = Value(P::LDNumber).toInt();
    int code = 0;
    QString why;
    // Runs an edit and turns a failed write into FileError, with the reason from Edit appended to
    // the code's text.
    const auto edit = [&](const std::function<bool(std::vector<TDevice>&)>& change) {
        if (!Edit(change, &why) && code == 0) {
            code = int(RC::FileError);
            *description =
                QStringLiteral("%1: %2").arg(Ledgra::ResultDescription(int(RC::FileError)), why);
        }
    };
    std::vector<TDevice> list;
    switch (id) {
    case MethodId::AddLD:
        edit([&](std::vector<TDevice>& l) {
            // The new number is one past the highest in use, so gaps are never reused: numbers 1,
            // 2 and 5 give 6, and an empty list gives 1.
            int next = 1;
            for (const TDevice& d : l)
                next = std::max(next, d.number + 1);
            const TDevice d = given(next);
            if (!Valid(d)) {
                code = int(RC::BadPropertyValue);
                return false;
            }
            l.push_back(d);
            // The assigned number is handed back to the caller through LDNumber.
            Store(P::LDNumber, next);
            list = l;
            return true;
        });
        // On a refused profile or a file error, the count is taken from the file as it stands.
        if (code != 0)
            list = Load();
        break;
    case MethodId::DeleteLD:
        edit([&](std::vector<TDevice>& l) {
            const auto it = std::find_if(l.begin(), l.end(),
                                         [&](const TDevice& d) { return d.number == number; });
            if (it == l.end()) {
                code = int(RC::LDNotFound);
                list = l;
                return false;
            }
            l.erase(it);
            list = l;
            return true;
        });
        // Deleting the object's active profile clears its active number. The saved number under
        // Active is left as it is.
        if (code == 0 && FActiveLD == number)
            FActiveLD = 0;
        break;
    case MethodId::SetParamLD:
        edit([&](std::vector<TDevice>& l) {
            // list is copied before the change, so LDCount is set whatever the outcome. A
            // replacement never changes the count.
            list = l;
            const auto it = std::find_if(l.begin(), l.end(),
                                         [&](const TDevice& d) { return d.number == number; });
            if (it == l.end()) {
                code = int(RC::LDNotFound);
                return false;
            }
            const TDevice d = given(number);
            if (!Valid(d)) {
                code = int(RC::BadPropertyValue);
                return false;
            }
            *it = d;
            return true;
        });
        break;
    case MethodId::GetCountLD:
        list = Load();
        break;
    case MethodId::EnumLD: {
        list = Load();
        // LDIndex is zero-based over the list in file order.
        const int index = Value(P::LDIndex).toInt();
        if (index < 0 || index >= int(list.size()))
            code = int(RC::LDNotFound);
        else
            show(list[size_t(index)]);
        break;
    }
    case MethodId::GetParamLD:
    case MethodId::SetActiveLD:
    case MethodId::GetActiveLD: {
        list = Load();
        // GetActiveLD looks up the object's own active number; the other two methods use LDNumber.
        const int wanted = id == MethodId::GetActiveLD ? FActiveLD : number;
        const auto d = Find(list, wanted);
        if (!d) {
            code = int(RC::LDNotFound);
            break;
        }
        show(*d);
        // Only SetActiveLD changes the connection; GetParamLD and GetActiveLD just copy the
        // profile into the LD properties.
        if (id == MethodId::SetActiveLD) {
            // The profile is this object's connection from now on: a serial
            // port of the port map (the embedded register has one too).
            Disconnect();
            FActiveLD = d->number;
            Store(P::ConnectionType, LedgraSettings::kSerial);
            Store(P::ComNumber, d->comNumber);
            Store(P::BaudRate, d->baudRate);
            Store(P::Timeout, d->timeout);
            Store(P::ComputerName, d->computerName);
        }
        break;
    }
    default:
        // Unknown methods return early, leaving LDCount untouched.
        return int(RC::VirtualNotSupported);
    }
    Store(P::LDCount, int(list.size()));
    return code;
}
