#pragma once
// Files the programs read whole (console scripts, table files, settings) are
// read up to a limit, so a wrong path (/dev/zero, a disk image) gives a
// message instead of exhausting memory or reading for ever.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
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
// the limit that holds no serialized value ("@Variant(": the programs write
// none, and a damaged one makes the reader allocate whatever length it
// claims). A device, a huge or a forged file is left alone.
inline bool SettingsFileUsable(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists())
        return true;
    if (!fi.isFile() || fi.size() > kMaxSettingsBytes)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true; // unreadable: the reader reports it
    const auto bytes = ReadAtMost(f, kMaxSettingsBytes);
    return bytes && !bytes->contains("@Variant(");
}

// Takes the lines holding a serialized value out of a settings file the
// programs read through QSettings (they write none; a damaged one makes the
// reader allocate whatever length it claims); the other values stay. True
// when the file had such lines.
inline bool DropSerializedValues(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const auto bytes = ReadAtMost(f, kMaxSettingsBytes);
    f.close();
    if (!bytes || !bytes->contains("@Variant("))
        return false;
    QByteArray kept;
    for (const QByteArray& line : bytes->split('\n'))
        if (!line.contains("@Variant("))
            kept += line + '\n';
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(kept);
        out.commit();
    }
    return true;
}

} // namespace Platform
