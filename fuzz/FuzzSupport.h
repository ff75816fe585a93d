#pragma once
// What the fuzz targets share: a reader that turns the fuzzer's bytes into
// choices and values, and files the code under test reads by name.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Fuzz {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    size_t Left() const { return FSize - FPos; }
    // Past the end every read gives zeros, so a short input still decides.
    template <typename T> T Get() {
        T v{};
        const size_t n = std::min(sizeof v, Left());
        std::memcpy(&v, FData + FPos, n);
        FPos += n;
        return v;
    }
    uint8_t U8() { return Get<uint8_t>(); }
    QByteArray Take(size_t n) {
        n = std::min(n, Left());
        QByteArray out(reinterpret_cast<const char*>(FData + FPos), qsizetype(n));
        FPos += n;
        return out;
    }
    QByteArray Rest() { return Take(Left()); }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

inline QByteArray AsBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A folder for the whole run, removed at exit; LEDGRA_DATA_DIR points to it
// so the component's files (ledgra.ini, ports.ini) live there.
inline QString DataDir() {
    static QTemporaryDir dir;
    static const bool set = qputenv("LEDGRA_DATA_DIR", QFile::encodeName(dir.path()));
    (void)set;
    return dir.path();
}

// Replaces a file's content. Its time moves on by a second each write, so a
// reader that caches files by size and time (QSettings) reads every one.
inline void WriteFile(const QString& path, const QByteArray& data) {
    static qint64 tick = 0;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        std::abort();
    f.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++tick),
                  QFileDevice::FileModificationTime);
}

} // namespace Fuzz
