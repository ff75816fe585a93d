// The paper tape as a picture: one pixel a dot, the tape's width, lines dark
// where their text is, feeds blank, cuts dashed; the console writes it as PNG.

#include "tests/support/TestDataDir.h"
#include "vregister/VRTapeImage.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <ZXing/ReadBarcode.h>

namespace {

using VRPrinter::FontMetrics;
using VRPrinter::TapeRecord;

std::optional<FontMetrics> Cells(int font) {
    if (font == 1)
        return FontMetrics{576, 12, 24};
    if (font == 7)
        return FontMetrics{576, 16, 32};
    return std::nullopt;
}

TapeRecord Line(const QString& text, int font = 1, bool receipt = true) {
    TapeRecord r;
    r.kind = VRPrinter::kLine;
    r.text = text;
    r.font = font;
    r.receipt = receipt;
    r.journal = !receipt;
    return r;
}
TapeRecord Feed(int lines) {
    TapeRecord r;
    r.kind = VRPrinter::kFeed;
    r.arg = lines;
    return r;
}
TapeRecord Cut() {
    TapeRecord r;
    r.kind = VRPrinter::kCut;
    return r;
}

bool Dark(QRgb p) {
    return qGray(p) < 128;
}
int DarkIn(const QImage& img, int y0, int y1, int x0 = 0, int x1 = -1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < (x1 < 0 ? img.width() : x1); ++x)
            n += Dark(img.pixel(x, y));
    return n;
}

} // namespace

class TestVRegisterTapeImage : public QObject {
    Q_OBJECT
private slots:
    void Layout();
    void Listing_data();
    void Listing();
    void Console();
    void ConsoleCodesDecode();
};

void TestVRegisterTapeImage::Layout() {
    // Font 1 line (24), font 7 line (32), feed of 2 (48), cut (16), a journal
    // line (not on paper), a line of an unknown font (font 1's cell).
    const std::vector<TapeRecord> tape = {Line("ABC"), Line("W", 7),        Feed(2),
                                          Cut(),       Line("J", 1, false), Line("X", 42)};
    const QImage img = VRTapeImage::Render(tape, 576, Cells);
    QCOMPARE(img.width(), 576);
    QCOMPARE(img.height(), 24 + 32 + 48 + VRTapeImage::kCutHeight + 24);

    // Text is dark within its cells only: "ABC" spans three 12-dot cells.
    QVERIFY(DarkIn(img, 0, 24, 0, 36) > 20);
    QCOMPARE(DarkIn(img, 0, 24, 36), 0);
    QVERIFY(DarkIn(img, 24, 56, 0, 16) > 10);
    QCOMPARE(DarkIn(img, 24, 56, 16), 0);
    // The feed is blank paper.
    QCOMPARE(DarkIn(img, 56, 104), 0);
    // The cut: dashes of kDash dots, then gaps of as many, across the tape.
    const int mid = 104 + VRTapeImage::kCutHeight / 2;
    for (int x = 0; x < 576; ++x)
        QCOMPARE(Dark(img.pixel(x, mid)), (x / VRTapeImage::kDash) % 2 == 0);
    // The last line sits right after the cut: the journal line took no paper.
    QVERIFY(DarkIn(img, 104 + VRTapeImage::kCutHeight, img.height()) > 0);

    // Each record adds paper; an empty tape is no picture.
    auto more = tape;
    more.push_back(Line("Z"));
    QCOMPARE(VRTapeImage::Render(more, 576, Cells).height(), img.height() + 24);
    QVERIFY(VRTapeImage::Render({}, 576, Cells).isNull());
    // A line longer than the paper is cut at its edge, not drawn beyond.
    QCOMPARE(VRTapeImage::Render({Line(QString(100, 'M'))}, 576, Cells).width(), 576);
}

void TestVRegisterTapeImage::Listing_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("font");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("arg");
    QTest::newRow("line") << "font 1 | Строка | с чертой"
                          << "line" << 1 << false << true << "Строка | с чертой" << 0;
    QTest::newRow("wide journal") << "font 2x2 КЛ | A"
                                  << "line" << 2 << true << false << "A" << 0;
    QTest::newRow("empty line") << "font 5 | "
                                << "line" << 5 << false << true << "" << 0;
    QTest::newRow("feed") << "(протяжка 3)"
                          << "feed" << 0 << false << true << "" << 3;
    QTest::newRow("cut") << "--- отрезка ---"
                         << "cut" << 0 << false << true << "" << 0;
    QTest::newRow("partial cut") << "--- неполная отрезка ---"
                                 << "cut" << 0 << false << true << "" << 1;
    QTest::newRow("empty tape") << "(лента пуста)"
                                << "" << 0 << false << true << "" << 0;
}

