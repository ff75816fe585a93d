#pragma once
// The registration report as text lines: the summary before the registration
// (a label column) and the result after it (label and value pushed apart, as
// the register prints them).

#include "wizard/frame/untRegParams.h"

#include <QString>
#include <QStringList>

class TSlip {
public:
    QStringList FLines;
    int FWidth = 40;
    int FWidth2 = 24;
    bool FRightAligned = false;

    // Centered: the text after (width - length) / 2 blanks, never cut. Else
    // cut into pieces of the width, one line each.
    void AddStr(const QString& text, bool centered = false);
    // Right-aligned form: label, blanks (at least one), value, cut at the
    // width; otherwise AddPair2.
    void AddPair(const QString& label, const QString& value);
    // Label padded to FWidth2, ": ", value, one line.
    void AddPair2(const QString& label, const QString& value);
    void Clear() { FLines.clear(); }

    // The width lines are made with: a width below 1 (a register that gave
    // no font metrics) would cut a text into empty pieces for ever.
    int Width() const;
};

// The characters of a line: 40 when unknown.
inline constexpr int kDefaultLineChars = 40;

// Fills the slip with the registration report of the record: the result form
// starts with the heading and the document's date, number and sign.
void ComposeRegReport(TSlip& slip, const TRegParams& r, bool resultForm);

// The version name of an FFD code ("ФФД 1.05"), empty for an unknown code.
QString FFDVersionName(int code);
