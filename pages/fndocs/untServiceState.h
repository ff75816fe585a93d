#pragma once
// The state of a service of the operating system, asked read-only of the
// service manager (systemd).

#include <QString>

enum class TServiceState { NotInstalled, Running, Stopped };

// A manager that cannot be asked counts as "not installed".
TServiceState QueryServiceState(const QString& name);
// "Служба не установлена", "Служба запущена", "Служба остановлена".
QString ServiceStateText(TServiceState state);
