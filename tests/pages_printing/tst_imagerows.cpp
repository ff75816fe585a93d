// The picture work of the image printing page: dot rows, the two
// black-and-white conversions, the loading arithmetic and the loading of
// picture files, good and bad.

#include "pages/printing/untImageRows.h"
#include "platform/LedgraErrors.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A picture drawn as text, one string a row: '#' black, '.' white, and a few
// colours the cases need.
QRgb Colour(QChar c) {
    switch (c.unicode()) {
    case '#':
        return qRgb(0, 0, 0);
    case '.':
        return qRgb(255, 255, 255);
    case 'n': // almost black
        return qRgb(0, 0, 1);
    case 'r': // brightness 10000
        return qRgb(100, 0, 0);
    case 'y': // brightness 20000
        return qRgb(100, 100, 0);
    case 'g':
        return qRgb(100, 100, 100);
    case 'h':
        return qRgb(200, 200, 200);
    case 'm':
        return qRgb(128, 128, 128);
    case 'q':
        return qRgb(230, 230, 230);
    }
    qFatal("no colour for %c", char(c.unicode()));
}

QImage Picture(const QStringList& rows) {
    QImage image(rows.isEmpty() ? 0 : int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, Colour(rows[y][x]));
    return image;
}

// A picture of width x height pixels of one colour.
QImage Filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture back as text: '#' for black, '.' for white, '?' for anything
// else (a conversion must leave nothing else).
QStringList Drawing(const QImage& image) {
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            row += c == 0 ? QLatin1Char('#') : c == 0xFFFFFF ? QLatin1Char('.') : QLatin1Char('?');
        }
        rows << row;
    }
    return rows;
}

// length bytes: the given ones first, then zeros.
QByteArray Row(int length, const QByteArray& start) {
    QByteArray bytes = start;
    bytes.resize(length, '\0');
    return bytes;
}

QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("cannot encode %s", format);
    return bytes;
}

// A BMP file's headers for a 24-bit picture, with no pixels after them.
QByteArray BmpHeader(qint32 width, qint32 height) {
    QByteArray h(54, '\0');
    auto put32 = [&h](int at, quint32 v) { qToLittleEndian(v, h.data() + at); };
    h[0] = 'B';
    h[1] = 'M';
    const quint32 rowBytes = (quint32(width) * 3 + 3) & ~3u;
    put32(2, 54 + rowBytes * quint32(height));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    qToLittleEndian(quint16(1), h.data() + 26);
    qToLittleEndian(quint16(24), h.data() + 28);
    return h;
}

quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= uchar(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

QByteArray PngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    QByteArray crc(4, '\0');
    qToBigEndian(Crc32(type + data), crc.data());
    return length + type + data + crc;
}

// A PNG file with a sound header chunk and no pixels.
QByteArray PngHeader(quint32 width, quint32 height) {
    QByteArray fields(13, '\0');
    qToBigEndian(width, fields.data());
    qToBigEndian(height, fields.data() + 4);
    fields[8] = 8; // bit depth
    fields[9] = 2; // RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", fields) +
           PngChunk("IDAT", QByteArray()) + PngChunk("IEND", QByteArray());
}

} // namespace

Q_DECLARE_METATYPE(QImage::Format)

class TestImageRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lineData_data();
    void lineData();
    void linesData();
    void monochromeByMean_data();
    void monochromeByMean();
    void monochromeByNeighbours_data();
    void monochromeByNeighbours();
    void rowsPerCommand_data();
    void rowsPerCommand();
    void splitRows_data();
    void splitRows();
    void loadPicture_data();
    void loadPicture();
    void badPicture_data();
    void badPicture();
};

