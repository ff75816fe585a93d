// The graphics printing pages against a scripted driver: the rows each
// loading method sends and how a failure is put to the operator, the print
// buttons, the barcode pages' bar and cut, the lines, the 2D code blocks; and
// the pages against the embedded virtual register, checked on its tape.

#include "pages/printing/fmu2DBarcode.h"
#include "pages/printing/fmuPDF417.h"
#include "pages/printing/fmuPrintBarcode.h"
#include "pages/printing/fmuPrintBarcodePrinter.h"
#include "pages/printing/fmuPrintImage.h"
#include "pages/printing/fmuPrintImage2.h"
#include "pages/printing/fmuPrintLine.h"
#include "platform/LedgraErrors.h"
#include "tests/support/PageTestSupport.h"
#include "vregister/VRGraphics.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRTapeImage.h"
#include "vregister/VirtualRegister.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace {

// Class name handed to TFakeDriver, which builds the GfxFake that every test reaches through
// F.Fake.
const char kFakeClass[] = "{TEST-FAKE-GRAPHICS}";
using P = PropertyId;

// Answers model parameters from a table and records, at every call, the
// properties a loading loop sets.
class GfxFake : public FakeLedgra {
public:
    // Maps a model parameter number to the value reported for it. A number missing from the map
    // leaves ModelParamValue as the base fake has it.
    QMap<int, QVariant> Params;
    // A snapshot of the three properties a loading loop sets, taken when a method is invoked.
    // LineData is read as a string and turned back into bytes with Latin-1, one byte per
    // character, so the tests can compare raw row bytes such as 0xFF.
    struct Sent {
        QString method;
        int lineNumber, firstLine;
        QByteArray lineData;
    };
    // One entry for every invoked method, in call order, including methods that load nothing.
    QList<Sent> Sends;
    // The parameter value is preset before the snapshot and before the base Invoke, so the page
    // reads it as the call's output. Properties the base fake sets while answering are not part of
    // the snapshot.
    int Invoke(MethodId id) override {
        if (id == MethodId::ReadModelParamValue) {
            const int n = Get(P::ModelParamNumber).toInt();
            if (Params.contains(n))
                Preset(P::ModelParamValue, Params[n]);
        }
        Sends.append({QLatin1String(Ledgra::Info(id).name), Get(P::LineNumber).toInt(),
                      Get(P::FirstLineNumber).toInt(), Get(P::LineData).toString().toLatin1()});
        return FakeLedgra::Invoke(id);
    }
    // Matches on the name from Ledgra::Info, so the argument must be spelled as that name, e.g.
    // "LoadLineData".
    QList<Sent> SendsOf(const char* method) const {
        QList<Sent> r;
        for (const Sent& s : Sends)
            if (s.method == QLatin1String(method))
                r << s;
        return r;
    }
};

// Result code the fake is told to return when a test wants a call to fail; 0 is used for success.
constexpr int kFail = 0x33;

// A white picture with black pixels where given.
QImage Picture(int w, int h, const QList<QPoint>& black) {
    // RGB32 filled with white, so only the listed points are dark pixels.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (const QPoint& p : black)
        img.setPixel(p, qRgb(0, 0, 0));
    return img;
}

// Checks that the modal is a message box whose text has the error prefix and ends with the
// continue question, then presses the given button. A failed QVERIFY here returns only from this
// helper; the test body keeps running and fails through its later checks.
void AnswerQuestion(QWidget* modal, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    QVERIFY(box->text().startsWith(QStringLiteral("Error 51: ")));
    QVERIFY(box->text().endsWith(QStringLiteral("\n\rContinue?")));
    box->button(button)->click();
}

// A fixed byte pattern, i*7+1 truncated to a char. For example, byte 128 is 897 mod 256 = 0x81 and
// byte 129 is 904 mod 256 = 0x88; code2DBlocks relies on these two values.
QByteArray Bytes(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char(i * 7 + 1);
    return b;
}

} // namespace

class TestPrintGraphics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void imageLoadRows();
    void imageLoadAsksOnFailure_data();
    void imageLoadAsksOnFailure();
    void imageLoadEx_data();
    void imageLoadEx();
    void imageLoad512();
    void imageNothingWithoutPicture();
    void imagePrintButtons_data();
    void imagePrintButtons();
    void imageOpenFile_data();
    void imageOpenFile();
    void imageFromFile();
    void barcodePrinterOne();
    void barcodeBarAndCut_data();
    void barcodeBarAndCut();
    void barcodePrinterAll();
    void barcodePrinterOnTape_data();
    void barcodePrinterOnTape();
    void barcodePrinterAllOnRegister();
    void lineHex();
    void blackLine_data();
    void blackLine();
    void code2DBlocks();
    void code2DLabelsAndString();
    void pdf417();
    void codeFileLimit_data();
    void codeFileLimit();
    void onVirtualRegister();

private:
    // One fixture shared by every test; init and cleanup reset it around each test row.
    TFakeDriver<GfxFake> F{kFakeClass};
};

// Registration happens once, before any test, so tests that call UseVirtualRegister can switch to
// the embedded register.
void TestPrintGraphics::initTestCase() {
    F.RegisterWithVirtualRegister();
}

void TestPrintGraphics::init() {
    F.Init();
}

