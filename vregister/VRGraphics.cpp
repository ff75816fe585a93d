// The virtual register's graphics: graphics memory, barcodes, 2D codes and
// dot lines, all put on the paper tape as matrices of dots.

#include "vregister/VRGraphics.h"

#include "common/databar/untDataBar.h"
#include "driver/ResultCodes.h"
#include "vregister/VRHandlers.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRState.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <stdexcept>

namespace VRGraphics {

namespace {

using P = PropertyId;
using ZXing::BarcodeFormat;

constexpr int kBad = int(RC::BadParameters);

// Areas of the graphics memory (gfx_memory.area).
enum Area { kArea320 = 0, kArea512 = 1, kAreaBlocks = 2 };
constexpr int kRow320Bytes = 40; // 320 dots
constexpr int kRow512Bytes = 64; // 512 dots
constexpr int kBlockBytes = 64;  // a block of a 2D code's data
constexpr int kMaxBlockNumber = 255;
constexpr int kMaxScale = 255;
// The tallest print one command makes, in dots (8 m of paper).
constexpr qint64 kMaxPrintHeight = 65535;
constexpr int kMaxBarHeight = 1199;
constexpr int kMaxModule = 8; // dots of a module of a 2D code
constexpr int kDefaultModule = 3;
constexpr int kMaxPrintLineCount = 65535;
// The driver's loading of a picture file: at most this many pixels decoded.
constexpr qint64 kMaxImagePixels = 16'000'000;

constexpr char kMagic = 'D';

bool HasReceiptPaper(VRStore& s) {
    return VRState::Flags(s) & (1 << VRState::FlagReceiptRibbon);
}

int PaperWidth(VRStore& s) {
    return VRProfile::Current(s).maxLineWidth;
}

// ---- graphics memory --------------------------------------------------------

void StoreRow(VRStore& s, int area, int line, const QByteArray& row) {
    s.Exec("INSERT INTO gfx_memory (area, number, data) VALUES (?1, ?2, ?3) "
           "ON CONFLICT(area, number) DO UPDATE SET data = excluded.data",
           {area, line, row});
}

// The rows first..last of an area as a matrix of rowBytes bytes a row; rows
// never loaded are blank.
Dots LoadedRows(VRStore& s, int area, int first, int last, int rowBytes) {
    Dots d = Dots::Blank(rowBytes * 8, last - first + 1);
    for (const auto& r : s.Query("SELECT number, data FROM gfx_memory "
                                 "WHERE area = ?1 AND number BETWEEN ?2 AND ?3",
                                 {area, first, last})) {
        const QByteArray row = r[1].toByteArray().left(rowBytes);
        d.bits.replace(qsizetype(r[0].toInt() - first) * rowBytes, row.size(), row);
    }
    return d;
}

bool LineInRange(VRStore& s, qint64 line) {
    const auto& p = VRProfile::Current(s);
    return line >= p.firstDrawLine && line <= p.lastDrawLine;
}

// Rows of rowBytes from data, line by line from first; a short last row is
// padded with blank dots.
int LoadRows(VRContext& c, int area, qint64 first, const QByteArray& data, int rowBytes) {
    if (data.isEmpty())
        return kBad;
    const qint64 rows = (data.size() + rowBytes - 1) / rowBytes;
    if (!LineInRange(c.Store, first) || !LineInRange(c.Store, first + rows - 1))
        return kBad;
    for (qint64 i = 0; i < rows; ++i) {
        QByteArray row = data.mid(i * rowBytes, rowBytes);
        row.append(rowBytes - row.size(), '\0');
        StoreRow(c.Store, area, int(first + i), row);
    }
    return 0;
}

QByteArray LineData(VRContext& c) {
    return c.InStr(P::LineData).toLatin1();
}

// One row; bytes past the buffer's 40 are cut off, as the paper cuts them.
int LoadLineData(VRContext& c) {
    return LoadRows(c, kArea320, c.InInt(P::LineNumber), LineData(c).left(kRow320Bytes),
                    kRow320Bytes);
}

// Several 40-byte rows in one command, from LineNumber on.
int LoadLinesData(VRContext& c) {
    return LoadRows(c, kArea320, c.InInt(P::LineNumber), LineData(c), kRow320Bytes);
}

int LoadGraphics512(VRContext& c) {
    const int length = c.InInt(P::LineLength), rows = c.InInt(P::LineNumber);
    const QByteArray data = LineData(c);
    if (length < 1 || length > kRow512Bytes || rows < 1)
        return kBad;
    if (qint64(length) * rows != data.size())
        return int(RC::BadLength);
    const qint64 first = c.InInt(P::FirstLineNumber);
    if (!LineInRange(c.Store, first) || !LineInRange(c.Store, first + rows - 1))
        return kBad;
    for (int i = 0; i < rows; ++i) {
        QByteArray row = data.mid(qsizetype(i) * length, length);
        row.append(kRow512Bytes - length, '\0');
        StoreRow(c.Store, kArea512, int(first + i), row);
    }
    return 0;
}

// Prints the loaded rows FirstLineNumber..LastLineNumber of an area, each dot
// scaled; columns beyond the paper are cut off.
int DrawArea(VRContext& c, int area, int rowBytes, int vert, int horiz, const QString& name) {
    const int first = c.InInt(P::FirstLineNumber), last = c.InInt(P::LastLineNumber);
    if (!LineInRange(c.Store, first) || !LineInRange(c.Store, last) || first > last)
        return kBad;
    if (vert < 1 || vert > kMaxScale || horiz < 1 || horiz > kMaxScale)
        return kBad;
    Dots loaded = LoadedRows(c.Store, area, first, last, rowBytes);
    const int columns = qMin(loaded.columns, PaperWidth(c.Store) / horiz);
    Dots d = Dots::Blank(columns, loaded.rows);
    for (int r = 0; r < loaded.rows; ++r)
        for (int col = 0; col < columns; ++col)
            if (loaded.At(col, r))
                d.Set(col, r);
    d.scaleX = horiz;
    d.scaleY = vert;
    if (d.Height() > kMaxPrintHeight)
        return kBad;
    return Print(c.Store, c.Now(), d,
                 QStringLiteral("%1: строки %2-%3, масштаб %4x%5")
                     .arg(name)
                     .arg(first)
                     .arg(last)
                     .arg(horiz)
                     .arg(vert));
}

int Draw(VRContext& c) {
    return DrawArea(c, kArea320, kRow320Bytes, 1, 1, QStringLiteral("Графика"));
}
int DrawScale(VRContext& c) {
    return DrawArea(c, kArea320, kRow320Bytes, c.InInt(P::VertScale), c.InInt(P::HorizScale),
                    QStringLiteral("Графика"));
}
int PrintGraphics512(VRContext& c) {
    return DrawArea(c, kArea512, kRow512Bytes, c.InInt(P::VertScale), c.InInt(P::HorizScale),
                    QStringLiteral("Графика 512"));
}

// The driver loads a picture file by itself: the component sends the file's
// bytes; dark pixels become dots, the picture cut to 320 dots and centred in
// them when asked.
int LoadImage(VRContext& c) {
    QByteArray file = c.InStr(P::BlockData).toLatin1();
    QBuffer buf(&file);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxImagePixels)
        return kBad;
    QImage img = reader.read();
    if (img.isNull())
        return kBad;
    img = img.convertToFormat(QImage::Format_RGB32);
    const qint64 first = qMax(c.InInt(P::LineNumber), VRProfile::Current(c.Store).firstDrawLine);
    const int rows = img.height();
    if (!LineInRange(c.Store, first + rows - 1))
        return kBad;
    const int width = qMin(img.width(), kRow320Bytes * 8);
    const int left = c.InBool(P::CenterImage) ? (kRow320Bytes * 8 - width) / 2 : 0;
    for (int y = 0; y < rows; ++y) {
        QByteArray row(kRow320Bytes, '\0');
        const QRgb* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qGray(px[x]) < 128)
                row[(left + x) / 8] = char(row[(left + x) / 8] | (1 << ((left + x) % 8)));
        StoreRow(c.Store, kArea320, int(first + y), row);
    }
    c.Out(P::FirstLineNumber, int(first));
    c.Out(P::LastLineNumber, int(first + rows - 1));
    return 0;
}

