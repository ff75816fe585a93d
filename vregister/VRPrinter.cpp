// The virtual register's printer: its paper tape and fonts.

#include "vregister/VRPrinter.h"

#include "driver/ResultCodes.h"
#include "vregister/VRFontFile.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRJson.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRState.h"
#include "vregister/VRTableSchema.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

using P = PropertyId;
namespace TP = Ledgra::TextPrint;

// The printer's own state: where the print buffer and the electronic journal
// start on the tape (the last record id before them), whether a non-fiscal
// document is open and the through number of the document titles.
namespace Key {
using K = QLatin1StringView;
// The print buffer is every line record whose id is above this value; ClearPrintBuffer sets it to
// the last id on the tape.
inline constexpr K kBufferFrom{"printer.buffer_from"};
// The electronic journal is every journal record whose id is above this value; ClearJournal moves
// it to the last id.
inline constexpr K kJournalFrom{"printer.journal_from"};
// Set to 1 by OpenNonfiscalDocument and back to 0 only by a successful CloseNonFiscalDocument.
inline constexpr K kNonfiscalOpen{"printer.nonfiscal_open"};
// Raised by one after each title is printed; the new value is reported as OpenDocumentNumber.
inline constexpr K kTitleNumber{"printer.title_number"};
} // namespace Key

// Character cells of the built-in fonts 1..7, in dots.
struct BuiltinFont {
    int charWidth, charHeight;
};
// Indexed by font number minus one. A row in the fonts table with the same number takes precedence
// over these cells, both in Metrics and in the font hash.
constexpr BuiltinFont kBuiltinFonts[] = {
    {12, 24}, // 1: the main font, 48 characters on 576 dots
    {24, 48}, // 2: double width and height
    {9, 17},  // 3: condensed
    {12, 48}, // 4: double height
    {8, 16},  // 5: small
    {24, 24}, // 6: double width
    {16, 32}, // 7: large
};
constexpr int kBuiltinCount = int(std::size(kBuiltinFonts));

// The roll keeps this many records; older ones go, a thousand at a time.
constexpr qint64 kTapeKeep = 100000;

// Feed rejects a count outside 1..kMaxFeed.
constexpr int kMaxFeed = 255;
// The test run's period in minutes: 0..kMaxRunningPeriod.
constexpr int kMaxRunningPeriod = 99;

bool HasReceiptPaper(VRStore& s) {
    return VRState::Flags(s) & (1 << VRState::FlagReceiptRibbon);
}

// Only output to the receipt station needs the receipt-paper flag; a station without the receipt
// ribbon passes even with no paper.
int CheckPaper(VRStore& s, VRPrinter::Station st) {
    return st.receipt && !HasReceiptPaper(s) ? int(RC::NoReceiptPaper) : 0;
}

void Append(VRStore& s, const QDateTime& now, const char* kind, const QString& text, int font,
            bool wide, int arg, VRPrinter::Station st) {
    s.Exec("INSERT INTO tape (kind, text, font, wide, arg, receipt, journal, time) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
           {QString::fromLatin1(kind), text, font, wide, arg, st.receipt, st.journal,
            now.toSecsSinceEpoch()});
    // Every thousandth id past kTapeKeep deletes everything at or below id - kTapeKeep. For
    // example, id 101000 deletes ids up to 1000 and leaves the newest 100000 records. Between
    // trims the roll grows by up to 999 more.
    const qint64 id = s.Scalar("SELECT last_insert_rowid()")->toLongLong();
    if (id % 1000 == 0 && id > kTapeKeep)
        s.Exec("DELETE FROM tape WHERE id <= ?1", {id - kTapeKeep});
}

// The lines as a JSON array for json_each.
QString Texts(const QStringList& lines) {
    VRJson::JsonWriter w;
    w.Begin('[');
    for (const QString& line : lines)
        w.String(line);
    w.End(']');
    return w.Text();
}

