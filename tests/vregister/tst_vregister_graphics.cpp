// The virtual register's graphics through the real component: the graphics
// memory and its printing, dot lines, barcodes drawn by the driver and by the
// printer, 2D codes from blocks or a string, each checked on the tape as the
// dots the paper shows.

#include "common/databar/untDataBar.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRGraphics.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRState.h"
#include "vregister/VRTapeImage.h"
#include "vregister/VirtualRegister.h"

#include <QtTest>
#include <ZXing/ReadBarcode.h>

namespace {

constexpr int kBad = int(RC::BadParameters);
constexpr int kLimited = 13; // the printer's DataBar Limited

struct Bench {
    TestDataDir dir;
    TLedgra d{std::make_shared<TLedgraComponent>()};

    std::vector<VRPrinter::TapeRecord> Tape() {
        VRStore s(VR::DefaultRegisterPath());
        return VRPrinter::Tape(s);
    }
    // The matrix of the last dots record.
    VRGraphics::Dots LastDots() {
        const auto tape = Tape();
        for (auto it = tape.rbegin(); it != tape.rend(); ++it)
            if (it->kind == QLatin1String(VRGraphics::kDots))
                return *VRGraphics::Decode(it->data);
        return {};
    }
    int DotsRecords() {
        int n = 0;
        for (const auto& r : Tape())
            n += r.kind == QLatin1String(VRGraphics::kDots);
        return n;
    }
    // The text the last dots record decodes to, read from the tape image.
    QString Decoded() {
        auto tape = Tape();
        std::vector<VRPrinter::TapeRecord> last;
        for (auto it = tape.rbegin(); it != tape.rend(); ++it)
            if (it->kind == QLatin1String(VRGraphics::kDots)) {
                last.push_back(*it);
                break;
            }
        const QImage img =
            VRTapeImage::Render(last, 576, {}).convertToFormat(QImage::Format_Grayscale8);
        ZXing::DecodeHints hints;
        hints.setTryHarder(true);
        hints.setReturnCodabarStartEnd(true);
        const auto r = ZXing::ReadBarcode({img.constBits(), img.width(), img.height(),
                                           ZXing::ImageFormat::Lum, int(img.bytesPerLine())},
                                          hints);
        return r.isValid() ? QString::fromStdWString(r.text()) : QString();
    }
};

QString Hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper()) + QLatin1Char(' ');
}

} // namespace

class TestVRegisterGraphics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void memoryLoadedAndDrawn();
    void memory512AndScale();
    void memoryRefusals();
    void printLine();
    void driverBarcodes_data();
    void driverBarcodes();
    void printerBarcodes_data();
    void printerBarcodes();
    void codes2DFromBlocks();
    void codes2DFromString_data();
    void codes2DFromString();
    void codes2DParameters_data();
    void codes2DParameters();
    void shapeParameters();
    void noPaper();
};

void TestVRegisterGraphics::memoryLoadedAndDrawn() {
    Bench b;
    // Row 1: the leftmost dot; row 2 not loaded; row 3: dots 8..15.
    b.d.SetLineNumber(1);
    b.d.SetLineData(QString(QChar(1)));
    QCOMPARE(b.d.LoadLineData(), 0);
    b.d.SetLineNumber(3);
    b.d.SetLineData(QString(QChar(0)) + QChar(0xFF));
    QCOMPARE(b.d.LoadLineDataEx(), 0);
    b.d.SetFirstLineNumber(1);
    b.d.SetLastLineNumber(3);
    QCOMPARE(b.d.Draw(), 0);
    auto d = b.LastDots();
    QCOMPARE(d.columns, 320);
    QCOMPARE(d.rows, 3);
    QVERIFY(d.At(0, 0));
    QVERIFY(!d.At(1, 0));
    for (int c = 0; c < 320; ++c)
        QVERIFY(!d.At(c, 1));
    for (int c = 0; c < 320; ++c)
        QCOMPARE(d.At(c, 2), c >= 8 && c < 16);

    // A row longer than the buffer's 40 bytes is cut at them.
    b.d.SetLineNumber(2);
    b.d.SetLineData(QString(80, QChar(0xFF)));
    QCOMPARE(b.d.LoadLineData(), 0);
    QCOMPARE(b.d.Draw(), 0);
    QCOMPARE(b.LastDots().columns, 320);
    QVERIFY(b.LastDots().At(319, 1));

    // Several rows in one command, from the line given.
    QByteArray rows(80, '\0');
    rows[40] = char(0x80); // row 11, dot 7
    b.d.SetLineNumber(10);
    b.d.SetLineData(QString::fromLatin1(rows));
    QCOMPARE(b.d.WideLoadLineData(), 0);
    b.d.SetFirstLineNumber(10);
    b.d.SetLastLineNumber(11);
    QCOMPARE(b.d.DrawEx(), 0);
    d = b.LastDots();
    QCOMPARE(d.rows, 2);
    QVERIFY(d.At(7, 1));
    QVERIFY(!d.At(7, 0));
}

