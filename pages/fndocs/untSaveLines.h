#pragma once
// The output area's lines written to a text file (UTF-8), whole or not at
// all: a temporary file renamed once written.

#include <QString>

class QPlainTextEdit;

void SaveMemoLines(const QPlainTextEdit* memo, const QString& fileName);