void TestPrintGraphics::cleanup() {
    // Any message the page showed and no test consumed fails the test here. blackLine clears
    // F.Shown after checking the message it expects.
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

// A 100x3 picture with its two corners black. Each row is one LoadLineData call with a 1-based
// LineNumber. The row is always 40 bytes, even though 100 pixels need only 13.
void TestPrintGraphics::imageLoadRows() {
    TfmPrintImage page;
    page.SetPicture(Picture(100, 3, {{0, 0}, {99, 2}}));
    QCOMPARE(Find<QLabel>(page, "lblSize")->text(), QStringLiteral("100x3"));
    Click(page, "btnLoadImage");
    const auto sent = F.Fake->SendsOf("LoadLineData");
    QCOMPARE(sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sent[i].lineNumber, i + 1);
        QCOMPARE(sent[i].lineData.size(), 40); // unclipped
    }
    // Bits fill from the least significant end: pixel x sits in byte x/8 at bit x%8. So x=99 gives
    // byte 12, bit 3.
    QCOMPARE(sent[0].lineData[0], char(1));       // the leftmost pixel: bit 0
    QCOMPARE(sent[2].lineData[12], char(1 << 3)); // x = 99: byte 12, bit 3
    // The progress bar is hidden again once the loop ends.
    QVERIFY(Find<QProgressBar>(page, "ProgressBar")->isHidden());
}

void TestPrintGraphics::imageLoadAsksOnFailure_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("sent");
    // With two rows and only the first call failing, Yes resends row 1 and then sends row 2,
    // making 3 sends. No stops after the single failed send.
    QTest::newRow("Yes sends the row again") << true << 3;
    QTest::newRow("No ends the loop") << false << 1;
}

// Answer queues a single failing result, so only the first LoadLineData fails and exactly one
// question is asked.
void TestPrintGraphics::imageLoadAsksOnFailure() {
    QFETCH(bool, yes);
    QFETCH(int, sent);
    TfmPrintImage page;
    page.SetPicture(Picture(8, 2, {}));
    F.Fake->Answer(MethodId::LoadLineData, kFail);
    TModalAnswer answer(
        [&](QWidget* w) { AnswerQuestion(w, yes ? QMessageBox::Yes : QMessageBox::No); });
    Click(page, "btnLoadImage");
    QCOMPARE(answer.Count, 1);
    const auto s = F.Fake->SendsOf("LoadLineData");
    QCOMPARE(s.size(), sent);
    if (yes)
        QCOMPARE(s[1].lineNumber, 1);
    QVERIFY(Find<QProgressBar>(page, "ProgressBar")->isHidden());
}