void TestVRegisterGraphics::memory512AndScale() {
    Bench b;
    // Two rows of 2 bytes each in the 512 buffer: the first dot of each.
    b.d.SetFirstLineNumber(5);
    b.d.SetLineLength(2);
    b.d.SetLineNumber(2);
    b.d.SetGraphBufferType(1);
    b.d.SetLineData(QString::fromLatin1(QByteArray("\x01\x00\x01\x00", 4)));
    QCOMPARE(b.d.LoadGraphics512(), 0);
    b.d.SetLastLineNumber(6);
    b.d.SetVertScale(3);
    b.d.SetHorizScale(2);
    QCOMPARE(b.d.PrintGraphics512(), 0);
    const auto d = b.LastDots();
    QCOMPARE(d.rows, 2);
    QCOMPARE(d.scaleX, 2);
    QCOMPARE(d.scaleY, 3);
    QCOMPARE(d.columns, 288); // 512 dots cut at the paper: 576 / 2
    QVERIFY(d.At(0, 0) && d.At(0, 1));

    // The tape draws it scaled: dots 0..1 dark, 6 rows tall.
    const QImage img = VRTapeImage::Render(b.Tape(), 576, {});
    QCOMPARE(img.height(), 6);
    QCOMPARE(qGray(img.pixel(1, 5)), 0);
    QCOMPARE(qGray(img.pixel(2, 0)), 255);
}

void TestVRegisterGraphics::memoryRefusals() {
    Bench b;
    // A line beyond the memory, a block whose bytes do not match its rows,
    // a range upside down, no scale.
    b.d.SetLineNumber(1201);
    b.d.SetLineData(QString(QChar(1)));
    QCOMPARE(b.d.LoadLineData(), kBad);
    b.d.SetFirstLineNumber(1);
    b.d.SetLineLength(64);
    b.d.SetLineNumber(2);
    b.d.SetLineData(QString(100, QChar(1)));
    QCOMPARE(b.d.LoadGraphics512(), int(RC::BadLength));
    b.d.SetFirstLineNumber(5);
    b.d.SetLastLineNumber(4);
    QCOMPARE(b.d.Draw(), kBad);
    b.d.SetFirstLineNumber(1);
    b.d.SetLastLineNumber(1);
    b.d.SetVertScale(0);
    b.d.SetHorizScale(1);
    QCOMPARE(b.d.DrawScale(), kBad);
    QCOMPARE(b.DotsRecords(), 0);
}