// ---- dot lines ---------------------------------------------------------------

uchar Reversed(uchar b) {
    uchar r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            r |= uchar(1 << (7 - i));
    return r;
}

// One row of dots printed LineNumber times. The row comes as hex text or as
// bytes; swapped, the leftmost dot of a byte is its bit 7.
int PrintLine(VRContext& c) {
    QByteArray row;
    const QString hex = c.InStr(P::LineDataHex).trimmed();
    if (c.Has(P::LineDataHex) && !hex.isEmpty()) {
        static const QRegularExpression kHex(QStringLiteral("^([0-9A-Fa-f]{2}\\s*)*$"));
        if (!kHex.match(hex).hasMatch())
            return kBad;
        row = QByteArray::fromHex(hex.toLatin1());
    } else {
        row = LineData(c);
    }
    const qint64 count = c.InInt(P::LineNumber);
    if (count < 1 || count > kMaxPrintLineCount)
        return kBad;
    if (qint64(row.size()) * 8 > PaperWidth(c.Store))
        return int(RC::OutsidePrintField);
    if (c.InBool(P::LineSwapBytes))
        for (char& b : row)
            b = char(Reversed(uchar(b)));
    Dots d;
    d.columns = int(row.size()) * 8;
    d.rows = 1;
    d.bits = row;
    d.scaleY = int(count);
    return Print(c.Store, c.Now(), d,
                 QStringLiteral("Линия: %1 байт x %2").arg(row.size()).arg(count));
}

// ---- symbols -------------------------------------------------------------------

std::wstring Wide(const QString& text) {
    return text.toStdWString();
}
std::wstring Bytes(const QByteArray& data) {
    std::wstring w;
    w.reserve(size_t(data.size()));
    for (const char ch : data)
        w.push_back(wchar_t(uchar(ch)));
    return w;
}