// Lines of text, one record each, in one statement: a receipt prints dozens.
void AppendLines(VRStore& s, const QDateTime& now, const QStringList& lines, int font, bool wide,
                 VRPrinter::Station st) {
    // An empty list inserts nothing and leaves last_insert_rowid unchanged, so the trim check
    // below would misfire without this return.
    if (lines.isEmpty())
        return;
    // json_each yields one row per array element, and ORDER BY key keeps array order, so the new
    // ids follow line order. The arg column is always 0 for lines.
    s.Exec("INSERT INTO tape (kind, text, font, wide, arg, receipt, journal, time) "
           "SELECT ?1, value, ?3, ?4, 0, ?5, ?6, ?7 FROM json_each(?2) ORDER BY key",
           {QString::fromLatin1(VRPrinter::kLine), Texts(lines), font, wide, st.receipt, st.journal,
            now.toSecsSinceEpoch()});
    // As Append after each record: the first multiple of a thousand among the
    // new ids past the roll's length trims it.
    const qint64 last = s.Scalar("SELECT last_insert_rowid()")->toLongLong();
    const qint64 trim = last - last % 1000;
    // The trim fires only if the multiple of a thousand is one of the new ids. For example, 3
    // lines ending at 101002 have ids 101000..101002, trim is 101000 > 100999, so ids up to 1000
    // go. With 5 lines ending at 101005, the ids start at 101001, so 101000 is not > 101000 and
    // nothing is deleted.
    if (trim > last - lines.size() && trim > kTapeKeep)
        s.Exec("DELETE FROM tape WHERE id <= ?1", {trim - kTapeKeep});
}

// With neither ribbon requested, output goes to the receipt.
VRPrinter::Station StationOf(VRContext& c) {
    VRPrinter::Station st{c.InBool(P::UseReceiptRibbon), c.InBool(P::UseJournalRibbon)};
    if (!st.receipt && !st.journal)
        st.receipt = true;
    return st;
}

int PrintWith(VRContext& c, int font, bool wrap, bool wide) {
    // CarryStrings turns wrapping on for any of the print methods, not only PrintStringWithWrap.
    return VRPrinter::PrintText(c.Store, c.Now(), c.InStr(P::StringForPrinting), font, StationOf(c),
                                wrap || c.InBool(P::CarryStrings), wide);
}

int PrintString(VRContext& c) {
    return PrintWith(c, 1, false, false);
}
int PrintWideString(VRContext& c) {
    return PrintWith(c, 1, false, true);
}
int PrintStringWithFont(VRContext& c) {
    // An unknown font number is rejected inside PrintText, because Metrics finds no cell for it.
    return PrintWith(c, c.InInt(P::FontType), false, false);
}
int PrintStringWithWrap(VRContext& c) {
    return PrintWith(c, 1, true, false);
}

int FeedDocument(VRContext& c) {
    return VRPrinter::Feed(c.Store, c.Now(), c.InInt(P::StringQuantity), StationOf(c));
}

int CutCheck(VRContext& c) {
    // CutType true asks for a partial cut, which is stored as arg 1 on the cut record.
    return VRPrinter::Cut(c.Store, c.Now(), c.InBool(P::CutType));
}

// The test run prints a recognisable block: a title, the period and rows of
// every printable character, then runs for the period until interrupted.
int Test(VRContext& c) {
    const int period = c.InInt(P::RunningPeriod);
    if (period < 0 || period > kMaxRunningPeriod)
        return int(RC::BadParameters);
    // Font 1 always has metrics, either a loaded font 1 or the first built-in cell, so the
    // optional is never empty here.
    const int width = VRPrinter::Metrics(c.Store, 1)->CharsPerLine();
    QStringList lines{QStringLiteral("ТЕСТОВЫЙ ПРОГОН"),
                      QStringLiteral("Период прогона, мин: %1").arg(period)};
    // Codes 0x21..0x7E, which is 94 characters. Each row continues where the previous one stopped.
    // With width 48, row 1 starts at character 48 and wraps back to 0x21 after 94 characters.
    constexpr int kFirst = 0x21, kPrintable = 0x7F - kFirst;
    for (int row = 0; row < 3; ++row) {
        QString line;
        for (int i = 0; i < width; ++i)
            line += QChar(kFirst + (row * width + i) % kPrintable);
        lines << line;
    }
    const QDateTime now = c.Now();
    if (const int code = VRPrinter::PrintText(c.Store, now, lines.join(QLatin1Char('\n')), 1, {}))
        return code;
    // The deadline is in seconds since the epoch; the status methods treat the test as running
    // while it is later than now. A period of 0 stores now itself, so the test reads as finished
    // at once.
    c.Store.Set(VRState::Key::kPrintTestUntil, now.addSecs(period * 60).toSecsSinceEpoch());
    return 0;
}