void TestVRegisterGraphics::printLine() {
    Bench b;
    b.d.SetLineDataHex(QStringLiteral("01 80 "));
    b.d.SetLineNumber(10);
    b.d.SetLineSwapBytes(false);
    QCOMPARE(b.d.PrintLine(), 0);
    auto d = b.LastDots();
    QCOMPARE(d.columns, 16);
    QCOMPARE(d.Height(), 10);
    QVERIFY(d.At(0, 0) && d.At(15, 0) && !d.At(7, 0));
    // Swapped: the leftmost dot of a byte is its bit 7.
    b.d.SetLineSwapBytes(true);
    QCOMPARE(b.d.PrintLine(), 0);
    d = b.LastDots();
    QVERIFY(d.At(7, 0) && d.At(8, 0) && !d.At(0, 0));
    // Bytes set after the hex text are what prints; none is a blank line.
    b.d.SetLineSwapBytes(false);
    b.d.SetLineData(QString());
    QCOMPARE(b.d.PrintLine(), 0);
    QCOMPARE(b.LastDots().columns, 0);
    QCOMPARE(b.LastDots().Height(), 10);
    // Wider than the paper (72 bytes on 576 dots), bad hex, no count.
    b.d.SetLineData(QString(73, QChar(0xFF)));
    QCOMPARE(b.d.PrintLine(), int(RC::OutsidePrintField));
    b.d.SetLineDataHex(QStringLiteral("0G"));
    QCOMPARE(b.d.PrintLine(), kBad);
    b.d.SetLineDataHex(QStringLiteral("FF"));
    b.d.SetLineNumber(0);
    QCOMPARE(b.d.PrintLine(), kBad);
}

void TestVRegisterGraphics::driverBarcodes_data() {
    QTest::addColumn<bool>("graph");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("code");
    QTest::newRow("128C lines") << false << 2 << "12345678" << 0;
    QTest::newRow("128C odd digits") << false << 2 << "1234567" << kBad;
    QTest::newRow("128A lower case") << false << 0 << "abc" << kBad;
    QTest::newRow("128A graph") << true << 0 << "ABC" << kBad;
    QTest::newRow("QR lines") << false << 3 << "ABC" << kBad;
    QTest::newRow("QR graph") << true << 3 << "Тест QR" << 0;
    QTest::newRow("Aztec graph") << true << 11 << "AZTEC 1" << 0;
    QTest::newRow("Code39 graph") << true << 5 << "CODE39" << 0;
    QTest::newRow("ITF14 13 digits") << false << 7 << "1234567890123" << 0;
    QTest::newRow("ITF14 bad check") << false << 7 << "12345678901234" << kBad;
    QTest::newRow("UPCA letters") << false << 8 << "12345ABC" << kBad;
    QTest::newRow("UPCE from UPC-A") << false << 9 << "01200000345" << 0;
    QTest::newRow("UPCE not suppressible") << false << 9 << "123456789012" << kBad;
    QTest::newRow("unknown type") << false << 13 << "1" << kBad;
}

void TestVRegisterGraphics::driverBarcodes() {
    QFETCH(bool, graph);
    QFETCH(int, type);
    QFETCH(QString, data);
    QFETCH(int, code);
    Bench b;
    b.d.SetBarCode(data);
    b.d.SetBarcodeType(type);
    b.d.SetBarWidth(2);
    b.d.SetLineNumber(50);
    b.d.SetBarcodeAlignment(0);
    b.d.SetPrintBarcodeText(3);
    QCOMPARE(graph ? b.d.PrintBarcodeGraph() : b.d.PrintBarcodeLine(), code);
    if (code != 0) {
        QVERIFY(!b.d.ResultCodeDescription().isEmpty());
        QCOMPARE(b.Tape().size(), size_t(0));
        return;
    }
    // Text above and below, the symbol centred between; it decodes.
    const auto tape = b.Tape();
    QCOMPARE(tape.size(), size_t(3));
    QCOMPARE(tape[0].text.trimmed(), data);
    QCOMPARE(tape[2].text.trimmed(), data);
    const auto d = b.LastDots();
    QCOMPARE(d.x, (576 - d.Width()) / 2);
    if (type != 9 && type != 7)
        QCOMPARE(b.Decoded(), data);
}

