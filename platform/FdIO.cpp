/*
 * Gives errno's system text and the milliseconds left to a deadline, clamped at zero.
 */
#include "platform/FdIO.h"

#include <QElapsedTimer>

#include <cstring>

namespace Platform {

QString ErrnoText(int e) {
    return QString::fromLocal8Bit(strerror(e));
}

int MsLeft(const QElapsedTimer& t, int totalMs) {
    return int(qMax<qint64>(0, totalMs - t.elapsed()));
}

} // namespace Platform