void TestPrintGraphics::imageLoadEx_data() {
    // Every row of the 320-pixel picture is 40 bytes. With MaxCmdLength 252, 6 rows (240 bytes) go
    // in one call, 7 (280) do not, so 7 rows go as 6+1. With 30, not even one row fits, yet a row
    // is still sent per call. Block loading starts at the device's FirstDrawLine (5); without it
    // the loop starts at the page's first line (3).
    QTest::addColumn<bool>("blocks");
    QTest::addColumn<int>("maxCmd");
    QTest::addColumn<QList<int>>("lineNumbers");
    QTest::addColumn<QList<int>>("rowsPerCall");
    // 7 rows from the device's first line 5 (blocks) or the page's 3.
    QTest::newRow("blocks of 6") << true << 252 << QList<int>{5, 11} << QList<int>{6, 1};
    QTest::newRow("short commands: a row each")
        << true << 30 << QList<int>{5, 6, 7, 8, 9, 10, 11} << QList<int>{1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("no block loading")
        << false << 252 << QList<int>{3, 4, 5, 6, 7, 8, 9} << QList<int>{1, 1, 1, 1, 1, 1, 1};
}

void TestPrintGraphics::imageLoadEx() {
    QFETCH(bool, blocks);
    QFETCH(int, maxCmd);
    QFETCH(QList<int>, lineNumbers);
    QFETCH(QList<int>, rowsPerCall);
    // The table values are given as the driver reports them: a bool for the capability and strings
    // for the numbers.
    F.Fake->Params = {{int(Ledgra::ModelParam::CapLoadBlockGraphics), blocks},
                      {int(Ledgra::ModelParam::MaxCmdLength), QString::number(maxCmd)},
                      {int(Ledgra::ModelParam::FirstDrawLine), QStringLiteral("5")}};
    TfmPrintImage page;
    Find<QSpinBox>(page, "seFirstLine")->setValue(3);
    page.SetPicture(Picture(320, 7, {{319, 6}}));
    Click(page, "btnLoadImageEx");
    const auto s = F.Fake->SendsOf("LoadLineDataEx");
    QList<int> lines, rows;
    for (const auto& e : s) {
        lines << e.lineNumber;
        // Rows per call are derived from the data size, since every row is 40 bytes.
        rows << int(e.lineData.size() / 40);
    }
    QCOMPARE(lines, lineNumbers);
    QCOMPARE(rows, rowsPerCall);
    // Pixel (319,6) is byte 39, bit 7, so the last byte of the last call is 0x80.
    QCOMPARE(s.last().lineData.right(1), QByteArray(1, char(0x80)));
}

void TestPrintGraphics::imageLoad512() {
    F.Fake->Params = {{int(Ledgra::ModelParam::MaxCmdLength), QStringLiteral("252")}};
    TfmPrintImage page;
    // Index 1 of the buffer combo appears on the driver as GraphBufferType 1.
    Find<QComboBox>(page, "cbGraphicsBuffer")->setCurrentIndex(1);
    Find<QSpinBox>(page, "seFirstLine")->setValue(2);
    page.SetPicture(Picture(512, 7, {}));
    // The last block fails: the loop ends all the same, with no question.
    F.Fake->Answer(MethodId::LoadGraphics512, 0)
        .Answer(MethodId::LoadGraphics512, 0)
        .Answer(MethodId::LoadGraphics512, kFail);
    Click(page, "btnLoad512");
    const auto s = F.Fake->SendsOf("LoadGraphics512");
    // All three blocks are sent even though the last one fails. No TModalAnswer is set, since no
    // question is expected.
    QCOMPARE(s.size(), 3);
    QList<int> first, count;
    for (const auto& e : s) {
        first << e.firstLine;
        count << e.lineNumber;
        QCOMPARE(e.lineData.size(), 64 * e.lineNumber);
    }
    QCOMPARE(first, QList<int>({2, 5, 8}));
    QCOMPARE(count, QList<int>({3, 3, 1}));
    QCOMPARE(F.Fake->Get(P::LineLength).toInt(), 64);
    QCOMPARE(F.Fake->Get(P::GraphBufferType).toInt(), 1);
}

void TestPrintGraphics::imageNothingWithoutPicture() {
    // With no picture set, no loading or conversion button touches the driver: the log stays
    // empty.
    TfmPrintImage page;
    for (const char* b : {"btnMonochrome1", "btnMonochrome2", "btnLoadImage", "btnLoadImageEx",
                          "btnWideLoad", "btnLoad512"})
        Click(page, b);
    QCOMPARE(F.Fake->Log(), QStringList());
}

void TestPrintGraphics::imagePrintButtons_data() {
    // The logs are compared in full and in order. Draw sets only the line range. The other buttons
    // first set the five ribbon flags, and DrawScale and the 512 print also set the vertical and
    // horizontal scale.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    const QStringList ribbons = {"Set UseReceiptRibbon=1", "Set UseJournalRibbon=1",
                                 "Set UseSlipDocument=1", "Set DelayedPrint=0",
                                 "Set UseSlipCheck=0"};
    const QStringList lines = {"Set FirstLineNumber=4", "Set LastLineNumber=9"};
    const QStringList scale = {"Set VertScale=2", "Set HorizScale=3"};
    QTest::newRow("Draw") << "btnDraw" << lines + QStringList{"Call Draw"};
    QTest::newRow("DrawEx") << "btnDrawEx" << ribbons + lines + QStringList{"Call DrawEx"};
    QTest::newRow("DrawScale") << "btnDrawScale"
                               << ribbons + lines + scale + QStringList{"Call DrawScale"};
    QTest::newRow("512") << "btnPrint512"
                         << ribbons + lines + scale + QStringList{"Call PrintGraphics512"};
}

void TestPrintGraphics::imagePrintButtons() {
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    TfmPrintImage page;
    Find<QSpinBox>(page, "seFirstLine")->setValue(4);
    Find<QSpinBox>(page, "seLastLine")->setValue(9);
    Find<QSpinBox>(page, "seVertScale")->setValue(2);
    Find<QSpinBox>(page, "seHorizScale")->setValue(3);
    Click(page, qPrintable(button));
    QCOMPARE(F.Fake->Log(), log);
}

// paramCode is the result ReadModelParamValue returns. On success the first line is the model's
// FirstDrawLine (5) and the last is 5+10-1 = 14 for a 10-row picture. On failure the spin boxes
// keep their values, 1 and 200.
void TestPrintGraphics::imageOpenFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("paramCode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("BMP") << "p.bmp" << 0 << 5 << 14;
    QTest::newRow("PNG") << "p.png" << 0 << 5 << 14;
    QTest::newRow("no first line: fields kept") << "p.bmp" << kFail << 1 << 200;
}

void TestPrintGraphics::imageOpenFile() {
    QFETCH(QString, file);
    QFETCH(int, paramCode);
    QFETCH(int, first);
    QFETCH(int, last);
    const QString path = F.Dir->File(file);
    // QImage::save picks the file format from the suffix, so both BMP and PNG are covered.
    QVERIFY(Picture(30, 10, {{1, 1}}).save(path));
    F.Fake->Params = {{int(Ledgra::ModelParam::FirstDrawLine), QStringLiteral("5")}};
    F.Fake->Answer(MethodId::ReadModelParamValue, paramCode);
    TfmPrintImage page;
    // The file dialog is answered with the saved path; exactly one dialog must appear.
    TModalAnswer answer([&](QWidget* w) { ChooseFile(w, path); });
    Click(page, "btnOpen");
    QCOMPARE(answer.Count, 1);
    QCOMPARE(page.Picture().size(), QSize(30, 10));
    QCOMPARE(Find<QSpinBox>(page, "seFirstLine")->value(), first);
    QCOMPARE(Find<QSpinBox>(page, "seLastLine")->value(), last);
}