void TestVRegisterGraphics::printerBarcodes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("UPC-A") << 0 << "123456789012" << 0 << "123456789012";
    QTest::newRow("EAN13") << 2 << "123456789012" << 0 << "1234567890128";
    QTest::newRow("EAN8") << 3 << "1234567" << 0 << "12345670";
    QTest::newRow("CODE39") << 4 << "123456789012" << 0 << "123456789012";
    QTest::newRow("ITF") << 5 << "123456789012" << 0 << "123456789012";
    QTest::newRow("CODABAR") << 6 << "A123456789012D" << 0 << "A123456789012D";
    QTest::newRow("CODE93") << 7 << "123456789012" << 0 << "123456789012";
    QTest::newRow("CODE128") << 8 << "123456789012" << 0 << "123456789012";
    QTest::newRow("PDF417") << 10 << "123456789012" << 0 << "123456789012";
    QTest::newRow("CODE32") << 20 << "12345678" << 0 << "3PRM8N";
    QTest::newRow("EAN13 letters") << 2 << "12345678901A" << kBad << "";
    QTest::newRow("EAN13 bad check") << 2 << "1234567890123" << kBad << "";
    QTest::newRow("DataBar") << 11 << "1234567890123" << 0 << "12345678901231";
    QTest::newRow("DataBar Expanded") << 14 << "(10)AB-12" << 0 << "(10)AB-12";
    QTest::newRow("DataBar 12 digits") << 11 << "123456789012" << kBad << "";
    // No reader here reads Limited: its dots are compared with the symbol.
    QTest::newRow("DataBar Limited") << 13 << "1234567890123" << 0 << "";
    QTest::newRow("DataBar Limited with check digit") << 13 << "04601234567893" << 0 << "";
    QTest::newRow("DataBar Limited, leading 2") << 13 << "2000000000000" << kBad << "";
    QTest::newRow("no such type") << 9 << "1" << kBad << "";
}

void TestVRegisterGraphics::printerBarcodes() {
    QFETCH(int, type);
    QFETCH(QString, data);
    QFETCH(int, code);
    QFETCH(QString, decoded);
    Bench b;
    b.d.SetLineNumber(100);
    b.d.SetBarWidth(2);
    b.d.SetHRIPosition(2);
    b.d.SetFontType(0);
    b.d.SetBarcodeType(type);
    b.d.SetBarCode(data);
    QCOMPARE(b.d.PrintBarcodeUsingPrinter(), code);
    if (code != 0) {
        QCOMPARE(b.Tape().size(), size_t(0));
        return;
    }
    QCOMPARE(b.Tape().back().text.trimmed(), data); // the HRI below
    if (type != kLimited) {
        QCOMPARE(b.Decoded(), decoded);
        return;
    }
    // Module for module, each as wide and tall as the bar width, with ten
    // blank modules at each side.
    const auto e = DataBar::Encode(DataBar::Type::Limited, data.toStdString());
    QVERIFY(e.symbol);
    const auto d = b.LastDots();
    QCOMPARE(d.scaleX, 2);
    QCOMPARE(d.scaleY, 2);
    QCOMPARE(d.columns, e.symbol->width + 20);
    QCOMPARE(d.rows, e.symbol->height);
    for (int y = 0; y < d.rows; ++y)
        for (int x = 0; x < d.columns; ++x) {
            const bool dark = x >= 10 && x < 10 + e.symbol->width && e.symbol->At(x - 10, y);
            QVERIFY2(d.At(x, y) == dark, qPrintable(QStringLiteral("dot %1, %2").arg(x).arg(y)));
        }
}

void TestVRegisterGraphics::codes2DFromBlocks() {
    Bench b;
    QByteArray data;
    for (int i = 0; i < 130; ++i)
        data += char('A' + i % 26);
    auto load = [&](int number, const QByteArray& block) {
        b.d.SetBlockType(0);
        b.d.SetBlockNumber(number);
        b.d.SetBlockDataHex(Hex(block));
        return b.d.LoadBlockData();
    };
    auto print = [&](int length) {
        b.d.SetBarcodeType(1); // DataMatrix
        b.d.SetBarcodeDataLength(length);
        b.d.SetBarcodeStartBlockNumber(0);
        b.d.SetBarcodeParameter3(4);
        b.d.SetBarcodeParameter5(0);
        b.d.SetBarcodeAlignment(0);
        return b.d.Print2DBarcode();
    };
    // Out of order: block 2 before block 1.
    QCOMPARE(load(0, data.left(64)), 0);
    QCOMPARE(load(2, data.mid(128)), kBad);
    // Missing: only block 0 loaded, 130 bytes asked.
    QCOMPARE(print(130), int(RC::NoData));
    QCOMPARE(load(1, data.mid(64, 64)), 0);
    QCOMPARE(load(2, data.mid(128)), 0);
    QCOMPARE(print(130), 0);
    QCOMPARE(b.Decoded(), QString::fromLatin1(data));
    // A new block 0 starts anew: the old blocks 1 and 2 are gone.
    QCOMPARE(load(0, data.left(10)), 0);
    QCOMPARE(print(130), int(RC::NoData));
    QCOMPARE(print(10), 0);
    QCOMPARE(b.Decoded(), QString::fromLatin1(data.left(10)));
    // A block of more than 64 bytes, not hex, an unknown block type.
    QCOMPARE(load(0, QByteArray(65, 'x')), int(RC::BadLength));
    b.d.SetBlockDataHex(QStringLiteral("zz"));
    QCOMPARE(b.d.LoadBlockData(), kBad);
}