int InterruptTest(VRContext& c) {
    const QDateTime now = c.Now();
    // The deadline is cleared in every case, but the interruption line is printed only if a test
    // was still running.
    const bool running = c.Store.GetInt(VRState::Key::kPrintTestUntil) > now.toSecsSinceEpoch();
    c.Store.Set(VRState::Key::kPrintTestUntil, 0);
    if (running)
        return VRPrinter::PrintText(c.Store, now, QStringLiteral("ТЕСТОВЫЙ ПРОГОН ПРЕРВАН"), 1, {});
    return 0;
}

qint64 LastId(VRStore& s) {
    // An empty tape gives 0, so a buffer or journal start of 0 takes in every record.
    return s.Scalar("SELECT coalesce(max(id), 0) FROM tape")->toLongLong();
}

int TableFont(VRStore& s, int field) {
    // Fonts are read from row 1 of the font table, in the field the caller names.
    return int(VRTables::ReadInt(s, TP::kFontTable, 1, field));
}

int PrintLines(VRStore& s, const QDateTime& now, const QStringList& lines, int font) {
    // Nothing to print counts as success. Otherwise the lines are joined and printed wrapped.
    if (lines.isEmpty())
        return 0;
    return VRPrinter::PrintText(s, now, lines.join(QLatin1Char('\n')), font, {}, true);
}

int OpenNonfiscalDocument(VRContext& c) {
    // An open fiscal document blocks a non-fiscal one, and a second open is refused. Opening
    // starts an empty print buffer.
    if (c.Store.GetInt(VRState::Key::kDocumentOpen))
        return int(RC::ReceiptOpen);
    if (c.Store.GetInt(Key::kNonfiscalOpen))
        return int(RC::WrongOperation);
    c.Store.Set(Key::kNonfiscalOpen, 1);
    VRPrinter::ClearPrintBuffer(c.Store);
    return 0;
}

// Closing a non-fiscal document ends it as FinishDocument with the trailer.
int CloseNonFiscalDocument(VRContext& c) {
    if (!c.Store.GetInt(Key::kNonfiscalOpen))
        return int(RC::WrongOperation);
    if (const int code = VRPrinter::FinishDocument(c.Store, c.Now(), true))
        return code;
    c.Store.Set(Key::kNonfiscalOpen, 0);
    return 0;
}

// The title: the document's name and number in the title font; each title
// takes the next through number.
int PrintDocumentTitle(VRContext& c) {
    const int number = c.InInt(P::DocumentNumber);
    if (number < 0)
        return int(RC::BadParameters);
    const QString title =
        QStringLiteral("%1 №%2").arg(c.InStr(P::DocumentName)).arg(number, 4, 10, QLatin1Char('0'));
    if (const int code = VRPrinter::PrintText(c.Store, c.Now(), title,
                                              TableFont(c.Store, TP::kTitleFontField), {}, true))
        return code;
    // The through number advances only after the title has printed.
    const int through = int(c.Store.GetInt(Key::kTitleNumber)) + 1;
    c.Store.Set(Key::kTitleNumber, through);
    c.Out(P::OpenDocumentNumber, through);
    return 0;
}

int PrintCliche(VRContext& c) {
    return PrintLines(c.Store, c.Now(), VRPrinter::Cliche(c.Store),
                      TableFont(c.Store, TP::kClicheFontField));
}

int PrintTrailer(VRContext& c) {
    return PrintLines(c.Store, c.Now(), VRPrinter::Trailer(c.Store),
                      TableFont(c.Store, TP::kTrailerFontField));
}

int OnFinishDocument(VRContext& c) {
    const int mode = c.InInt(P::FinishDocumentMode);
    // Any mode other than the two finish modes is rejected before anything is printed.
    if (mode != TP::WithoutTrailer && mode != TP::WithTrailer)
        return int(RC::BadParameters);
    return VRPrinter::FinishDocument(c.Store, c.Now(), mode == TP::WithTrailer);
}

