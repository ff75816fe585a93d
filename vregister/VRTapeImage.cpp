/*
 * Draws a sequence of tape records into a white RGB32 image at one pixel per printer dot, and
 * rebuilds such records from the register's text listing. Render makes two passes over the
 * records. The first decodes each dots matrix once and adds up every record's height through
 * HeightOf; the second walks down the image, giving each record to DrawDots, DrawLine or DrawCut,
 * and moves y by that same height. CellOf supplies text cell sizes to both passes, so a font the
 * metrics callback rejects falls back the same way in each. ParseListing is independent: it only
 * builds records, which Render can then draw.
 */
#include "vregister/VRTapeImage.h"

#include "vregister/VRGraphics.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <cstring>
#include <limits>

namespace VRTapeImage {

namespace {

using VRPrinter::FontMetrics;
using VRPrinter::TapeRecord;

constexpr FontMetrics kFallback{576, 12, 24}; // font 1's cell

// Tries the asked font first, then font 1, and uses kFallback only when there is no callback or
// neither answer has a positive width and height. A font that is missing or reports zero size
// therefore never reaches the drawing code as an empty cell.
FontMetrics CellOf(const MetricsFn& metrics, int font) {
    if (metrics) {
        if (auto m = metrics(font); m && m->charWidth > 0 && m->charHeight > 0)
            return *m;
        if (auto m = metrics(1); m && m->charWidth > 0 && m->charHeight > 0)
            return *m;
    }
    return kFallback;
}

// The matrix of a dots record: its data, or the data its text carries.
std::optional<VRGraphics::Dots> DotsOf(const TapeRecord& r) {
    // Any other kind gives nullopt, and Render uses that to decide that the record is not drawn as
    // a matrix.
    if (r.kind != QLatin1String(VRGraphics::kDots))
        return std::nullopt;
    // A record read back by ParseListing has no data and carries its matrix in the text.
    if (!r.data.isEmpty())
        return VRGraphics::Decode(r.data);
    return VRGraphics::FromText(r.text);
}

// Every record other than a text line takes paper. A text line takes paper only when it is marked
// for the receipt, so journal-only lines get height 0 and Render skips them.
bool OnPaper(const TapeRecord& r) {
    return r.kind != QLatin1String(VRPrinter::kLine) || r.receipt;
}

// Dots of paper a record takes.
int HeightOf(const TapeRecord& r, const MetricsFn& metrics,
             const std::optional<VRGraphics::Dots>& dots) {
    // The two passes of Render both go through here, so what counts as on paper cannot differ
    // between sizing the image and drawing it.
    if (!OnPaper(r))
        return 0;
    if (dots)
        return dots->Height();
    // A line takes the height of its own font's cell, so lines in different fonts stack at
    // different pitches.
    if (r.kind == QLatin1String(VRPrinter::kLine))
        return CellOf(metrics, r.font).charHeight;
    if (r.kind == QLatin1String(VRPrinter::kFeed))
        return qBound(0, r.arg, 255) * CellOf(metrics, 1).charHeight;
    if (r.kind == QLatin1String(VRPrinter::kCut))
        return kCutHeight;
    return 0;
}

// Draws one character per cell, left to right from x 0. A wide line doubles the cell width.
// Characters that would cross the right edge are dropped, not wrapped.
void DrawLine(QPainter& p, const TapeRecord& r, int y, int width, const FontMetrics& m) {
    const int cellWidth = m.charWidth * (r.wide ? 2 : 1);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace, QFont::NoAntialias);
    // The glyph is about four fifths of the cell height: a 24-dot cell gives a 19-pixel font. It
    // is at least 1, so a tiny cell still yields a valid font.
    f.setPixelSize(qMax(1, m.charHeight * 4 / 5));
    // A glyph fills its cell's width as the printer's does.
    const qreal natural = QFontMetricsF(f).horizontalAdvance(QLatin1Char('M'));
    // Stretch is a percentage of the natural 'M' advance. A 12-dot cell with an 8-pixel 'M' gives
    // 150, and the clamp to 1..4000 keeps very narrow or very wide cells within the range QFont
    // accepts.
    if (natural > 0)
        f.setStretch(qBound(1, int(100 * cellWidth / natural), 4000));
    p.setFont(f);
    int x = 0;
    for (const QChar c : r.text) {
        if (x + cellWidth > width)
            break;
        // Spaces are not drawn but still advance x, so the columns after them stay aligned.
        if (!c.isSpace())
            p.drawText(QRect(x, y, cellWidth, m.charHeight), Qt::AlignCenter, QString(c));
        x += cellWidth;
    }
}

void DrawCut(QPainter& p, const TapeRecord& r, int y, int width) {
    // A partial cut leaves a bridge of paper at the right edge.
    const int end = r.arg ? width - 4 * kDash : width;
    // The mark is 2 dots tall and centred in the kCutHeight band.
    const int mid = y + kCutHeight / 2;
    // Dashes start every 2*kDash dots, and the last one is clipped at end. For a full cut 100 dots
    // wide, dashes start at 0, 16 and so on up to 96, and the last one is 4 dots long. A partial
    // cut stops 32 dots short of the edge.
    for (int x = 0; x < end; x += 2 * kDash)
        p.fillRect(QRect(x, mid - 1, qMin(kDash, end - x), 2), Qt::black);
}

// Each dot of the matrix as scaleX by scaleY printer dots, one scan line of
// a row made once and copied down; what lies past the paper's edge is cut.
void DrawDots(QImage& img, const VRGraphics::Dots& d, int y) {
    const int width = img.width();
    std::vector<QRgb> line(static_cast<size_t>(width));
    for (int r = 0; r < d.rows; ++r) {
        // Each matrix row starts as a white scan line; set dots are painted black into it and then
        // copied scaleY times.
        std::fill(line.begin(), line.end(), qRgb(255, 255, 255));
        bool any = false;
        for (int c = 0; c < d.columns; ++c) {
            if (!d.At(c, r))
                continue;
            // A dot's span begins at the matrix offset d.x plus its column times scaleX. Parts
            // left of 0 or right of the width are clipped, so a matrix wider than the paper loses
            // its right side.
            const int x0 = d.x + c * d.scaleX, x1 = qMin(width, x0 + d.scaleX);
            for (int x = qMax(0, x0); x < x1; ++x)
                line[size_t(x)] = qRgb(0, 0, 0);
            any = any || x0 < width;
        }
        // The image was filled white, so a row with no dot inside the width need not be copied.
        if (!any)
            continue;
        // Whole scan lines are copied with memcpy, which relies on the 4-byte RGB32 format Render
        // creates and on img having the rows Render reserved from Height().
        for (int k = 0; k < d.scaleY; ++k)
            memcpy(img.scanLine(y + r * d.scaleY + k), line.data(), size_t(width) * sizeof(QRgb));
    }
}

} // namespace