void TestImageRows::lineData_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bufferType");
    QTest::addColumn<bool>("clip");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("leftmost pixel is bit 0")
        << Picture({"#......."}) << 0 << 0 << false << Row(40, "\x01");
    QTest::newRow("rightmost of a byte is bit 7")
        << Picture({".......#"}) << 0 << 0 << false << Row(40, "\x80");
    QTest::newRow("ninth pixel opens byte 1")
        << Picture({"#.......#"}) << 0 << 1 << false << Row(64, "\x01\x01");
    QTest::newRow("only exact black sets a bit")
        << Picture({"#n#n.gm#"}) << 0 << 0 << false << Row(40, "\x85");
    QTest::newRow("the row asked for")
        << Picture({"........", ".#......"}) << 1 << 0 << false << Row(40, "\x02");
    QTest::newRow("row outside the picture")
        << Picture({"########"}) << 1 << 0 << false << Row(40, "");
    QTest::newRow("100 wide, extended buffer: bytes 13 to 39 zero")
        << Filled(100, 1, qRgb(0, 0, 0)) << 0 << 0 << false
        << Row(40, QByteArray(12, '\xFF') + '\x0F');
    QTest::newRow("100 wide, clipped: 13 bytes")
        << Filled(100, 1, qRgb(0, 0, 0)) << 0 << 1 << true << QByteArray(12, '\xFF') + '\x0F';
    QTest::newRow("600 wide cut to 320 dots")
        << Filled(600, 1, qRgb(0, 0, 0)) << 0 << 0 << true << QByteArray(40, '\xFF');
    QTest::newRow("600 wide cut to 512 dots")
        << Filled(600, 1, qRgb(0, 0, 0)) << 0 << 1 << true << QByteArray(64, '\xFF');
    QTest::newRow("any other buffer type is the 512 buffer")
        << Picture({"#"}) << 0 << 7 << false << Row(64, "\x01");
}

// The same bytes from the picture as loaded and in the formats the page's
// conversions and other decoders leave it in.
void TestImageRows::lineData() {
    QFETCH(QImage, image);
    QFETCH(int, row);
    QFETCH(int, bufferType);
    QFETCH(bool, clip);
    QFETCH(QByteArray, expected);
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_Mono, QImage::Format_MonoLSB,
                                      QImage::Format_RGB888};
    // A one-bit picture holds black and white alone.
    const bool twoColours = !Drawing(image).join(QString()).contains(QLatin1Char('?'));
    for (const QImage::Format format : formats) {
        const bool mono = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
        if (mono && !twoColours)
            continue;
        const QImage converted = image.convertToFormat(format, Qt::ThresholdDither);
        QCOMPARE(GetLineData(converted, row, bufferType, clip).toHex(), expected.toHex());
    }
}

void TestImageRows::linesData() {
    const QImage image = Picture({"#.......", ".#......", "..#....."});
    QCOMPARE(GetLinesData(image, 0, 3, 1, true), QByteArray("\x01\x02\x04"));
    // Cut at the picture's last row.
    QCOMPARE(GetLinesData(image, 1, 5, 1, true), QByteArray("\x02\x04"));
    QCOMPARE(GetLinesData(image, 0, 2, 0, false), Row(40, "\x01") + Row(40, "\x02"));
    QCOMPARE(GetLinesData(image, 3, 1, 0, false), QByteArray());
}

void TestImageRows::monochromeByMean_data() {
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("uniform turns white") << QStringList{"mmm", "mmm"} << QStringList{"...", "..."};
    QTest::newRow("uniform black turns white") << QStringList{"##"} << QStringList{".."};
    QTest::newRow("black and white stay") << QStringList{"#.", ".#"} << QStringList{"#.", ".#"};
    // Mean 10000: the pixel at the mean is not below it.
    QTest::newRow("at the mean is white") << QStringList{"#ry"} << QStringList{"#.."};
    // Squares, not levels: the mean brightness is 50000, above grey 100's
    // 30000, though grey 100 is the mean grey.
    QTest::newRow("brightness is squared") << QStringList{"#gh"} << QStringList{"##."};
    QTest::newRow("almost black is dark") << QStringList{"n...."} << QStringList{"#...."};
    // Past a byte of the one-bit picture.
    QTest::newRow("wide") << QStringList{"#g.h#.g.h#g", "hhhhhhhhhhh"}
                          << QStringList{"##..#.#..##", "..........."};
}

