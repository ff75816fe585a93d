/*
 * Asks systemctl for a unit's load and active states and maps the answer onto three states, with a
 * Russian text for each. Anything short of a normal, zero-exit answer within the timeout reads as
 * not installed.
 */
#include "pages/fndocs/untServiceState.h"

#include "platform/Translation.h"

#include <QProcess>

namespace {

// Short: the answer of a local manager comes at once or not at all.
constexpr int kTimeoutMs = 3000;

} // namespace

TServiceState QueryServiceState(const QString& name) {
    QProcess p;
    p.start(QStringLiteral("systemctl"), {QStringLiteral("show"), name + QStringLiteral(".service"),
                                          QStringLiteral("--property=LoadState,ActiveState")});
    // After a timeout, crash or nonzero exit the process may still be running, so it is killed and
    // waited for before returning.
    if (!p.waitForFinished(kTimeoutMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(kTimeoutMs);
        return TServiceState::NotInstalled;
    }
    QString load, active;
    for (const QString& line :
         QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // The offsets skip the prefixes: "LoadState=" has 10 characters and "ActiveState=" has 12.
        if (line.startsWith(QLatin1String("LoadState=")))
            load = line.mid(10).trimmed();
        else if (line.startsWith(QLatin1String("ActiveState=")))
            active = line.mid(12).trimmed();
    }
    if (load.isEmpty() || load == QLatin1String("not-found"))
        return TServiceState::NotInstalled;
    // Only "active" counts as running; any other active state of a loaded unit, such as "inactive"
    // or "failed", gives Stopped.
    return active == QLatin1String("active") ? TServiceState::Running : TServiceState::Stopped;
}

QString ServiceStateText(TServiceState state) {
    switch (state) {
    case TServiceState::Running:
        return Tr("Служба запущена");
    case TServiceState::Stopped:
        return Tr("Служба остановлена");
    default:
        return Tr("Служба не установлена");
    }
}