// An empty record list, a zero height (for example only journal lines) or a non-positive width all
// give a null image. So does a height whose pixel buffer would exceed an int's worth of bytes.
QImage Render(const std::vector<TapeRecord>& records, int width, const MetricsFn& metrics) {
    std::vector<std::optional<VRGraphics::Dots>> dots;
    dots.reserve(records.size());
    // The sum is kept in 64 bits so the size check before allocation cannot itself overflow. At
    // width 576 the guard allows up to about 932 thousand rows.
    qint64 height = 0;
    for (const TapeRecord& r : records) {
        dots.push_back(DotsOf(r));
        height += HeightOf(r, metrics, dots.back());
    }
    // QImage takes no more rows than an int holds, nor more bytes.
    if (height * width * 4 > std::numeric_limits<int>::max())
        return {};
    if (width <= 0 || height <= 0)
        return {};
    QImage img(width, int(height), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    int y = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const TapeRecord& r = records[i];
        // This must equal the height counted in the first pass, or y would run past the image that
        // was allocated.
        const int h = HeightOf(r, metrics, dots[i]);
        // Journal-only lines and zero-length feeds take no paper and draw nothing.
        if (h == 0)
            continue;
        if (dots[i])
            DrawDots(img, *dots[i], y);
        else if (r.kind == QLatin1String(VRPrinter::kLine))
            DrawLine(p, r, y, width, CellOf(metrics, r.font));
        else if (r.kind == QLatin1String(VRPrinter::kCut))
            DrawCut(p, r, y, width);
        // A feed reaches here without drawing anything: its height is left as white paper.
        y += h;
    }
    return img;
}

// Splits the listing on newlines and keeps only lines that match one of four forms: a text line, a
// dots line, a feed or a cut. Empty and unknown lines are dropped, so the output may be shorter
// than the listing.
std::vector<TapeRecord> ParseListing(const QString& listing) {
    // The groups are the font number, an optional x2 wide mark, an optional journal mark and the
    // text after the bar.
    static const QRegularExpression line(QStringLiteral("^font (\\d+)(x2)?( КЛ)? \\| (.*)$"));
    static const QRegularExpression dots(
        QStringLiteral("^\\[%1\\] (.*)$").arg(QLatin1String(VRGraphics::kDots)));
    static const QRegularExpression feed(QStringLiteral("^\\(протяжка (\\d+)\\)$"));
    std::vector<TapeRecord> out;
    for (const QString& s : listing.split(QLatin1Char('\n'))) {
        TapeRecord r;
        if (const auto m = line.match(s); m.hasMatch()) {
            r.kind = QLatin1String(VRPrinter::kLine);
            r.font = m.captured(1).toInt();
            // The optional group can be missing from a match or captured as empty; either way the
            // line is narrow.
            r.wide = m.hasCaptured(2) && !m.captured(2).isEmpty();
            // A line without the journal mark goes on the receipt, and a line with it goes to the
            // journal only, so exactly one of the two flags is set.
            r.receipt = m.captured(3).isEmpty();
            r.journal = !r.receipt;
            r.text = m.captured(4);
        } else if (const auto g = dots.match(s); g.hasMatch()) {
            r.kind = QLatin1String(VRGraphics::kDots);
            // Only the text is kept; DotsOf decodes the matrix from it later because data stays
            // empty.
            r.text = g.captured(1);
        } else if (const auto f = feed.match(s); f.hasMatch()) {
            r.kind = QLatin1String(VRPrinter::kFeed);
            r.arg = f.captured(1).toInt();
        } else if (s == QStringLiteral("--- отрезка ---") ||
                   s == QStringLiteral("--- неполная отрезка ---")) {
            r.kind = QLatin1String(VRPrinter::kCut);
            // arg 1 marks a partial cut, which DrawCut draws short of the right edge.
            r.arg = s.contains(QStringLiteral("неполная")) ? 1 : 0;
        } else {
            continue;
        }
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace VRTapeImage
