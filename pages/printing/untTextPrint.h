#pragma once
// What the text printing pages share: their memos (line count, size limit,
// text files) and the loop that prints a memo line by line; and the character
// tables of the encodings page, as pure functions.

#include <QStringList>

class QPlainTextEdit;
class QWidget;
class TPage;

namespace TextPrint {

// The most characters an edit or memo of these pages takes.
inline constexpr int kMaxTextLength = 4096;

// The memo's lines as an editor counts them: none when empty, and a final
// line break starts no line of its own.
QStringList MemoLines(const QPlainTextEdit* memo);
// Keeps the memo at most maxLength characters, cutting what a change adds
// beyond it.
void LimitLength(QPlainTextEdit* memo, int maxLength = kMaxTextLength);

// The open and save dialogs of the memos ("Текстовые файлы"), started in the
// folder last used for the purpose; empty when cancelled.
QString AskOpenFile(QWidget* parent, const QString& purpose);
QString AskSaveFile(QWidget* parent, const QString& purpose);
// The file's lines replace the memo's (UTF-8); the memo's lines are written
// whole or not at all. Both raise EError with the file's name on failure.
void LoadMemo(QPlainTextEdit* memo, const QString& fileName);
void SaveMemo(const QPlainTextEdit* memo, const QString& fileName);

// Prints each line with PrintStringWithFont (the font already set) while stop
// stays false; a non-zero result ends the handler through the page's Check.
// Yields to the window's messages after every line.
void PrintLines(TPage& page, const QStringList& lines, const bool& stop);

// The screen table of the first 256 character codes: 16 lines "0xHH" and the
// 16 characters from that code (code 0 included).
QStringList CodePageLines();
// The same codes as character references for the register: 32 lines "0xHH"
// and eight "&#n;" each.
QStringList DeviceCodePageLines();
// The Armenian block 0x0530..0x058F: 12 lines of 8, each "0xHHHH: ".
QStringList ArmenianLines();

} // namespace TextPrint
