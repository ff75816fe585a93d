#pragma once
// The console: sets properties, calls methods and prints results, for
// integrators' scripts and for scripted checks.

#include "driver/LedgraTypes.h"

#include <QStringList>
#include <QTextStream>
#include <optional>
#include <variant>

namespace LedgraConsole {
// Runs the console on arguments (without the program name). Exit status: 0
// when every called method returned 0, 1 when one did not, 2 on a usage error.
int Run(const QStringList& args, QTextStream& out, QTextStream& err);
QString Usage();

// One item of the command line or of a script: Name=Value, Name() or Name?.
struct SetItem {
    const PropertyInfo* property;
    QVariant value;
};
struct CallItem {
    const MethodInfo* method;
};
struct GetItem {
    const PropertyInfo* property;
};
using Item = std::variant<SetItem, CallItem, GetItem>;
// An empty optional with a message on a usage error.
std::optional<Item> ParseItem(const QString& text, QString* error);
// The items of a script file: one a line; blank lines and '#' comments are
// left out.
QStringList ScriptItems(const QByteArray& bytes);
} // namespace LedgraConsole