void TestVRegisterGraphics::codes2DFromString_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("ecc");
    QTest::addColumn<int>("code");
    QTest::newRow("QR") << 3 << 6 << 2 << 0;
    QTest::newRow("ЕГАИС") << 131 << 4 << 0 << 0;
    QTest::newRow("DataMatrix") << 1 << 3 << 0 << 0;
    QTest::newRow("Aztec") << 2 << 3 << 5 << 0;
    QTest::newRow("PDF417") << 0 << 2 << 2 << 0;
    QTest::newRow("QR ecc 4") << 3 << 4 << 4 << kBad;
    QTest::newRow("dot 9") << 3 << 9 << 0 << kBad;
    QTest::newRow("no such type") << 4 << 3 << 0 << kBad;
}

void TestVRegisterGraphics::codes2DFromString() {
    QFETCH(int, type);
    QFETCH(int, module);
    QFETCH(int, ecc);
    QFETCH(int, code);
    Bench b;
    const QString data = QStringLiteral("https://check.example/?t=20261213T1700&s=100.00");
    b.d.SetBarCode(data);
    b.d.SetBarcodeType(type);
    b.d.SetBarcodeParameter3(module);
    b.d.SetBarcodeParameter5(ecc);
    b.d.SetBarcodeAlignment(1);
    QCOMPARE(b.d.LoadAndPrint2DBarcode(), code);
    if (code != 0)
        return;
    const auto d = b.LastDots();
    QCOMPARE(d.x, 0);
    QCOMPARE(d.scaleX, module);
    // The reader linked here misses this Aztec symbol (a short one it reads,
    // see driverBarcodes); a square symbol is what can be checked of it.
    if (type == 2)
        QCOMPARE(d.columns, d.rows);
    else
        QCOMPARE(b.Decoded(), data);

    // The same as hex bytes, set after the text, wins.
    b.d.SetBlockDataHex(Hex("BYTES 1"));
    QCOMPARE(b.d.LoadAndPrint2DBarcode(), 0);
    if (type != 2)
        QCOMPARE(b.Decoded(), QStringLiteral("BYTES 1"));
}

// Parameters 1, 2 and 4 as each symbology takes them: the size of the
// symbol drawn (columns x rows of modules) and its data read back.
void TestVRegisterGraphics::codes2DParameters_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("params"); // parameters 1, 2 and 4
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("code");
    QTest::addColumn<QSize>("size"); // of the symbol drawn; empty: not checked
    const QString shortText = QStringLiteral("12345");
    const QString longText = QString(60, QLatin1Char('Q'));
    // Version 1 is 21 modules and the quiet zone 4 around.
    QTest::newRow("QR version that fits")
        << 3 << QList<int>{1, 0, 0} << shortText << 0 << QSize(29, 29);
    QTest::newRow("QR version too small")
        << 3 << QList<int>{1, 0, 0} << longText << kBad << QSize();
    QTest::newRow("QR version 41") << 3 << QList<int>{41, 0, 0} << shortText << kBad << QSize();
    QTest::newRow("QR mask 9") << 3 << QList<int>{0, 9, 0} << shortText << kBad << QSize();
    // DataMatrix of 5 digits: 10x10 and a margin of 2; turned, its corner
    // pattern moves but it reads the same.
    QTest::newRow("DataMatrix turned")
        << 1 << QList<int>{0, 1, 0} << shortText << 0 << QSize(14, 14);
    QTest::newRow("DataMatrix turned 4 times")
        << 1 << QList<int>{0, 4, 0} << shortText << kBad << QSize();
    QTest::newRow("PDF417 rows 2") << 0 << QList<int>{0, 2, 0} << shortText << kBad << QSize();
    QTest::newRow("PDF417 columns 31") << 0 << QList<int>{31, 0, 0} << shortText << kBad << QSize();
    QTest::newRow("PDF417 row height 9")
        << 0 << QList<int>{0, 0, 9} << shortText << kBad << QSize();
    QTest::newRow("Aztec 33 layers") << 2 << QList<int>{0, 0, 33} << shortText << kBad << QSize();
}