void TestPrintGraphics::imageFromFile() {
    // With this page the driver loads the picture file itself; the page only sets the name and
    // flags and then calls LoadImage.
    TfmPrintImage2 page;
    Find<QLineEdit>(page, "edtFileName")->setText("/tmp/p.bmp");
    // The lines the driver reports are shown whatever its result.
    F.Fake->Answer(MethodId::LoadImage, kFail, {{P::FirstLineNumber, 7}, {P::LastLineNumber, 93}});
    Click(page, "btnLoadImage");
    QCOMPARE(F.Fake->Log(),
             QStringList({"Set LineNumber=1", "Set ShowProgress=0", "Set CenterImage=1",
                          "Set FileName=/tmp/p.bmp", "Call LoadImage"}));
    // The first and last lines the fake presets are read back into the spin boxes even though
    // LoadImage returned kFail.
    QCOMPARE(Find<QSpinBox>(page, "seFirstLine")->value(), 7);
    QCOMPARE(Find<QSpinBox>(page, "seLastLine")->value(), 93);
    F.Fake->ClearLog();
    // Draw then prints the range the driver reported.
    Click(page, "btnDraw");
    QCOMPARE(F.Fake->Log(),
             QStringList({"Set FirstLineNumber=7", "Set LastLineNumber=93", "Call Draw"}));
}

void TestPrintGraphics::barcodePrinterOne() {
    TfmPrintBarcodePrinter page;
    auto* type = Find<QComboBox>(page, "cbBarcodeType");
    // The combo lists 18 symbologies. The last one, index 17, is sent as BarcodeType 20, so combo
    // index and type number differ for this entry.
    QCOMPARE(type->count(), 18);
    type->setCurrentIndex(17);
    // PrintWidth 576 is the width the page asks for before printing its full-width bar.
    F.Fake->DefaultAnswer(MethodId::GetFontMetrics, 0, {{P::PrintWidth, 576}});
    Click(page, "btnPrintBarcode");
    QCOMPARE(F.Fake->Get(P::BarcodeType).toInt(), 20); // CODE32
    // The cut comes before the bar on this page.
    QCOMPARE(F.Fake->Calls(), QStringList({"PrintBarcodeUsingPrinter", "FeedDocument", "CutCheck",
                                           "GetFontMetrics", "PrintLine"}));
}

void TestPrintGraphics::barcodeBarAndCut_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("printCode");
    QTest::addColumn<QStringList>("calls");
    // On this page the bar (metrics then PrintLine) comes before the feed and cut. The graphics
    // button instead loads 10 rows with LoadLineData and calls Draw, with no metrics call.
    const QStringList bar = {"GetFontMetrics", "PrintLine"};
    const QStringList cut = {"FeedDocument", "CutCheck"};
    QTest::newRow("EAN13") << "btnPrintBarCode" << 0 << QStringList{"PrintBarCode"} + bar + cut;
    QTest::newRow("lines") << "btnPrintBarcodeLine" << 0
                           << QStringList{"PrintBarcodeLine"} + bar + cut;
    QStringList graph = {"PrintBarcodeGraph"};
    for (int i = 0; i < 10; ++i)
        graph << "LoadLineData";
    QTest::newRow("graphics") << "btnPrintBarcodeGraph" << 0 << graph + QStringList{"Draw"} + cut;
    // When the print returns kFail, nothing follows it.
    QTest::newRow("failed print: no bar, no cut")
        << "btnPrintBarcodeLine" << kFail << QStringList{"PrintBarcodeLine"};
}

void TestPrintGraphics::barcodeBarAndCut() {
    QFETCH(QString, button);
    QFETCH(int, printCode);
    QFETCH(QStringList, calls);
    TfmPrintBarcode page;
    page.Initialize();
    QCOMPARE(Find<QComboBox>(page, "cbBarcodeAlignment")->count(), 3);
    Find<QCheckBox>(page, "chbPrintMaxWidth")->setChecked(true);
    Find<QComboBox>(page, "cbBarcodeType")->setCurrentIndex(7);
    F.Fake->DefaultAnswer(MethodId::GetFontMetrics, 0, {{P::PrintWidth, 576}});
    for (MethodId m : {MethodId::PrintBarCode, MethodId::PrintBarcodeLine})
        F.Fake->DefaultAnswer(m, printCode);
    Click(page, qPrintable(button));
    QCOMPARE(F.Fake->Calls(), calls);
    // 576 dots / 8 = 72 bytes, all 0xFF.
    if (calls.contains("PrintLine")) // the bar: the printer's width in bytes of 255
        QCOMPARE(F.Fake->SendsOf("PrintLine")[0].lineData, QByteArray(72, char(0xFF)));
    // The tenth loaded row, 80 bytes of 0xFF, is the bar of the graphics print.
    if (calls.contains("Draw"))
        QCOMPARE(F.Fake->SendsOf("LoadLineData")[9].lineData, QByteArray(80, char(0xFF)));
    // The EAN13 button always sends type 0; the other buttons send the combo index 7. The failed
    // row has a single call and skips this check.
    if (calls.size() > 1)
        QCOMPARE(F.Fake->Get(P::BarcodeType).toInt(), button == "btnPrintBarCode" ? 0 : 7);
}