// The matrix of a symbology, one dot a module, quiet zone included; nullopt
// when the data cannot be encoded.
std::optional<Dots> Symbol(BarcodeFormat format, const std::wstring& data, bool bytes,
                           int ecc = -1) {
    if (data.empty())
        return std::nullopt;
    try {
        ZXing::MultiFormatWriter w(format);
        // Text beyond ASCII as UTF-8, anything else byte for byte.
        const bool ascii =
            std::all_of(data.begin(), data.end(), [](wchar_t ch) { return ch < 0x80; });
        w.setEncoding(bytes || ascii ? ZXing::CharacterSet::ISO8859_1 : ZXing::CharacterSet::UTF8);
        if (ecc >= 0)
            w.setEccLevel(ecc);
        // Quiet zone, in modules, of the 2D symbologies that leave none.
        if (format == BarcodeFormat::DataMatrix || format == BarcodeFormat::Aztec ||
            format == BarcodeFormat::PDF417)
            w.setMargin(format == BarcodeFormat::Aztec ? 4 : 2);
        const ZXing::BitMatrix m = w.encode(data, 0, 0);
        if (m.width() <= 0 || m.height() <= 0)
            return std::nullopt;
        Dots d = Dots::Blank(m.width(), m.height());
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                if (m.get(x, y))
                    d.Set(x, y);
        return d;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool AllDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar ch) {
        return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    });
}

bool AllIn(const QString& s, ushort from, ushort to) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [&](QChar ch) {
        return ch.unicode() >= from && ch.unicode() <= to;
    });
}