// An attribute: its value, line by line, wrapped at the main font's width.
int PrintAttribute(VRContext& c) {
    const int number = c.InInt(P::AttributeNumber);
    // The number is only range-checked; it is not printed, and only the value reaches the tape.
    if (number < 0 || number > TP::kMaxAttributeNumber)
        return int(RC::BadParameters);
    return VRPrinter::PrintText(c.Store, c.Now(), c.InStr(P::AttributeValue), 1, {}, true);
}

int ReadPrintBufferLineNumber(VRContext& c) {
    const auto row =
        c.Store.Query("SELECT count(*), coalesce(sum(receipt), 0) FROM tape "
                      "WHERE id > ?1 AND kind = ?2",
                      {c.Store.GetInt(Key::kBufferFrom), QString::fromLatin1(VRPrinter::kLine)});
    // Reports the total number of lines in the buffer, and in LineNumber how many of them went to
    // the receipt (the sum of the receipt flags, each 0 or 1).
    c.Out(P::PrintBufferLineNumber, row[0][0].toInt());
    c.Out(P::LineNumber, row[0][1].toInt());
    return 0;
}

int ReadPrintBufferLine(VRContext& c) {
    const int index = c.InInt(P::LineNumber);
    const int format = c.InInt(P::PrintBufferFormat);
    // The line index is zero-based, and the format must lie in the range AsPrinted..AllPlaces.
    if (index < 0 || format < TP::AsPrinted || format > TP::AllPlaces)
        return int(RC::BadParameters);
    const auto rows = c.Store.Query(
        "SELECT text, font, wide, receipt FROM tape "
        "WHERE id > ?1 AND kind = ?2 ORDER BY id LIMIT 1 OFFSET ?3",
        {c.Store.GetInt(Key::kBufferFrom), QString::fromLatin1(VRPrinter::kLine), index});
    // An index past the last buffered line gives NoData.
    if (rows.empty())
        return int(RC::NoData);
    const VRPrinter::BufferLine line{rows[0][0].toString(), rows[0][1].toInt(), rows[0][2].toBool(),
                                     rows[0][3].toBool()};
    c.Out(P::StringForPrinting, VRPrinter::FormatBufferLine(c.Store, line, format));
    return 0;
}

int OnClearPrintBuffer(VRContext& c) {
    VRPrinter::ClearPrintBuffer(c.Store);
    return 0;
}

// The electronic journal: the lines sent to the journal since it was last
// cleared. Printing puts them on the receipt paper; clearing starts it anew.
int JournalOperation(VRContext& c) {
    const int op = c.InInt(P::OperationType);
    if (op == TP::ClearJournal) {
        // Clearing only moves the start mark; the tape keeps the records.
        c.Store.Set(Key::kJournalFrom, LastId(c.Store));
        return 0;
    }
    if (op != TP::PrintJournal)
        return int(RC::BadParameters);
    const auto rows =
        c.Store.Query("SELECT text, font, wide FROM tape "
                      "WHERE id > ?1 AND kind = ?2 AND journal ORDER BY id",
                      {c.Store.GetInt(Key::kJournalFrom), QString::fromLatin1(VRPrinter::kLine)});
    // Paper is checked once, before any line is copied, so a failure reprints nothing.
    if (const int code = CheckPaper(c.Store, {}))
        return code;
    const QDateTime now = c.Now();
    for (const auto& r : rows)
        Append(c.Store, now, VRPrinter::kLine, r[0].toString(), r[1].toInt(), r[2].toBool(), 0, {});
    return 0;
}

int GetFontMetrics(VRContext& c) {
    const auto m = VRPrinter::Metrics(c.Store, c.InInt(P::FontType));
    if (!m)
        return int(RC::BadParameters);
    c.Out(P::PrintWidth, m->printWidth);
    c.Out(P::CharWidth, m->charWidth);
    c.Out(P::CharHeight, m->charHeight);
    // The count is that of the built-in fonts; loaded fonts do not change it.
    c.Out(P::FontCount, VRPrinter::FontCount(c.Store));
    return 0;
}