// The run prints 17 barcodes, two PrintString calls each (34), and ends with feed and cut. The
// last type sent is 17, so the 18th combo entry is not part of the run.
void TestPrintGraphics::barcodePrinterAll() {
    TfmPrintBarcodePrinter page;
    Find<QCheckBox>(page, "chbPrintMaxWidth")->setChecked(false);
    Click(page, "btnPrintAll");
    QCOMPARE(F.Fake->CallCount(MethodId::PrintBarcodeUsingPrinter), 17);
    QCOMPARE(F.Fake->CallCount(MethodId::PrintString), 34);
    QCOMPARE(F.Fake->Calls().mid(F.Fake->Calls().size() - 2),
             QStringList({"FeedDocument", "CutCheck"}));
    QCOMPARE(F.Fake->Get(P::BarcodeType).toInt(), 17);

    // A failed barcode ends the run: no cut.
    F.Fake->ClearLog();
    // Queued results: the first barcode succeeds and the second fails. The run stops at the failed
    // call, with no cut after it.
    F.Fake->Answer(MethodId::PrintBarcodeUsingPrinter, 0)
        .Answer(MethodId::PrintBarcodeUsingPrinter, kFail);
    Click(page, "btnPrintAll");
    QCOMPARE(F.Fake->Calls().last(), QStringLiteral("PrintBarcodeUsingPrinter"));
    QCOMPARE(F.Fake->CallCount(MethodId::PrintBarcodeUsingPrinter), 2);
}

