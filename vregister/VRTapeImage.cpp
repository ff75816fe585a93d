#include "vregister/VRTapeImage.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>

namespace VRTapeImage {

namespace {

using VRPrinter::FontMetrics;
using VRPrinter::TapeRecord;

constexpr FontMetrics kFallback{576, 12, 24}; // font 1's cell

FontMetrics CellOf(const MetricsFn& metrics, int font) {
    if (metrics) {
        if (auto m = metrics(font); m && m->charWidth > 0 && m->charHeight > 0)
            return *m;
        if (auto m = metrics(1); m && m->charWidth > 0 && m->charHeight > 0)
            return *m;
    }
    return kFallback;
}

bool OnPaper(const TapeRecord& r) {
    return r.kind != QLatin1String(VRPrinter::kLine) || r.receipt;
}

// Dots of paper a record takes.
int HeightOf(const TapeRecord& r, const MetricsFn& metrics) {
    if (!OnPaper(r))
        return 0;
    if (r.kind == QLatin1String(VRPrinter::kLine))
        return CellOf(metrics, r.font).charHeight;
    if (r.kind == QLatin1String(VRPrinter::kFeed))
        return qBound(0, r.arg, 255) * CellOf(metrics, 1).charHeight;
    if (r.kind == QLatin1String(VRPrinter::kCut))
        return kCutHeight;
    return 0;
}

void DrawLine(QPainter& p, const TapeRecord& r, int y, int width, const FontMetrics& m) {
    const int cellWidth = m.charWidth * (r.wide ? 2 : 1);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::Monospace, QFont::NoAntialias);
    f.setPixelSize(qMax(1, m.charHeight * 4 / 5));
    // A glyph fills its cell's width as the printer's does.
    const qreal natural = QFontMetricsF(f).horizontalAdvance(QLatin1Char('M'));
    if (natural > 0)
        f.setStretch(qBound(1, int(100 * cellWidth / natural), 4000));
    p.setFont(f);
    int x = 0;
    for (const QChar c : r.text) {
        if (x + cellWidth > width)
            break;
        if (!c.isSpace())
            p.drawText(QRect(x, y, cellWidth, m.charHeight), Qt::AlignCenter, QString(c));
        x += cellWidth;
    }
}

void DrawCut(QPainter& p, const TapeRecord& r, int y, int width) {
    // A partial cut leaves a bridge of paper at the right edge.
    const int end = r.arg ? width - 4 * kDash : width;
    const int mid = y + kCutHeight / 2;
    for (int x = 0; x < end; x += 2 * kDash)
        p.fillRect(QRect(x, mid - 1, qMin(kDash, end - x), 2), Qt::black);
}

} // namespace

QImage Render(const std::vector<TapeRecord>& records, int width, const MetricsFn& metrics) {
    int height = 0;
    for (const TapeRecord& r : records)
        height += HeightOf(r, metrics);
    if (width <= 0 || height <= 0)
        return {};
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    int y = 0;
    for (const TapeRecord& r : records) {
        const int h = HeightOf(r, metrics);
        if (h == 0)
            continue;
        if (r.kind == QLatin1String(VRPrinter::kLine))
            DrawLine(p, r, y, width, CellOf(metrics, r.font));
        else if (r.kind == QLatin1String(VRPrinter::kCut))
            DrawCut(p, r, y, width);
        y += h;
    }
    return img;
}

std::vector<TapeRecord> ParseListing(const QString& listing) {
    static const QRegularExpression line(QStringLiteral("^font (\\d+)(x2)?( КЛ)? \\| (.*)$"));
    static const QRegularExpression feed(QStringLiteral("^\\(протяжка (\\d+)\\)$"));
    std::vector<TapeRecord> out;
    for (const QString& s : listing.split(QLatin1Char('\n'))) {
        TapeRecord r;
        if (const auto m = line.match(s); m.hasMatch()) {
            r.kind = QLatin1String(VRPrinter::kLine);
            r.font = m.captured(1).toInt();
            r.wide = m.hasCaptured(2) && !m.captured(2).isEmpty();
            r.receipt = m.captured(3).isEmpty();
            r.journal = !r.receipt;
            r.text = m.captured(4);
        } else if (const auto f = feed.match(s); f.hasMatch()) {
            r.kind = QLatin1String(VRPrinter::kFeed);
            r.arg = f.captured(1).toInt();
        } else if (s == QStringLiteral("--- отрезка ---") ||
                   s == QStringLiteral("--- неполная отрезка ---")) {
            r.kind = QLatin1String(VRPrinter::kCut);
            r.arg = s.contains(QStringLiteral("неполная")) ? 1 : 0;
        } else {
            continue;
        }
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace VRTapeImage