void TestVRegisterGraphics::codes2DParameters() {
    QFETCH(int, type);
    QFETCH(QList<int>, params);
    QFETCH(QString, data);
    QFETCH(int, code);
    QFETCH(QSize, size);
    Bench b;
    b.d.SetBarCode(data);
    b.d.SetBarcodeType(type);
    b.d.SetBarcodeParameter1(params[0]);
    b.d.SetBarcodeParameter2(params[1]);
    b.d.SetBarcodeParameter3(3);
    b.d.SetBarcodeParameter4(params[2]);
    b.d.SetBarcodeParameter5(0);
    QCOMPARE(b.d.LoadAndPrint2DBarcode(), code);
    if (code != 0)
        return;
    QCOMPARE(QSize(b.LastDots().columns, b.LastDots().rows), size);
    QCOMPARE(b.Decoded(), data);
}

// A PDF417 row is as many modules tall as parameter 4 asks: the symbol's
// height follows it and the symbol reads the same. A DataMatrix turned.
void TestVRegisterGraphics::shapeParameters() {
    Bench b;
    const QString data = QStringLiteral("PDF417 row height");
    b.d.SetBarCode(data);
    b.d.SetBarcodeType(0);
    b.d.SetBarcodeParameter3(2);
    QList<int> heights;
    for (const int rowHeight : {2, 8}) {
        b.d.SetBarcodeParameter4(rowHeight);
        QCOMPARE(b.d.LoadAndPrint2DBarcode(), 0);
        QCOMPARE(b.Decoded(), data);
        heights << b.LastDots().rows;
    }
    // Margins of 2 above and below; the rows of the symbol 4 times taller.
    QCOMPARE(heights[1] - 4, 4 * (heights[0] - 4));

    // DataMatrix parameter 2 turns the symbol clockwise a quarter a step.
    b.d.SetBarcodeType(1);
    b.d.SetBarcodeParameter4(0);
    b.d.SetBarcodeParameter2(0);
    QCOMPARE(b.d.LoadAndPrint2DBarcode(), 0);
    const auto upright = b.LastDots();
    b.d.SetBarcodeParameter2(1);
    QCOMPARE(b.d.LoadAndPrint2DBarcode(), 0);
    const auto turned = b.LastDots();
    QCOMPARE(turned.columns, upright.rows);
    for (int y = 0; y < upright.rows; ++y)
        for (int x = 0; x < upright.columns; ++x)
            QCOMPARE(turned.At(upright.rows - 1 - y, x), upright.At(x, y));
}

void TestVRegisterGraphics::noPaper() {
    Bench b;
    {
        VRStore s(VR::DefaultRegisterPath());
        s.Set(VRState::Key::kFlags, VRState::kDefaultFlags & ~(1 << VRState::FlagReceiptRibbon));
    }
    b.d.SetBarCode(QStringLiteral("123456789012"));
    QCOMPARE(b.d.PrintBarCode(), int(RC::NoReceiptPaper));
    b.d.SetLineDataHex(QStringLiteral("FF"));
    b.d.SetLineNumber(1);
    QCOMPARE(b.d.PrintLine(), int(RC::NoReceiptPaper));
    QCOMPARE(b.Tape().size(), size_t(0));
}

QTEST_MAIN(TestVRegisterGraphics)
#include "tst_vregister_graphics.moc"