// The newest print on the embedded register's tape drawn as the tape window
// draws it, and read by an independent reader; "<unread>" when it reads
// nothing.
QString ReadNewestPrint(ZXing::BarcodeFormats formats) {
    // Walks the tape back from its end to the newest dots record and renders only that one, 576
    // dots wide, with font metrics taken from the same store.
    VRStore s(VR::DefaultRegisterPath());
    const auto tape = VRPrinter::Tape(s);
    auto it = tape.rbegin();
    while (it != tape.rend() && it->kind != QLatin1String(VRGraphics::kDots))
        ++it;
    if (it == tape.rend())
        return QStringLiteral("<no print>");
    const QImage img = VRTapeImage::Render({*it}, 576, [&](int font) {
                           return VRPrinter::Metrics(s, font);
                       }).convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    // bytesPerLine is passed as the row stride because QImage rows are padded to 4-byte boundaries
    // and can be wider than the image.
    const auto r = ZXing::ReadBarcode({img.constBits(), img.width(), img.height(),
                                       ZXing::ImageFormat::Lum, int(img.bytesPerLine())},
                                      hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QStringLiteral("<unread>");
}

// Every symbology the printer draws, through the page's button on the
// embedded register, read back from the tape.
void TestPrintGraphics::barcodePrinterOnTape_data() {
    // index is the printer page's combo index, data is what is typed in, format limits what the
    // reader looks for, and read is the text expected back. Rows whose read value is longer than
    // data expect the check digit the printed code carries; the UPC-E rows expect the 8-digit form
    // even from 12-digit UPC-A input.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("read");
    using F = ZXing::BarcodeFormat;
    QTest::newRow("UPC-A") << 0 << "123456789012" << int(F::UPCA) << "123456789012";
    QTest::newRow("UPC-E of UPC-A") << 1 << "012345000065" << int(F::UPCE) << "01234565";
    QTest::newRow("UPC-E") << 1 << "01234565" << int(F::UPCE) << "01234565";
    QTest::newRow("EAN13") << 2 << "460123456789" << int(F::EAN13) << "4601234567893";
    QTest::newRow("CODE128") << 8 << "ABC-12345/x" << int(F::Code128) << "ABC-12345/x";
    QTest::newRow("DataBar") << 10 << "1234567890123" << int(F::DataBar) << "12345678901231";
    QTest::newRow("DataBar Truncated")
        << 11 << "04601234567893" << int(F::DataBar) << "04601234567893";
    QTest::newRow("DataBar Expanded")
        << 13 << "(01)04601234567893" << int(F::DataBarExpanded) << "(01)04601234567893";
    QTest::newRow("DataBar Stacked")
        << 14 << "1234567890123" << int(F::DataBar) << "12345678901231";
    QTest::newRow("DataBar Stacked Omni")
        << 15 << "1234567890123" << int(F::DataBar) << "12345678901231";
    QTest::newRow("DataBar Expanded Stacked")
        << 16 << "(01)04601234567893(21)ABCDEFGH" << int(F::DataBarExpanded)
        << "(01)04601234567893(21)ABCDEFGH";
}

void TestPrintGraphics::barcodePrinterOnTape() {
    QFETCH(int, index);
    QFETCH(QString, data);
    QFETCH(int, format);
    QFETCH(QString, read);
    // These rows run on the embedded register, so the check is made on the printed tape rather
    // than on a call log.
    F.UseVirtualRegister();
    TfmPrintBarcodePrinter page;
    Find<QComboBox>(page, "cbBarcodeType")->setCurrentIndex(index);
    Find<QLineEdit>(page, "edtBarcode")->setText(data);
    // The cut and the full-width bar are switched off before printing; ReadNewestPrint then reads
    // whichever dots record is newest.
    Find<QCheckBox>(page, "chbCutPaper")->setChecked(false);
    Find<QCheckBox>(page, "chbPrintMaxWidth")->setChecked(false);
    Click(page, "btnPrintBarcode");
    QCOMPARE(ReadNewestPrint(ZXing::BarcodeFormat(format)), read);
}

// "Печатать все штрих-коды" on the embedded register: every sample is printed
// in turn under its caption, and the paper is cut at the end.
void TestPrintGraphics::barcodePrinterAllOnRegister() {
    F.UseVirtualRegister();
    TfmPrintBarcodePrinter page;
    Find<QCheckBox>(page, "chbPrintMaxWidth")->setChecked(false);
    Click(page, "btnPrintAll");
    VRStore s(VR::DefaultRegisterPath());
    const auto tape = VRPrinter::Tape(s);
    // Each caption is the trimmed text of the newest printed line before a dots record. So one
    // caption per dots record shows both the order of the samples and that each sample printed as
    // a single picture.
    QStringList captions; // the line above each symbol
    QString line;
    for (const auto& r : tape) {
        if (r.kind == QLatin1String(VRPrinter::kLine))
            line = r.text.trimmed();
        else if (r.kind == QLatin1String(VRGraphics::kDots))
            captions << line;
    }
    QCOMPARE(captions,
             QStringList(
                 {"UPC-A:", "UPC-E:", "EAN13:", "EAN8:", "CODE39:", "ITF25:", "CODABAR:", "CODE93:",
                  "CODE128:", "PDF417:", "GS1 DataBar Omnidirectional:", "GS1 DataBar Truncated:",
                  "GS1 DataBar Limited:", "GS1 DataBar Expanded:", "GS1 DataBar Stacked:",
                  "GS1 DataBar Stacked Omnidirectional:", "GS1 DataBar Expanded Stacked:"}));
    QVERIFY(!tape.empty());
    // The tape must end with the cut record.
    QCOMPARE(tape.back().kind, QString::fromLatin1(VRPrinter::kCut));
}

void TestPrintGraphics::lineHex() {
    TfmPrintLine page;
    // With the page's defaults: five ribbon flags, twelve FF bytes in hex, each followed by a
    // space, line number 10 and no byte swap, in that order.
    Click(page, "btnPrintLine");
    QCOMPARE(F.Fake->Log(),
             QStringList({"Set UseReceiptRibbon=1", "Set UseJournalRibbon=1",
                          "Set UseSlipDocument=1", "Set DelayedPrint=0", "Set UseSlipCheck=0",
                          "Set LineDataHex=FF FF FF FF FF FF FF FF FF FF FF FF ",
                          "Set LineNumber=10", "Set LineSwapBytes=0", "Call PrintLine"}));
}

void TestPrintGraphics::blackLine_data() {
    // MaxLineWidth is in dots, so 576 allows 72 bytes and 73 is refused. A length of 0 still makes
    // one PrintLine call with no data, and a negative length is sent as 0 bytes. A width of "0"
    // makes the page take the width from GetFontMetrics: 384 dots, 48 bytes.
    QTest::addColumn<QString>("maxLineWidth");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("sentBytes"); // -1: refused
    QTest::newRow("576 dots: 72 bytes fit") << "576" << 72 << 72;
    QTest::newRow("73 bytes do not") << "576" << 73 << -1;
    QTest::newRow("length 0: lines of no data") << "576" << 0 << 0;
    QTest::newRow("negative length: zero bytes") << "576" << -5 << 0;
    QTest::newRow("no width: from the font") << "0" << 48 << 48;
    QTest::newRow("no width: font 384 dots") << "0" << 49 << -1;
}

void TestPrintGraphics::blackLine() {
    QFETCH(QString, maxLineWidth);
    QFETCH(int, length);
    QFETCH(int, sentBytes);
    F.Fake->Params = {{int(Ledgra::ModelParam::MaxLineWidth), maxLineWidth}};
    F.Fake->DefaultAnswer(MethodId::GetFontMetrics, 0, {{P::PrintWidth, 384}});
    TfmPrintLine page;
    Find<QSpinBox>(page, "seBlackLineLength")->setValue(length);
    Click(page, "btnPrintBlackLine");
    const auto s = F.Fake->SendsOf("PrintLine");
    // A refused length shows the message and sends nothing. The message is cleared here so cleanup
    // does not fail.
    if (sentBytes < 0) {
        QCOMPARE(F.Shown, QStringList{"Неверная длина линии"});
        F.Shown.clear();
        QVERIFY(s.isEmpty());
        return;
    }
    QCOMPARE(s.size(), 1);
    QCOMPARE(s[0].lineData, QByteArray(sentBytes, char(0xFF)));
    // The black line is always printed at line number 20.
    QCOMPARE(s[0].lineNumber, 20);
    // GetFontMetrics is called only when the model reports no width.
    QCOMPARE(F.Fake->CallCount(MethodId::GetFontMetrics), maxLineWidth == "0" ? 1 : 0);
}

void TestPrintGraphics::code2DBlocks() {
    Tfm2DBarcode page;
    // Nothing opened: nothing sent, the length 0.
    Find<QSpinBox>(page, "seBarcodeDataLength")->setValue(9);
    Click(page, "btnLoadData");
    QCOMPARE(F.Fake->Calls(), QStringList());
    QCOMPARE(Find<QSpinBox>(page, "seBarcodeDataLength")->value(), 0);

    const QString path = F.Dir->File("code.bin");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(Bytes(130));
    f.close();
    page.OpenFile(path);
    QCOMPARE(Find<QLineEdit>(page, "edtFileStatus")->text(),
             QStringLiteral("Файл открыт, длина 130 байт"));
    Find<QSpinBox>(page, "seStartBlock")->setValue(4);
    // 130 bytes go in 64-byte blocks, 64+64+2, numbered 0, 1 and 2 even though the start block was
    // set to 4. Afterwards the start field reads 0 and the length field reads 130.
    Click(page, "btnLoadData");
    QStringList hex;
    QList<int> numbers;
    for (const QString& e : F.Fake->Log()) {
        if (e.startsWith("Set BlockDataHex="))
            hex << e.mid(17);
        if (e.startsWith("Set BlockNumber="))
            numbers << e.mid(16).toInt();
    }
    QCOMPARE(numbers, QList<int>({0, 1, 2}));
    QCOMPARE(hex.size(), 3);
    // Each byte is written as two hex digits and a space, so a 64-byte block is 192 characters.
    QCOMPARE(hex[0].size(), 64 * 3);
    // The last block holds bytes 128 and 129 of the pattern, 0x81 and 0x88, so it reads "81 88 ".
    QCOMPARE(hex[2], QStringLiteral("%1 %2 ")
                         .arg(uchar(Bytes(130)[128]), 2, 16, QLatin1Char('0'))
                         .arg(uchar(Bytes(130)[129]), 2, 16, QLatin1Char('0'))
                         .toUpper());
    QCOMPARE(Find<QSpinBox>(page, "seBarcodeDataLength")->value(), 130);
    QCOMPARE(Find<QSpinBox>(page, "seStartBlock")->value(), 0);

    // A failed block ends the loading.
    F.Fake->ClearLog();
    // The second block fails, so the third is never sent.
    F.Fake->Answer(MethodId::LoadBlockData, 0).Answer(MethodId::LoadBlockData, kFail);
    Click(page, "btnLoadData");
    QCOMPARE(F.Fake->CallCount(MethodId::LoadBlockData), 2);
}

void TestPrintGraphics::code2DLabelsAndString() {
    Tfm2DBarcode page;
    auto* type = Find<QComboBox>(page, "cbBarcodeType");
    // The parameter labels follow the selected type: index 3 renames the third and fourth
    // parameters.
    QCOMPARE(Find<QLabel>(page, "lblParameter1")->text(), QStringLiteral("Количество столбцов:"));
    type->setCurrentIndex(3);
    QCOMPARE(Find<QLabel>(page, "lblParameter3")->text(), QStringLiteral("Размер точки, 3-8:"));
    QCOMPARE(Find<QLabel>(page, "lblParameter4")->text(), QStringLiteral("Не используется"));
    type->setCurrentIndex(4);
    // Index 4 carries type 131 as its item data, and that value, not the index, is sent as
    // BarcodeType.
    QCOMPARE(type->currentData().toInt(), 131);

    Find<QLineEdit>(page, "edtBarcode")->setText("QR text");
    Find<QCheckBox>(page, "chbCutPaper")->setChecked(true);
    // The string's print leaves its result to the main window: the cut follows.
    F.Fake->Answer(MethodId::LoadAndPrint2DBarcode, kFail);
    Click(page, "btnPrintFromString");
    QCOMPARE(F.Fake->Calls(), QStringList({"LoadAndPrint2DBarcode", "FeedDocument", "CutCheck"}));
    QCOMPARE(F.Fake->Get(P::BarCode).toString(), QStringLiteral("QR text"));
    QCOMPARE(F.Fake->Get(P::BarcodeType).toInt(), 131);
    QCOMPARE(F.Fake->Get(P::BarcodeParameter3).toInt(), 6);
    QCOMPARE(F.Fake->Get(P::BarcodeParameter5).toInt(), 2);
}

void TestPrintGraphics::pdf417() {
    const QString path = F.Dir->File("p.bin");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x01\x02\xFF", 3));
    f.close();
    TfmPDF417 page;
    page.OpenFile(path);
    Click(page, "btnPrint");
    // Three bytes, each sent as two upper-case hex digits and a space.
    QCOMPARE(F.Fake->Get(P::BlockDataHex).toString(), QStringLiteral("01 02 FF "));
    QCOMPARE(F.Fake->Get(P::BarcodeType).toInt(), 0);
    QCOMPARE(F.Fake->Get(P::BarcodeParameter3).toInt(), 3);
    QCOMPARE(F.Fake->Get(P::BarcodeParameter4).toInt(), 3);
    QCOMPARE(F.Fake->Calls(), QStringList({"LoadAndPrint2DBarcode", "FeedDocument", "CutCheck"}));
    F.Fake->ClearLog();
    // The cut button alone sends just the feed and the cut.
    Click(page, "btnCut");
    QCOMPARE(F.Fake->Calls(), QStringList({"FeedDocument", "CutCheck"}));
}

// The data file of both 2D code pages is read up to the largest length a
// code takes; a larger one, or one that cannot be read, is refused with a
// message and the data opened before stays.
void TestPrintGraphics::codeFileLimit_data() {
    QTest::addColumn<bool>("pdf417");
    // "small" (3 bytes) is always opened first. "largest" is 65535 bytes and is accepted. "big" is
    // 65536 bytes, and "missing" is never written. The last two throw, and the status still shows
    // the 3-byte file.
    QTest::addColumn<QString>("file"); // "big", "largest", "missing"
    QTest::addColumn<QString>("status");
    for (const bool pdf : {false, true}) {
        const char* page = pdf ? "PDF417" : "2D";
        QTest::addRow("%s: largest", page)
            << pdf << "largest" << QStringLiteral("Файл открыт, длина 65535 байт");
        QTest::addRow("%s: one byte more", page)
            << pdf << "big" << QStringLiteral("Файл открыт, длина 3 байт");
        QTest::addRow("%s: missing", page)
            << pdf << "missing" << QStringLiteral("Файл открыт, длина 3 байт");
    }
}

void TestPrintGraphics::codeFileLimit() {
    QFETCH(bool, pdf417);
    QFETCH(QString, file);
    QFETCH(QString, status);
    // The QFile closes when the lambda returns, so the bytes are on disk before a page opens them.
    // A failed QVERIFY here returns only from the lambda.
    const auto write = [&](const QString& name, qsizetype size) {
        QFile f(F.Dir->File(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'A'));
    };
    write("small", 3);
    write("largest", 65535);
    write("big", 65536);
    Tfm2DBarcode code;
    TfmPDF417 pdf;
    // Both pages are built in every row; the reference picks the one whose status field is
    // checked.
    QWidget& page = pdf417 ? static_cast<QWidget&>(pdf) : code;
    const auto open = [&](const QString& name) {
        if (pdf417)
            pdf.OpenFile(F.Dir->File(name));
        else
            code.OpenFile(F.Dir->File(name));
    };
    open("small");
    if (file == QLatin1String("largest"))
        open(file);
    else
        QVERIFY_THROWS_EXCEPTION(EError, open(file));
    QCOMPARE(Find<QLineEdit>(page, "edtFileStatus")->text(), status);
}

// Through the pages' own buttons on the embedded register: a picture loaded
// by each method and printed, and a 2D code loaded from a 130-byte file in
// blocks; each shows on the tape as the dots sent.
void TestPrintGraphics::onVirtualRegister() {
    F.UseVirtualRegister();
    // Decodes the newest dots record on the tape, or returns empty Dots when the tape has none.
    auto lastDots = [] {
        VRStore s(VR::DefaultRegisterPath());
        const auto tape = VRPrinter::Tape(s);
        for (auto it = tape.rbegin(); it != tape.rend(); ++it)
            if (it->kind == QLatin1String(VRGraphics::kDots))
                return *VRGraphics::Decode(it->data);
        return VRGraphics::Dots{};
    };
    TfmPrintImage image;
    image.SetPicture(Picture(64, 4, {{0, 0}, {63, 3}}));
    Find<QSpinBox>(image, "seFirstLine")->setValue(1);
    Find<QSpinBox>(image, "seLastLine")->setValue(4);
    for (const char* load : {"btnLoadImage", "btnLoadImageEx", "btnWideLoad"}) {
        Click(image, load);
        Click(image, "btnDraw");
        const auto d = lastDots();
        QCOMPARE(d.rows, 4);
        QVERIFY2(d.At(0, 0) && d.At(63, 3) && !d.At(1, 0), load);
    }
    // The 512 path uses buffer index 1 for both loading and printing, and the last corner pixel
    // must come through.
    Find<QComboBox>(image, "cbGraphicsBuffer")->setCurrentIndex(1);
    Click(image, "btnLoad512");
    Click(image, "btnPrint512");
    QVERIFY(lastDots().At(63, 3));

    // The driver loads a picture file by itself: the component sends its bytes.
    const QString bmp = F.Dir->File("p.bmp");
    QVERIFY(Picture(16, 5, {{15, 4}}).save(bmp));
    TfmPrintImage2 fromFile;
    Find<QLineEdit>(fromFile, "edtFileName")->setText(bmp);
    Find<QCheckBox>(fromFile, "chbCenterImage")->setChecked(false);
    Click(fromFile, "btnLoadImage");
    QCOMPARE(Find<QSpinBox>(fromFile, "seFirstLine")->value(), 1);
    QCOMPARE(Find<QSpinBox>(fromFile, "seLastLine")->value(), 5);
    Click(fromFile, "btnDraw");
    QVERIFY(lastDots().At(15, 4) && !lastDots().At(14, 4));

    const QString path = F.Dir->File("code.bin");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 130 bytes, more than two 64-byte blocks, so the data goes in three blocks before printing
    // from the loaded data.
    f.write(QByteArray(130, 'Z'));
    f.close();
    Tfm2DBarcode code;
    code.OpenFile(path);
    Find<QComboBox>(code, "cbBarcodeType")->setCurrentIndex(3); // QR Code
    Click(code, "btnLoadData");
    Click(code, "btnPrintFromFile");
    const auto d = lastDots();
    // The printed QR symbol is square and larger than 21 modules, the smallest QR size, and it is
    // drawn at horizontal scale 6.
    QVERIFY(d.columns > 21 && d.columns == d.rows);
    QCOMPARE(d.scaleX, 6);
}

// QTEST_MAIN supplies main, which creates the application and runs each private slot, with init
// and cleanup around every data row.
QTEST_MAIN(TestPrintGraphics)
#include "tst_print_graphics.moc"