// The check digit of EAN and UPC: weights 3 and 1 from the right.
int GtinCheck(const QString& digits) {
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += digits[digits.size() - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// UPC-A (11 or 12 digits) suppressed to the 7 digits of UPC-E (number
// system and six digits); nullopt when its zeros do not allow it.
std::optional<QString> UpcAToE(const QString& upca) {
    if (!AllDigits(upca) || (upca.size() != 11 && upca.size() != 12))
        return std::nullopt;
    if (upca.size() == 12 && upca[11].digitValue() != GtinCheck(upca.left(11)))
        return std::nullopt;
    const QChar ns = upca[0];
    if (ns != QLatin1Char('0') && ns != QLatin1Char('1'))
        return std::nullopt;
    const QString m = upca.mid(1, 5), p = upca.mid(6, 5);
    const auto zeros = [](const QString& s) { return s.count(QLatin1Char('0')) == s.size(); };
    QString e;
    if (m.mid(3) == QLatin1String("00") && m[2] <= QLatin1Char('2') && zeros(p.left(2)))
        e = m.left(2) + p.mid(2) + m[2];
    else if (m.mid(3) == QLatin1String("00") && zeros(p.left(3)))
        e = m.left(3) + p.mid(3) + QLatin1Char('3');
    else if (m[4] == QLatin1Char('0') && zeros(p.left(4)))
        e = m.left(4) + p[4] + QLatin1Char('4');
    else if (m[4] != QLatin1Char('0') && zeros(p.left(4)) && p[4] >= QLatin1Char('5'))
        e = m + p[4];
    else
        return std::nullopt;
    return ns + e;
}

// CODE32: eight digits and a check digit, written in base 32 as six
// characters of CODE39.
std::optional<QString> Code32(QString digits) {
    if (!AllDigits(digits) || (digits.size() != 8 && digits.size() != 9))
        return std::nullopt;
    int sum = 0;
    for (int i = 0; i < 8; ++i) {
        const int v = digits[i].digitValue() * (i % 2 ? 2 : 1);
        sum += v / 10 + v % 10;
    }
    const QChar check = QChar(u'0' + sum % 10);
    if (digits.size() == 9 && digits[8] != check)
        return std::nullopt;
    if (digits.size() == 8)
        digits += check;
    static const char kAlphabet[] = "0123456789BCDFGHJKLMNPQRSTUVWXYZ";
    qint64 n = digits.toLongLong();
    QString out(6, QLatin1Char('0'));
    for (int i = 5; i >= 0; --i, n /= 32)
        out[i] = QLatin1Char(kAlphabet[n % 32]);
    return out;
}

// A one-dimensional symbology with the data it takes as it is encoded.
struct Linear {
    BarcodeFormat format;
    QString data;
};

// ITF-14: 13 digits get their check digit.
std::optional<Linear> Itf14(const QString& s) {
    if (!AllDigits(s) || (s.size() != 13 && s.size() != 14))
        return std::nullopt;
    if (s.size() == 14 && s[13].digitValue() != GtinCheck(s.left(13)))
        return std::nullopt;
    return Linear{BarcodeFormat::ITF, s.size() == 13 ? s + QChar(u'0' + GtinCheck(s)) : s};
}

std::optional<Linear> UpcE(const QString& s) {
    if (AllDigits(s) && (s.size() == 7 || s.size() == 8))
        return Linear{BarcodeFormat::UPCE, s};
    if (AllDigits(s) && s.size() == 6)
        return Linear{BarcodeFormat::UPCE, QLatin1Char('0') + s};
    if (auto e = UpcAToE(s))
        return Linear{BarcodeFormat::UPCE, *e};
    return std::nullopt;
}

// ---- barcodes drawn by the driver ------------------------------------------------

// BarcodeType of the barcode pages: lines only, graphics only, or both.
enum Drawn { kLines = 1, kGraph = 2, kBoth = 3 };
struct DriverType {
    int code;
    const char* name;
    Drawn drawn;
    std::optional<BarcodeFormat> matrix; // a 2D symbology
    std::optional<Linear> (*linear)(const QString&);
};

std::optional<Linear> Code128A(const QString& s) {
    if (!AllIn(s, 0, 0x5F))
        return std::nullopt;
    return Linear{BarcodeFormat::Code128, s};
}
std::optional<Linear> Code128B(const QString& s) {
    if (!AllIn(s, 0x20, 0x7F))
        return std::nullopt;
    return Linear{BarcodeFormat::Code128, s};
}
std::optional<Linear> Code128C(const QString& s) {
    if (!AllDigits(s) || s.size() % 2)
        return std::nullopt;
    return Linear{BarcodeFormat::Code128, s};
}
std::optional<Linear> Code128(const QString& s) {
    if (!AllIn(s, 0, 0x7F))
        return std::nullopt;
    return Linear{BarcodeFormat::Code128, s};
}
template <BarcodeFormat F> std::optional<Linear> As(const QString& s) {
    return Linear{F, s};
}

const DriverType kDriverTypes[] = {
    {0, "Code128A", kLines, {}, Code128A},
    {1, "Code128B", kLines, {}, Code128B},
    {2, "Code128C", kLines, {}, Code128C},
    {3, "QR Code", kGraph, BarcodeFormat::QRCode, nullptr},
    {4, "Code128", kBoth, {}, Code128},
    {5, "Code39", kBoth, {}, As<BarcodeFormat::Code39>},
    {6, "Code93", kBoth, {}, As<BarcodeFormat::Code93>},
    {7, "ITF14", kBoth, {}, Itf14},
    {8, "UPCA", kBoth, {}, As<BarcodeFormat::UPCA>},
    {9, "UPCE", kBoth, {}, UpcE},
    {10, "PDF417", kGraph, BarcodeFormat::PDF417, nullptr},
    {11, "AZTEC", kGraph, BarcodeFormat::Aztec, nullptr},
    {12, "ITF", kBoth, {}, As<BarcodeFormat::ITF>},
};

std::optional<Dots> LinearSymbol(const Linear& l) {
    return Symbol(l.format, Wide(l.data), false);
}

// Places a symbol on the paper: 0 centre, 1 left, 2 right.
int Align(VRStore& s, Dots& d, int alignment) {
    const int paper = PaperWidth(s);
    if (d.Width() > paper)
        return int(RC::OutsidePrintField);
    switch (alignment) {
    case 0:
        d.x = (paper - d.Width()) / 2;
        break;
    case 1:
        d.x = 0;
        break;
    case 2:
        d.x = paper - d.Width();
        break;
    default:
        return kBad;
    }
    return 0;
}

// The human-readable text of a barcode, centred in font 1.
int PrintCaption(VRStore& s, const QDateTime& now, const QString& text, int font) {
    const auto m = VRPrinter::Metrics(s, font);
    const int chars = m ? m->CharsPerLine() : 0;
    const int pad = qMax(0, (chars - int(text.size())) / 2);
    return VRPrinter::PrintText(s, now, QString(pad, QLatin1Char(' ')) + text, font, {});
}

// Prints a symbol with its text above and/or below (bit 0 above, bit 1
// below, as HRIPosition; PrintBarcodeText is mapped to it).
int PrintSymbol(VRContext& c, Dots d, const QString& caption, const QString& text, int hri,
                int font) {
    if (d.Height() > kMaxPrintHeight)
        return kBad;
    if (!HasReceiptPaper(c.Store))
        return int(RC::NoReceiptPaper);
    const QDateTime now = c.Now();
    if (hri & 1)
        if (const int code = PrintCaption(c.Store, now, text, font))
            return code;
    if (const int code = Print(c.Store, now, d, caption))
        return code;
    if (hri & 2)
        return PrintCaption(c.Store, now, text, font);
    return 0;
}

// PrintBarcodeText: 0 none, 1 below, 2 above, 3 both.
int HriOfText(int printText) {
    switch (printText) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 3;
    default:
        return 0;
    }
}

int PrintDriverBarcode(VRContext& c, Drawn how) {
    const int type = c.InInt(P::BarcodeType);
    const auto t = std::find_if(std::begin(kDriverTypes), std::end(kDriverTypes),
                                [&](const DriverType& d) { return d.code == type; });
    if (t == std::end(kDriverTypes) || !(t->drawn & how))
        return kBad;
    const int width = c.InInt(P::BarWidth);
    const int height = c.InInt(P::LineNumber);
    const int printText = c.InInt(P::PrintBarcodeText);
    if (width < 1 || width > kMaxScale || printText < 0 || printText > 3)
        return kBad;
    const QString data = c.InStr(P::BarCode);
    std::optional<Dots> d;
    if (t->matrix) {
        d = Symbol(*t->matrix, Wide(data), false);
        if (d)
            d->scaleX = d->scaleY = width;
    } else {
        if (height < 1 || height > kMaxBarHeight)
            return kBad;
        if (const auto l = t->linear(data))
            d = LinearSymbol(*l);
        if (d) {
            d->scaleX = width;
            d->scaleY = height;
        }
    }
    if (!d)
        return kBad;
    if (const int code = Align(c.Store, *d, c.InInt(P::BarcodeAlignment)))
        return code;
    return PrintSymbol(c, *d, QStringLiteral("Штрихкод %1: %2").arg(QLatin1String(t->name), data),
                       data, HriOfText(printText), 1);
}

int PrintBarcodeLine(VRContext& c) {
    return PrintDriverBarcode(c, kLines);
}
int PrintBarcodeGraph(VRContext& c) {
    return PrintDriverBarcode(c, kGraph);
}

// EAN-13 of 12 digits (the check digit added) or of 13.
int PrintBarCode(VRContext& c) {
    const QString data = c.InStr(P::BarCode);
    if (!AllDigits(data) || (data.size() != 12 && data.size() != 13))
        return kBad;
    auto d = Symbol(BarcodeFormat::EAN13, Wide(data), false);
    if (!d)
        return kBad;
    d->scaleX = 2;
    d->scaleY = 100;
    if (const int code = Align(c.Store, *d, 0))
        return code;
    return PrintSymbol(c, *d, QStringLiteral("Штрихкод EAN13: %1").arg(data), data, 2, 1);
}

// ---- barcodes drawn by the printer --------------------------------------------------

struct PrinterType {
    int code;
    const char* name;
    std::optional<Linear> (*linear)(const QString&);
};

std::optional<Linear> Code32Linear(const QString& s) {
    if (const auto e = Code32(s))
        return Linear{BarcodeFormat::Code39, *e};
    return std::nullopt;
}
std::optional<Linear> Ean13(const QString& s) {
    if (!AllDigits(s) || (s.size() != 12 && s.size() != 13))
        return std::nullopt;
    return Linear{BarcodeFormat::EAN13, s};
}
std::optional<Linear> Ean8(const QString& s) {
    if (!AllDigits(s) || (s.size() != 7 && s.size() != 8))
        return std::nullopt;
    return Linear{BarcodeFormat::EAN8, s};
}

const PrinterType kPrinterTypes[] = {
    {0, "UPC-A", As<BarcodeFormat::UPCA>},
    {1, "UPC-E", UpcE},
    {2, "EAN13", Ean13},
    {3, "EAN8", Ean8},
    {4, "CODE39", As<BarcodeFormat::Code39>},
    {5, "ITF", As<BarcodeFormat::ITF>},
    {6, "CODABAR", As<BarcodeFormat::Codabar>},
    {7, "CODE93", As<BarcodeFormat::Code93>},
    {8, "CODE128", Code128},
    {10, "PDF417", nullptr},
    {20, "CODE32", Code32Linear},
};

// The GS1 DataBar types of the printer's list.
struct DataBarType {
    int code;
    const char* name;
    DataBar::Type type;
};
const DataBarType kDataBarTypes[] = {
    {11, "GS1 DataBar Omnidirectional", DataBar::Type::Omnidirectional},
    {12, "GS1 DataBar Truncated", DataBar::Type::Truncated},
    {13, "GS1 DataBar Limited", DataBar::Type::Limited},
    {14, "GS1 DataBar Expanded", DataBar::Type::Expanded},
    {15, "GS1 DataBar Stacked", DataBar::Type::Stacked},
    {16, "GS1 DataBar Stacked Omnidirectional", DataBar::Type::StackedOmnidirectional},
    {17, "GS1 DataBar Expanded Stacked", DataBar::Type::ExpandedStacked},
};
// Blank modules at each side of a DataBar symbol, as the other symbols have.
constexpr int kDataBarQuiet = 10;
// Segments in a row of Expanded Stacked: two pairs of characters.
constexpr int kDataBarSegments = 4;

std::optional<Dots> DataBarSymbol(DataBar::Type type, const QString& data) {
    const auto e = DataBar::Encode(type, data.toStdString(), kDataBarSegments);
    if (!e.symbol)
        return std::nullopt;
    Dots d = Dots::Blank(e.symbol->width + 2 * kDataBarQuiet, e.symbol->height);
    for (int y = 0; y < e.symbol->height; ++y)
        for (int x = 0; x < e.symbol->width; ++x)
            if (e.symbol->At(x, y))
                d.Set(x + kDataBarQuiet, y);
    return d;
}

int PrintBarcodeUsingPrinter(VRContext& c) {
    const int type = c.InInt(P::BarcodeType);
    const auto t = std::find_if(std::begin(kPrinterTypes), std::end(kPrinterTypes),
                                [&](const PrinterType& p) { return p.code == type; });
    const auto bar = std::find_if(std::begin(kDataBarTypes), std::end(kDataBarTypes),
                                  [&](const DataBarType& b) { return b.code == type; });
    if (t == std::end(kPrinterTypes) && bar == std::end(kDataBarTypes))
        return kBad;
    const int width = c.InInt(P::BarWidth), height = c.InInt(P::LineNumber);
    const int hri = c.InInt(P::HRIPosition), font = c.InInt(P::FontType);
    if (width < 1 || width > kMaxModule || height < 1 || height > kMaxBarHeight || hri < 0 ||
        hri > 3 || font < 0 || font > 1)
        return kBad;
    const QString data = c.InStr(P::BarCode);
    std::optional<Dots> d;
    if (bar != std::end(kDataBarTypes)) { // rows of fixed heights in modules
        d = DataBarSymbol(bar->type, data);
        if (d)
            d->scaleX = d->scaleY = width;
    } else if (!t->linear) { // PDF417: rows of the symbol as tall as three modules
        d = Symbol(BarcodeFormat::PDF417, Wide(data), false);
        if (d)
            d->scaleX = d->scaleY = width;
    } else if (const auto l = t->linear(data)) {
        d = LinearSymbol(*l);
        if (d) {
            d->scaleX = width;
            d->scaleY = height;
        }
    }
    if (!d)
        return kBad;
    if (const int code = Align(c.Store, *d, 0))
        return code;
    // The HRI font: 0 the main font, 1 the condensed one.
    const char* name = bar != std::end(kDataBarTypes) ? bar->name : t->name;
    return PrintSymbol(c, *d, QStringLiteral("Штрихкод %1: %2").arg(QLatin1String(name), data),
                       data, hri, font == 0 ? 1 : 3);
}

// ---- 2D codes ----------------------------------------------------------------------

struct MatrixType {
    int code;
    const char* name;
    BarcodeFormat format;
};
const MatrixType kMatrixTypes[] = {
    {0, "PDF417", BarcodeFormat::PDF417},  {1, "DataMatrix", BarcodeFormat::DataMatrix},
    {2, "Aztec", BarcodeFormat::Aztec},    {3, "QR Code", BarcodeFormat::QRCode},
    {131, "ЕГАИС", BarcodeFormat::QRCode},
};

// The error correction of the parameters as ZXing takes it (0..8).
int EccOf(BarcodeFormat f, int p5) {
    switch (f) {
    case BarcodeFormat::QRCode:
        return p5 >= 0 && p5 <= 3 ? p5 * 2 + 1 : -2; // L M Q H
    case BarcodeFormat::PDF417:
    case BarcodeFormat::Aztec:
        return p5 >= 0 && p5 <= 8 ? p5 : -2;
    default:
        return -1;
    }
}

// The parameters of each 2D symbology; 0 leaves the register's own choice.
// QR Code: 1 the version (up to 40; the data must fit in it), 2 the mask
// (1-8). PDF417: 1 the columns (up to 30), 2 the rows (3-90), 4 the height
// of a row in modules (2-8). DataMatrix: 2 the turn, a quarter a step (0-3).
// Aztec: 4 the layers (up to 32).
bool ParamsInRange(BarcodeFormat f, const int p[5]) {
    switch (f) {
    case BarcodeFormat::QRCode:
        return p[0] <= 40 && p[1] <= 8;
    case BarcodeFormat::PDF417:
        return p[0] <= 30 && (p[1] == 0 || (p[1] >= 3 && p[1] <= 90)) &&
               (p[3] == 0 || (p[3] >= 2 && p[3] <= 8));
    case BarcodeFormat::DataMatrix:
        return p[1] <= 3;
    case BarcodeFormat::Aztec:
        return p[3] <= 32;
    default:
        return true;
    }
}

// The symbol turned clockwise a quarter `turns` times.
Dots Turned(const Dots& d, int turns) {
    Dots r = d;
    for (int t = 0; t < turns; ++t) {
        Dots n = Dots::Blank(r.rows, r.columns);
        for (int y = 0; y < r.rows; ++y)
            for (int x = 0; x < r.columns; ++x)
                if (r.At(x, y))
                    n.Set(r.rows - 1 - y, x);
        r = n;
    }
    return r;
}

// A PDF417 symbol with each of its rows `height` modules tall. The writer
// draws every row as equal dot rows; a symbol it turned on its side (rows as
// columns) is left as drawn.
Dots WithRowHeight(const Dots& d, int height) {
    QList<QByteArray> lines;
    for (int y = 0; y < d.rows; ++y)
        lines << d.bits.mid(qsizetype(y) * d.RowBytes(), d.RowBytes());
    QList<QByteArray> rows; // distinct rows in order, blank margins too
    QList<int> runs;
    for (const QByteArray& l : lines) {
        if (!rows.isEmpty() && rows.last() == l) {
            ++runs.last();
        } else {
            rows << l;
            runs << 1;
        }
    }
    // Margins are blank; the symbol's rows must all be drawn alike.
    const QByteArray blank(d.RowBytes(), '\0');
    int runOfRow = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i] == blank)
            continue;
        if (runOfRow != 0 && runs[i] != runOfRow)
            return d;
        runOfRow = runs[i];
    }
    if (runOfRow < 2)
        return d;
    Dots r = d;
    r.bits.clear();
    r.rows = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int times = rows[i] == blank ? runs[i] : height;
        for (int k = 0; k < times; ++k)
            r.bits += rows[i];
        r.rows += times;
    }
    return r;
}

