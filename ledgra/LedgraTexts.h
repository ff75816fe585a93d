#pragma once
// The texts the register supplies, shown in the language the program
// selected. The register answers in Russian; its texts are messages of the
// component's catalogue, so the component translates a text as it hands it
// to the caller and never changes what the register keeps.

#include <QString>

namespace Ledgra {
// The text in the selected language: its catalogue entry, or a pattern of
// the catalogue it was made from, translated with its arguments; else the
// text itself.
QString ShownText(const QString& text);

// A register's name as the register answers it, shown in the selected
// language: rebuilt from the translated parts of its pattern when it is the
// name the virtual register gives that register (an operation register's
// name is looked up with and without a fiscal storage).
QString ShownCashRegName(int reg, const QString& name);
QString ShownCashRegExName(int reg, const QString& name);
QString ShownOperationRegName(int reg, const QString& name);
} // namespace Ledgra