// The component reads the file the caller names and sends its bytes.
int LoadFont(VRContext& c) {
    // Latin-1 maps each character to one byte, which turns the string back into the file's bytes.
    const QByteArray data = c.InStr(P::DataBlock).toLatin1();
    const auto font = VRFontFile::Parse(data);
    if (!font)
        return int(RC::BadParameters);
    // Upsert keyed by the font number: loading the same number again replaces its cell size and
    // data.
    c.Store.Exec("INSERT INTO fonts (number, char_width, char_height, data) "
                 "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(number) DO UPDATE SET "
                 "char_width = excluded.char_width, char_height = excluded.char_height, "
                 "data = excluded.data",
                 {font->number, font->charWidth, font->charHeight, data});
    return 0;
}

int ReadFontHash(VRContext& c) {
    // The hash covers every font as the register holds it now.
    QCryptographicHash h(QCryptographicHash::Sha256);
    // For each number: the number and ':', then either the loaded data, the built-in cell size, or
    // nothing, then ';'. Loading or resetting any font therefore changes the hash.
    for (int n = 1; n <= VRFontFile::kMaxFontNumber; ++n) {
        h.addData(QByteArray::number(n) + ':');
        if (const auto data = c.Store.Scalar("SELECT data FROM fonts WHERE number = ?1", {n}))
            h.addData(data->toByteArray());
        else if (n <= kBuiltinCount)
            h.addData(QByteArray::number(kBuiltinFonts[n - 1].charWidth) + 'x' +
                      QByteArray::number(kBuiltinFonts[n - 1].charHeight));
        h.addData(QByteArrayView(";"));
    }
    c.Out(P::FontHashHex, QString::fromLatin1(h.result().toHex().toUpper()));
    return 0;
}

int ResetFont(VRContext& c) {
    // Drops every loaded font; Metrics then falls back to the built-in cells for 1..kBuiltinCount.
    c.Store.Exec("DELETE FROM fonts");
    return 0;
}

} // namespace