int Print2D(VRContext& c, const QByteArray& data, bool bytes) {
    const int type = c.InInt(P::BarcodeType);
    const auto t = std::find_if(std::begin(kMatrixTypes), std::end(kMatrixTypes),
                                [&](const MatrixType& m) { return m.code == type; });
    if (t == std::end(kMatrixTypes) || data.isEmpty())
        return kBad;
    const int p[5] = {c.InInt(P::BarcodeParameter1), c.InInt(P::BarcodeParameter2),
                      c.InInt(P::BarcodeParameter3), c.InInt(P::BarcodeParameter4),
                      c.InInt(P::BarcodeParameter5)};
    if (std::any_of(std::begin(p), std::end(p), [](int v) { return v < 0; }) ||
        !ParamsInRange(t->format, p))
        return kBad;
    // The dot size: parameter 3 of every type; 0 leaves the register's own.
    int module = p[2];
    if (module == 0)
        module = kDefaultModule;
    if (module < 1 || module > kMaxModule)
        return kBad;
    const int ecc = EccOf(t->format, p[4]);
    if (ecc == -2)
        return kBad;
    const std::wstring text = bytes ? Bytes(data) : Wide(QString::fromUtf8(data));
    auto d = Symbol(t->format, text, bytes, ecc);
    if (!d)
        return kBad;
    if (t->format == BarcodeFormat::QRCode && p[0] > 0) {
        // The smallest version the data fits; a smaller one asked is refused.
        constexpr int kQrMargin = 4;
        const int version = (d->columns - 2 * kQrMargin - 17) / 4;
        if (version > p[0])
            return kBad;
    }
    if (t->format == BarcodeFormat::PDF417 && p[3] > 0)
        *d = WithRowHeight(*d, p[3]);
    if (t->format == BarcodeFormat::DataMatrix)
        *d = Turned(*d, p[1]);
    d->scaleX = d->scaleY = module;
    if (const int code = Align(c.Store, *d, c.InInt(P::BarcodeAlignment)))
        return code;
    const QString shown = bytes ? QString::fromLatin1(data) : QString::fromUtf8(data);
    return PrintSymbol(c, *d, QStringLiteral("%1: %2").arg(QLatin1String(t->name), shown), {}, 0,
                       1);
}