void TestImageRows::monochromeByMean() {
    QFETCH(QStringList, picture);
    QFETCH(QStringList, expected);
    const QImage image = Picture(picture);
    const QImage result = MonochromeByMean(image);
    QCOMPARE(result.depth(), 1);
    QCOMPARE(Drawing(result), expected);
    QCOMPARE(image, Picture(picture)); // the given picture is left alone
}

void TestImageRows::monochromeByNeighbours_data() {
    QTest::addColumn<QStringList>("picture");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a dark pixel on white")
        << QStringList{".....", ".....", "..#..", ".....", "....."}
        << QStringList{".....", ".....", "..#..", ".....", "....."};
    QTest::newRow("uniform: first column and row kept")
        << QStringList{"mmmm", "mmmm", "mmmm", "mmmm"}
        << QStringList{"####", "#...", "#...", "#..."};
    QTest::newRow("uniform white")
        << QStringList{"...", "...", "..."} << QStringList{"...", "...", "..."};
    // Dark pixels on the last column and row turn white; on the first row
    // they stay.
    QTest::newRow("edges") << QStringList{"..#.", "...#", "....", ".#.."}
                           << QStringList{"..#.", "....", "....", "...."};
    // Both greys turn black by the colours as they were (levels 300 and 690
    // among whites); a pass that read its own marks would see the first one
    // black by then and leave the second white.
    QTest::newRow("marks do not feed the pass")
        << QStringList{"......", "..gq..", "......", "......"}
        << QStringList{"......", "..##..", "......", "......"};
    QTest::newRow("wide") << QStringList{"...........", "..#.....#..", "..........."}
                          << QStringList{"...........", "..#.....#..", "..........."};
    QTest::newRow("one row keeps its colours") << QStringList{"m.#n"} << QStringList{"#.##"};
    QTest::newRow("one column keeps its colours")
        << QStringList{"h", ".", "#"} << QStringList{"#", ".", "#"};
}

void TestImageRows::monochromeByNeighbours() {
    QFETCH(QStringList, picture);
    QFETCH(QStringList, expected);
    const QImage image = Picture(picture);
    const QImage result = MonochromeByNeighbours(image);
    QCOMPARE(result.depth(), 1);
    QCOMPARE(Drawing(result), expected);
    QCOMPARE(image, Picture(picture));
}

void TestImageRows::rowsPerCommand_data() {
    QTest::addColumn<int>("maxCmdLength");
    QTest::addColumn<int>("overhead");
    QTest::addColumn<int>("rowLength");
    QTest::addColumn<int>("expected");

    QTest::newRow("512 buffer, 252-byte commands") << 252 << k512BlockOverhead << 64 << 3;
    QTest::newRow("extended, 252-byte commands") << 252 << kExtBlockOverhead << 40 << 6;
    QTest::newRow("extended, exactly one row") << 50 << kExtBlockOverhead << 40 << 1;
    // A device with shorter commands still gets a row a command: a loading
    // loop never stands still.
    QTest::newRow("extended, below one row") << 49 << kExtBlockOverhead << 40 << 1;
    QTest::newRow("no command length") << 0 << kExtBlockOverhead << 40 << 1;
    QTest::newRow("clipped 13-byte rows") << 252 << k512BlockOverhead << 13 << 18;
    QTest::newRow("empty rows") << 252 << k512BlockOverhead << 0 << 1;
}

void TestImageRows::rowsPerCommand() {
    QFETCH(int, maxCmdLength);
    QFETCH(int, overhead);
    QFETCH(int, rowLength);
    QFETCH(int, expected);
    QCOMPARE(RowsPerCommand(maxCmdLength, overhead, rowLength), expected);
}

void TestImageRows::splitRows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perCommand");
    QTest::addColumn<QString>("expected"); // first+count, "!" on the last

    QTest::newRow("last block shorter") << 7 << 3 << "0+3 3+3 6+1!";
    QTest::newRow("even blocks") << 6 << 3 << "0+3 3+3!";
    QTest::newRow("one block") << 2 << 3 << "0+2!";
    QTest::newRow("no rows") << 0 << 3 << "";
    QTest::newRow("no rows a command") << 3 << 0 << "0+1 1+1 2+1!";
}