void TestVRegisterTapeImage::Listing() {
    QFETCH(QString, line);
    QFETCH(QString, kind);
    // The listing is what TapeRecord::Format writes: reading it back gives
    // the record again.
    const auto records = VRTapeImage::ParseListing(line);
    if (kind.isEmpty()) {
        QVERIFY(records.empty());
        return;
    }
    QCOMPARE(records.size(), size_t(1));
    const TapeRecord& r = records[0];
    QCOMPARE(r.kind, kind);
    QTEST(r.font, "font");
    QTEST(r.wide, "wide");
    QTEST(r.receipt, "receipt");
    QTEST(r.text, "text");
    QTEST(r.arg, "arg");
    QCOMPARE(r.Format(), line);
}

void TestVRegisterTapeImage::Console() {
    TestDataDir dir;
    const QStringList items = {"--clear-tape",     "StringForPrinting=Строка", "PrintString()",
                               "StringQuantity=2", "FeedDocument()",           "CutType=0",
                               "CutCheck()"};
    auto run = [&](const QStringList& options) {
        QProcess p;
        p.start(QStringLiteral(LEDGRA_CONSOLE),
                QStringList{"--data", dir.Path(), "--connection", "embedded"} + options);
        if (!p.waitForFinished(60000))
            return -1;
        return p.exitCode();
    };
    const QString all = dir.File("all.png"), last = dir.File("last.png");
    QCOMPARE(run(items + QStringList{"--tape-image", all}), 0);
    QCOMPARE(run({"--tape-image", last, "1"}), 0);

    QImage a, l;
    QVERIFY(a.load(all, "PNG"));
    QVERIFY(l.load(last, "PNG"));
    QCOMPARE(a.width(), 576);
    QVERIFY(DarkIn(a, 0, 24) > 0); // the line on top
    // The last record alone is the cut: the line and the feed are left out.
    QCOMPARE(l.height(), VRTapeImage::kCutHeight);
    QVERIFY(a.height() > l.height());
    // A file that cannot be written fails the run.
    QCOMPARE(run({"--tape-image", dir.File("no/such/dir/t.png")}), 1);
}

// A QR Code, a DataMatrix, a CODE128 and a DataBar printed from the console, drawn by
// --tape-image, read back by an independent decoder to exactly their data.
// zbarimg reads no DataMatrix: that symbol is read by another decoder, the
// reader of the library that draws the 2D codes.
void TestVRegisterTapeImage::ConsoleCodesDecode() {
    TestDataDir dir;
    const QString qr = QStringLiteral("https://check.example/?fn=9999078900012345&i=17"),
                  code128 = QStringLiteral("ABC-12345/x"), dm = QStringLiteral("DM 0123456789");
    const QString png = dir.File("codes.png");
    QProcess p;
    p.start(QStringLiteral(LEDGRA_CONSOLE), {"--data",
                                             dir.Path(),
                                             "--connection",
                                             "embedded",
                                             "--clear-tape",
                                             "BarcodeType=3",
                                             "BarcodeParameter3=4",
                                             "BarCode=" + qr,
                                             "LoadAndPrint2DBarcode()",
                                             "BarcodeType=1",
                                             "BarCode=" + dm,
                                             "LoadAndPrint2DBarcode()",
                                             "BarcodeType=8",
                                             "LineNumber=80",
                                             "BarWidth=2",
                                             "HRIPosition=2",
                                             "BarCode=" + code128,
                                             "PrintBarcodeUsingPrinter()",
                                             "BarcodeType=11",
                                             "BarCode=1234567890123",
                                             "PrintBarcodeUsingPrinter()",
                                             "--tape-image",
                                             png});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(out.count(QStringLiteral(": 0 ")), 4);

    QImage img;
    QVERIFY(img.load(png, "PNG"));
    img = img.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
    const auto r = ZXing::ReadBarcode({img.constBits(), img.width(), img.height(),
                                       ZXing::ImageFormat::Lum, int(img.bytesPerLine())},
                                      hints);
    QCOMPARE(QString::fromStdWString(r.text()), dm);

    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        QSKIP("zbarimg is not installed (scripts/setup installs zbar-tools)");
    QProcess z;
    z.start(zbarimg, {"-q", "--raw", png});
    QVERIFY(z.waitForFinished(60000));
    QCOMPARE(z.exitCode(), 0);
    QStringList found =
        QString::fromUtf8(z.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    found.sort();
    // The DataBar as the item number with its check digit, after AI 01.
    QCOMPARE(found, QStringList({"0112345678901231", code128, qr}));
}

QTEST_MAIN(TestVRegisterTapeImage)
#include "tst_vregister_tapeimage.moc"