namespace VRPrinter {

// Lines show the font, "x2" when wide, and a mark when they did not go to the receipt; feeds show
// their count and cuts their kind. Any other kind is shown as its name in brackets followed by its
// text.
QString TapeRecord::Format() const {
    if (kind == QLatin1String(kLine))
        return QStringLiteral("font %1%2%3 | %4")
            .arg(font)
            .arg(wide ? QStringLiteral("x2") : QString())
            .arg(receipt ? QString() : QStringLiteral(" КЛ"))
            .arg(text);
    if (kind == QLatin1String(kFeed))
        return QStringLiteral("(протяжка %1)").arg(arg);
    if (kind == QLatin1String(kCut))
        return arg ? QStringLiteral("--- неполная отрезка ---") : QStringLiteral("--- отрезка ---");
    return QStringLiteral("[%1] %2").arg(kind, text);
}

std::vector<TapeRecord> Tape(VRStore& s, int lastN) {
    std::vector<TapeRecord> out;
    const auto rows =
        s.Query("SELECT id, kind, text, font, wide, arg, receipt, journal, time, data "
                "FROM (SELECT * FROM tape ORDER BY id DESC LIMIT ?1) ORDER BY id",
                {lastN < 0 ? -1 : lastN});
    out.reserve(rows.size());
    for (const auto& r : rows) {
        TapeRecord t;
        t.id = r[0].toLongLong();
        t.kind = r[1].toString();
        t.text = r[2].toString();
        t.font = r[3].toInt();
        t.wide = r[4].toBool();
        t.arg = r[5].toInt();
        t.receipt = r[6].toBool();
        t.journal = r[7].toBool();
        t.time = QDateTime::fromSecsSinceEpoch(r[8].toLongLong());
        t.data = r[9].toByteArray();
        out.push_back(std::move(t));
    }
    return out;
}

QString FormatTape(VRStore& s, int lastN) {
    QStringList lines;
    for (const TapeRecord& t : Tape(s, lastN))
        lines << t.Format();
    return lines.isEmpty() ? QStringLiteral("(лента пуста)") : lines.join(QLatin1Char('\n'));
}

void ClearTape(VRStore& s) {
    // Removes every record but leaves the buffer and journal start marks as they were.
    s.Exec("DELETE FROM tape");
}

int FontCount(VRStore&) {
    return kBuiltinCount;
}

std::optional<FontMetrics> Metrics(VRStore& s, int font) {
    FontMetrics m;
    // The print width comes from the current profile's maxLineWidth, whichever font is asked for.
    m.printWidth = VRProfile::Current(s).maxLineWidth;
    const auto rows =
        s.Query("SELECT char_width, char_height FROM fonts WHERE number = ?1", {font});
    // A loaded font wins over the built-in cell of the same number. A number that is neither
    // loaded nor in 1..kBuiltinCount gives nullopt.
    if (!rows.empty()) {
        m.charWidth = rows[0][0].toInt();
        m.charHeight = rows[0][1].toInt();
    } else if (font >= 1 && font <= kBuiltinCount) {
        m.charWidth = kBuiltinFonts[font - 1].charWidth;
        m.charHeight = kBuiltinFonts[font - 1].charHeight;
    } else {
        return std::nullopt;
    }
    return m;
}

int PrintText(VRStore& s, const QDateTime& now, const QString& text, int font, Station st,
              bool wrap, bool wide) {
    const auto m = Metrics(s, font);
    if (!m)
        return int(RC::BadParameters);
    // The font and the paper are checked before any record is written, so a failed call leaves the
    // tape unchanged.
    if (const int code = CheckPaper(s, st))
        return code;
    // A wide line holds half as many characters, and never fewer than one: 48 narrow characters
    // become 24 wide ones.
    const int width = qMax(1, wide ? m->CharsPerLine() / 2 : m->CharsPerLine());
    // "\r\n" is tried before "\n" and "\r", so a Windows line end counts as one break and not two.
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList records;
    for (const QString& line : text.split(kBreak)) {
        // Without wrapping, a long line is cut at the width and the rest is lost. Empty lines stay
        // as empty records.
        if (!wrap || line.size() <= width) {
            records << line.left(width);
            continue;
        }
        // Wrapping cuts the line into width-sized pieces: 100 characters at width 48 give 48, 48
        // and 4.
        for (qsizetype at = 0; at < line.size(); at += width)
            records << line.mid(at, width);
    }
    AppendLines(s, now, records, font, wide, st);
    return 0;
}

int Feed(VRStore& s, const QDateTime& now, int lines, Station st) {
    if (lines < 1 || lines > kMaxFeed)
        return int(RC::BadParameters);
    if (const int code = CheckPaper(s, st))
        return code;
    // The feed record's arg holds the line count.
    Append(s, now, kFeed, QString(), 0, false, lines, st);
    return 0;
}

int Cut(VRStore& s, const QDateTime& now, bool partial) {
    if (const int code = CheckPaper(s, {}))
        return code;
    Append(s, now, kCut, QString(), 0, false, partial ? 1 : 0, {});
    // A cut ends the document: its lines leave the print buffer.
    ClearPrintBuffer(s);
    return 0;
}

std::vector<BufferLine> PrintBuffer(VRStore& s) {
    std::vector<BufferLine> out;
    for (const auto& r : s.Query("SELECT text, font, wide, receipt FROM tape "
                                 "WHERE id > ?1 AND kind = ?2 ORDER BY id",
                                 {s.GetInt(Key::kBufferFrom), QString::fromLatin1(kLine)}))
        out.push_back({r[0].toString(), r[1].toInt(), r[2].toBool(), r[3].toBool()});
    return out;
}

void ClearPrintBuffer(VRStore& s) {
    // Lines printed before now drop out of the buffer; the tape keeps them.
    s.Set(Key::kBufferFrom, LastId(s));
}

QString FormatBufferLine(VRStore& s, const BufferLine& line, int format) {
    switch (format) {
    // Drops characters below 0x20 and DEL, then trailing spaces.
    case TP::TextOnly: {
        QString text;
        for (const QChar ch : line.text)
            if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F)
                text += ch;
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    case TP::AllPlaces: {
        const auto m = Metrics(s, line.font);
        // Pads to the line's character width, halved if wide. A longer text is not truncated, and
        // a font without metrics gives width 0, which leaves the text unchanged.
        const int width = m ? (line.wide ? m->CharsPerLine() / 2 : m->CharsPerLine()) : 0;
        return line.text.leftJustified(width, QLatin1Char(' '));
    }
    default:
        // AsPrinted and any other format return the stored text as it is.
        return line.text;
    }
}

namespace {
// Table 4's rows: the cliché first, the trailer's rows (table 1) last.
int TrailerRows(VRStore& s) {
    // The trailer's row count comes from the mode table and is clamped to 0..kTextRows, so the
    // cliché and trailer ranges below never cross.
    return int(std::clamp<qint64>(VRTables::ReadInt(s, TP::kModeTable, 1, TP::kTrailerLinesField),
                                  0, TP::kTextRows));
}
// Both ends are inclusive; first greater than last gives an empty list.
QStringList TextRows(VRStore& s, int first, int last) {
    QStringList rows;
    for (int row = first; row <= last; ++row)
        rows << VRTables::ReadStr(s, TP::kTextTable, row, TP::kTextField);
    return rows;
}
} // namespace

QStringList Cliche(VRStore& s) {
    // The cliché is rows 1..kTextRows - n, where n is the trailer row count. With n = 0 the whole
    // text table is cliché.
    return TextRows(s, 1, TP::kTextRows - TrailerRows(s));
}

QStringList Trailer(VRStore& s) {
    // The trailer is the last n rows; with n = 0 the range is empty.
    return TextRows(s, TP::kTextRows - TrailerRows(s) + 1, TP::kTextRows);
}

int FinishDocument(VRStore& s, const QDateTime& now, bool withTrailer) {
    // The order is: trailer, feed, cut, then clear the buffer, then the cliché. The cliché is
    // printed after the clear, so it opens the next document's buffer.
    if (const int code = CheckPaper(s, {}))
        return code;
    if (withTrailer)
        PrintLines(s, now, Trailer(s), TableFont(s, TP::kTrailerFontField));
    // A feed count of 0 skips the feed; a count outside 1..kMaxFeed is refused inside Feed.
    if (const int feed = int(VRTables::ReadInt(s, TP::kModeTable, 1, TP::kFeedBeforeCutField)))
        Feed(s, now, feed, {});
    const int cut = int(VRTables::ReadInt(s, TP::kModeTable, 1, TP::kCutModeField));
    // Cut mode 0 skips the cut, 2 cuts partially, and any other positive value cuts fully.
    if (cut > 0)
        Cut(s, now, cut == 2);
    // Cut already clears the buffer; this call covers the case where no cut is configured.
    ClearPrintBuffer(s);
    if (VRTables::ReadInt(s, TP::kModeTable, 1, TP::kPrintClicheField))
        PrintLines(s, now, Cliche(s), TableFont(s, TP::kClicheFontField));
    return 0;
}

void AddHandlers(VRHandlerTable& t) {
    // Each assignment replaces any handler already registered for that method id.
    t[MethodId::PrintString] = PrintString;
    t[MethodId::PrintWideString] = PrintWideString;
    t[MethodId::PrintStringWithFont] = PrintStringWithFont;
    t[MethodId::PrintStringWithWrap] = PrintStringWithWrap;
    t[MethodId::FeedDocument] = FeedDocument;
    t[MethodId::CutCheck] = CutCheck;
    t[MethodId::Test] = Test;
    t[MethodId::InterruptTest] = InterruptTest;
    t[MethodId::OpenNonfiscalDocument] = OpenNonfiscalDocument;
    t[MethodId::CloseNonFiscalDocument] = CloseNonFiscalDocument;
    t[MethodId::PrintDocumentTitle] = PrintDocumentTitle;
    t[MethodId::PrintCliche] = PrintCliche;
    t[MethodId::PrintTrailer] = PrintTrailer;
    t[MethodId::FinishDocument] = OnFinishDocument;
    t[MethodId::PrintAttribute] = PrintAttribute;
    t[MethodId::ReadPrintBufferLineNumber] = ReadPrintBufferLineNumber;
    t[MethodId::ReadPrintBufferLine] = ReadPrintBufferLine;
    t[MethodId::ClearPrintBuffer] = OnClearPrintBuffer;
    t[MethodId::JournalOperation] = JournalOperation;
    t[MethodId::GetFontMetrics] = GetFontMetrics;
    t[MethodId::LoadFont] = LoadFont;
    t[MethodId::ReadFontHash] = ReadFontHash;
    t[MethodId::ResetFont] = ResetFont;
}

} // namespace VRPrinter