// Blocks of a 2D code's data: block 0 starts the data anew, each further block
// follows a full block before it; a block out of order is refused.
int LoadBlockData(VRContext& c) {
    const int number = c.InInt(P::BlockNumber);
    if (c.InInt(P::BlockType) != 0 || number < 0 || number > kMaxBlockNumber)
        return kBad;
    const QString hex = c.InStr(P::BlockDataHex).trimmed();
    static const QRegularExpression kHex(QStringLiteral("^([0-9A-Fa-f]{2}\\s*)+$"));
    if (!kHex.match(hex).hasMatch())
        return kBad;
    const QByteArray block = QByteArray::fromHex(hex.toLatin1());
    if (block.size() > kBlockBytes)
        return int(RC::BadLength);
    if (number == 0) {
        c.Store.Exec("DELETE FROM gfx_memory WHERE area = ?1", {int(kAreaBlocks)});
    } else {
        const auto before =
            c.Store.Scalar("SELECT length(data) FROM gfx_memory WHERE area = ?1 AND number = ?2",
                           {int(kAreaBlocks), number - 1});
        if (!before || before->toInt() != kBlockBytes)
            return kBad;
        c.Store.Exec("DELETE FROM gfx_memory WHERE area = ?1 AND number >= ?2",
                     {int(kAreaBlocks), number});
    }
    StoreRow(c.Store, kAreaBlocks, number, block);
    return 0;
}

