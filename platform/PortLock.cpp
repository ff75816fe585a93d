/*
 * Takes an exclusive flock() on a lock file that it creates if missing, and keeps it while the
 * object lives. Held() checks that the locked descriptor and the path still name the same file, so
 * a lock file removed by BreakPortLock or BreakPortLocks counts as a broken lock. Moves hand the
 * descriptor over and leave -1 behind, so only one object ever releases it.
 */
#include "platform/PortLock.h"

#include "platform/DataPaths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

FileLock::FileLock(const QString& path, bool wait) {
    const QByteArray name = QFile::encodeName(path);
    // An administrator breaks a lock by removing its file: a lock taken on a
    // file that has meanwhile been removed is no lock, so take it again.
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // On an open or flock failure the object stays unlocked with FFd at -1, and the caller
        // sees this through Locked().
        if (fd < 0)
            return;
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd);
            return;
        }
        FFd = fd;
        FPath = path;
        // If the file was removed between open and flock, the inodes differ, so the loop closes
        // this descriptor and locks the new file.
        if (Held())
            return;
        ::close(fd);
        FFd = -1;
    }
}

bool FileLock::Held() const {
    struct stat held {
    }, now{};
    return FFd >= 0 && ::fstat(FFd, &held) == 0 &&
           ::stat(QFile::encodeName(FPath).constData(), &now) == 0 && held.st_dev == now.st_dev &&
           held.st_ino == now.st_ino;
}

FileLock::~FileLock() {
    Release();
}

FileLock::FileLock(FileLock&& o) noexcept
    : FFd(std::exchange(o.FFd, -1)), FPath(std::move(o.FPath)) {}

FileLock& FileLock::operator=(FileLock&& o) noexcept {
    // Without the self check, Release would close the very descriptor that is about to be taken.
    if (this != &o) {
        Release();
        FFd = std::exchange(o.FFd, -1);
        FPath = std::move(o.FPath);
    }
    return *this;
}

void FileLock::Release() {
    if (FFd >= 0) {
        ::flock(FFd, LOCK_UN);
        ::close(FFd);
        FFd = -1;
    }
}

QString PortLockFile(int comNumber) {
    const QString dir = LedgraDataDir() + QStringLiteral("/locks");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/COM%1.lock").arg(comNumber);
}

bool BreakPortLock(int comNumber) {
    const QString file = PortLockFile(comNumber);
    // A file that does not exist counts as success.
    return !QFile::exists(file) || QFile::remove(file);
}

bool BreakPortLocks() {
    QDir dir(LedgraDataDir() + QStringLiteral("/locks"));
    bool ok = true;
    for (const QString& name :
         dir.entryList({QStringLiteral("COM*.lock")}, QDir::Files | QDir::NoDotAndDotDot))
        ok = dir.remove(name) && ok;
    return ok;
}

} // namespace Platform
