#pragma once
// Files the programs read whole (console scripts, table files, settings) are
// read up to a limit, so a wrong path (/dev/zero, a disk image) gives a
// message instead of exhausting memory or reading for ever.

#include <QByteArray>
#include <QFileInfo>
#include <QIODevice>
#include <optional>

namespace Platform {

inline constexpr qint64 kMaxScriptBytes = 1 << 20;     // ledgra --script
inline constexpr qint64 kMaxTableFileBytes = 16 << 20; // ImportTables
inline constexpr qint64 kMaxSettingsBytes = 1 << 20;   // ledgra.ini, ports.ini

// The whole content of an open device, or nullopt when it holds more than
// limit bytes (a device that never ends, too).
inline std::optional<QByteArray> ReadAtMost(QIODevice& d, qint64 limit) {
    QByteArray bytes = d.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// A settings file to read: missing (the defaults), or a plain file within
// the limit. A device or a huge file is left alone.
inline bool SettingsFileUsable(const QString& path) {
    const QFileInfo fi(path);
    return !fi.exists() || (fi.isFile() && fi.size() <= kMaxSettingsBytes);
}

} // namespace Platform