// Prints BarcodeDataLength bytes of the loaded blocks from the start block;
// a block missing among them is refused.
int Print2DBarcode(VRContext& c) {
    const qint64 length = c.InInt(P::BarcodeDataLength);
    const int start = c.InInt(P::BarcodeStartBlockNumber);
    if (length < 1 || start < 0 || start > kMaxBlockNumber)
        return kBad;
    QByteArray data;
    int next = start;
    for (const auto& r : c.Store.Query("SELECT number, data FROM gfx_memory WHERE area = ?1 "
                                       "AND number >= ?2 ORDER BY number",
                                       {int(kAreaBlocks), start})) {
        if (r[0].toInt() != next || data.size() >= length)
            break;
        data += r[1].toByteArray();
        ++next;
    }
    if (data.size() < length)
        return int(RC::NoData);
    return Print2D(c, data.left(length), true);
}

// From BlockDataHex (bytes) when sent, else from BarCode (text).
int LoadAndPrint2DBarcode(VRContext& c) {
    const QString hex = c.InStr(P::BlockDataHex).trimmed();
    if (c.Has(P::BlockDataHex) && !hex.isEmpty()) {
        static const QRegularExpression kHex(QStringLiteral("^([0-9A-Fa-f]{2}\\s*)+$"));
        if (!kHex.match(hex).hasMatch())
            return kBad;
        return Print2D(c, QByteArray::fromHex(hex.toLatin1()), true);
    }
    return Print2D(c, c.InStr(P::BarCode).toUtf8(), false);
}

} // namespace