void TestImageRows::splitRows() {
    QFETCH(int, rows);
    QFETCH(int, perCommand);
    QFETCH(QString, expected);
    QStringList blocks;
    for (const TRowBlock& b : SplitRows(rows, perCommand))
        blocks << QStringLiteral("%1+%2%3").arg(b.first).arg(b.count).arg(b.last ? "!" : "");
    QCOMPARE(blocks.join(QLatin1Char(' ')), expected);
}

void TestImageRows::loadPicture_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    const QStringList drawing{"#..#", ".##.", "#..."};
    QTest::newRow("bmp") << Encoded(Picture(drawing), "BMP") << drawing;
    QTest::newRow("png") << Encoded(Picture(drawing), "PNG") << drawing;
    // Transparent black is paper: it prints as nothing.
    QImage alpha(2, 1, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    alpha.setPixel(1, 0, qRgba(0, 0, 0, 255));
    QTest::newRow("png with alpha") << Encoded(alpha, "PNG") << QStringList{".#"};
}

void TestImageRows::loadPicture() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // The name says nothing: the content tells the format.
    const QString name = dir.filePath(QStringLiteral("picture.bmp"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const QImage image = LoadPicture(name);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(Drawing(image), expected);
}

void TestImageRows::badPicture_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("maxPixels");
    QTest::addColumn<QString>("message");

    const QString notPicture = QStringLiteral("Файл \"%1\" не является изображением");
    const QString damaged =
        QStringLiteral("Не удалось прочитать изображение \"%1\": файл поврежден или обрезан");
    const QImage picture = Filled(40, 30, qRgb(10, 200, 30));
    const QByteArray png = Encoded(picture, "PNG");
    const QByteArray bmp = Encoded(picture, "BMP");

    QTest::newRow("text") << QByteArray("Hello, world\r\n") << kMaxPicturePixels << notPicture;
    QTest::newRow("empty") << QByteArray() << kMaxPicturePixels << notPicture;
    QTest::newRow("png cut short") << png.left(png.size() / 2) << kMaxPicturePixels << damaged;
    QTest::newRow("bmp cut short") << bmp.left(bmp.size() / 2) << kMaxPicturePixels << damaged;
    // Headers that claim 100 and 400 megapixels with nothing behind them:
    // refused by their size, which a decoding would never reach.
    QTest::newRow("bmp header 10000x10000")
        << BmpHeader(10000, 10000) << kMaxPicturePixels
        << QStringLiteral(
               "Слишком большое изображение: 10000x10000 точек, допустимо не более 16 млн точек");
    QTest::newRow("png header 20000x20000")
        << PngHeader(20000, 20000) << kMaxPicturePixels
        << QStringLiteral(
               "Слишком большое изображение: 20000x20000 точек, допустимо не более 16 млн точек");
    // Sizes no decoder takes: the check of the file's length must not
    // overflow on them.
    QTest::newRow("bmp header of absurd size")
        << BmpHeader(0x7FFFFFFF, 0x7FFFFFFF) << kMaxPicturePixels << damaged;
    QTest::newRow("one pixel over the limit")
        << bmp << qint64(40 * 30 - 1)
        << QStringLiteral(
               "Слишком большое изображение: 40x30 точек, допустимо не более 0.001199 млн точек");
    QTest::newRow("at the limit") << bmp << qint64(40 * 30) << QString();
}

void TestImageRows::badPicture() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, maxPixels);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("picture.bmp"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const QString error = ErrorOf([&] { LoadPicture(name, maxPixels); });
    const QString expected = message.isEmpty()                       ? QStringLiteral("<no error>")
                             : message.contains(QLatin1String("%1")) ? message.arg(name)
                                                                     : message;
    QCOMPARE(error, expected);
}

QTEST_GUILESS_MAIN(TestImageRows)
#include "tst_imagerows.moc"