// ---- the matrix and the tape ----------------------------------------------------------

Dots Dots::Blank(int columns, int rows) {
    Dots d;
    d.columns = columns;
    d.rows = rows;
    d.bits = QByteArray(qsizetype(d.RowBytes()) * rows, '\0');
    return d;
}

namespace {
void Put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
int Get16(const QByteArray& b, int at) {
    return uchar(b[at]) | (uchar(b[at + 1]) << 8);
}
constexpr int kHeader = 1 + 2 + 2 + 1 + 2 + 2; // magic, columns, rows, scaleX, scaleY, x
} // namespace

QByteArray Encode(const Dots& d) {
    QByteArray b;
    b.append(kMagic);
    Put16(b, d.columns);
    Put16(b, d.rows);
    b.append(char(d.scaleX));
    Put16(b, d.scaleY);
    Put16(b, d.x);
    return qCompress(b + d.bits);
}

std::optional<Dots> Decode(const QByteArray& data) {
    const QByteArray b = qUncompress(data);
    if (b.size() < kHeader || b[0] != kMagic)
        return std::nullopt;
    Dots d;
    d.columns = Get16(b, 1);
    d.rows = Get16(b, 3);
    d.scaleX = uchar(b[5]);
    d.scaleY = Get16(b, 6);
    d.x = Get16(b, 8);
    d.bits = b.mid(kHeader);
    if (d.scaleX < 1 || d.scaleY < 1 || d.bits.size() != qsizetype(d.RowBytes()) * d.rows)
        return std::nullopt;
    // No picture taller or wider than the register prints.
    if (qint64(d.rows) * d.scaleY > kMaxPrintHeight || qint64(d.columns) * d.scaleX > 0xFFFF)
        return std::nullopt;
    return d;
}

std::optional<Dots> FromText(const QString& text) {
    const qsizetype at = text.lastIndexOf(QLatin1String(kDataMark));
    if (at < 0)
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(at + qsizetype(qstrlen(kDataMark))).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return Decode(*decoded);
}

QString Caption(const QString& text) {
    const qsizetype at = text.lastIndexOf(QLatin1String(kDataMark));
    return at < 0 ? text : text.left(at);
}

int Print(VRStore& s, const QDateTime& now, const Dots& d, const QString& caption) {
    if (!HasReceiptPaper(s))
        return int(RC::NoReceiptPaper);
    const QByteArray data = Encode(d);
    s.Exec("INSERT INTO tape (kind, text, data, receipt, journal, time) "
           "VALUES (?1, ?2, ?3, 1, 0, ?4)",
           {QString::fromLatin1(kDots),
            caption + QLatin1String(kDataMark) + QString::fromLatin1(data.toBase64()), data,
            now.toSecsSinceEpoch()});
    return 0;
}

void AddHandlers(VRHandlerTable& t) {
    t[MethodId::LoadLineData] = LoadLineData;
    t[MethodId::LoadLineDataEx] = LoadLinesData;
    t[MethodId::WideLoadLineData] = LoadLinesData;
    t[MethodId::LoadGraphics512] = LoadGraphics512;
    t[MethodId::LoadImage] = LoadImage;
    t[MethodId::Draw] = Draw;
    t[MethodId::DrawEx] = Draw;
    t[MethodId::DrawScale] = DrawScale;
    t[MethodId::PrintGraphics512] = PrintGraphics512;
    t[MethodId::PrintLine] = PrintLine;
    t[MethodId::PrintBarCode] = PrintBarCode;
    t[MethodId::PrintBarcodeLine] = PrintBarcodeLine;
    t[MethodId::PrintBarcodeGraph] = PrintBarcodeGraph;
    t[MethodId::PrintBarcodeUsingPrinter] = PrintBarcodeUsingPrinter;
    t[MethodId::LoadBlockData] = LoadBlockData;
    t[MethodId::Print2DBarcode] = Print2DBarcode;
    t[MethodId::LoadAndPrint2DBarcode] = LoadAndPrint2DBarcode;
}

} // namespace VRGraphics
