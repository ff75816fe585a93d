// The DataBar encoder: every symbol read back by an independent reader, the
// width numbering against all width sets counted out, and data refused.

#include "common/databar/untDataBar.h"

#include <QtTest>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <vector>

Q_DECLARE_METATYPE(DataBar::Type)
Q_DECLARE_METATYPE(DataBar::Error)

namespace {

using DataBar::Type;

// The symbol drawn at 3 pixels a module with 10 blank modules around, read.
QString Read(const DataBar::Symbol& s) {
    constexpr int kScale = 3, kQuiet = 10;
    const int w = (s.width + 2 * kQuiet) * kScale, h = (s.height + 2 * kQuiet) * kScale;
    std::vector<std::uint8_t> image(std::size_t(w) * std::size_t(h), 255);
    for (int y = 0; y < s.height * kScale; ++y)
        for (int x = 0; x < s.width * kScale; ++x)
            if (s.At(x / kScale, y / kScale))
                image[std::size_t(y + kQuiet * kScale) * std::size_t(w) +
                      std::size_t(x + kQuiet * kScale)] = 0;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::DataBar | ZXing::BarcodeFormat::DataBarExpanded);
    hints.setTryHarder(true);
    const auto r = ZXing::ReadBarcode({image.data(), w, h, ZXing::ImageFormat::Lum}, hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QStringLiteral("<unread>");
}

} // namespace

class TestDataBar : public QObject {
    Q_OBJECT
private slots:
    void readBack_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("height");
        const QString item = QStringLiteral("1234567890123");
        const QString gtin = QStringLiteral("12345678901231");
        // Each symbology, with the extremes of the item number (every group
        // of the outer characters is reached between them).
        QTest::newRow("omni") << Type::Omnidirectional << item << gtin << 33;
        QTest::newRow("omni zero") << Type::Omnidirectional << "0000000000000"
                                   << "00000000000000" << 33;
        QTest::newRow("omni largest") << Type::Omnidirectional << "9999999999999"
                                      << "99999999999997" << 33;
        QTest::newRow("omni with check digit") << Type::Omnidirectional << gtin << gtin << 33;
        QTest::newRow("truncated") << Type::Truncated << item << gtin << 13;
        QTest::newRow("stacked") << Type::Stacked << item << gtin << 13;
        QTest::newRow("stacked omni") << Type::StackedOmnidirectional << item << gtin << 69;
        // Expanded carries what it is given; the reader splits it at the AIs.
        QTest::newRow("expanded digits") << Type::Expanded << "123456789012"
                                         << "(12)345678(90)12" << 34;
        QTest::newRow("expanded elements")
            << Type::Expanded << "(01)98898765432106(3202)012345(15)991231"
            << "(01)98898765432106(3202)012345(15)991231" << 34;
        QTest::newRow("expanded letters") << Type::Expanded << "(10)ABCabc-12/x y"
                                          << "(10)ABCabc-12/x y" << 34;
        QTest::newRow("expanded odd digit count") << Type::Expanded << "(90)1234567"
                                                  << "(90)1234567" << 34;
        QTest::newRow("expanded, 20 characters")
            << Type::Expanded
            << "(01)98898765432106(21)12345678901234567890(10)12345678901234567890"
            << "(01)98898765432106(21)12345678901234567890(10)12345678901234567890" << 34;
        QTest::newRow("expanded stacked, 2 rows") << Type::ExpandedStacked << "123456789012"
                                                  << "(12)345678(90)12" << 71;
        QTest::newRow("expanded stacked, 4 rows")
            << Type::ExpandedStacked << "(01)98898765432106(10)ABCDEFGHIJ1234"
            << "(01)98898765432106(10)ABCDEFGHIJ1234" << 145;
    }
    void readBack() {
        QFETCH(Type, type);
        QFETCH(QString, data);
        QFETCH(QString, read);
        QFETCH(int, height);
        const auto e = DataBar::Encode(type, data.toStdString());
        QVERIFY(e.symbol);
        QCOMPARE(e.symbol->height, height);
        QCOMPARE(Read(*e.symbol), read);
    }

    // The numbering of width sets is the place of a set among all sets of
    // its group counted in order, for each group the symbols use.
    void widths_data() {
        QTest::addColumn<int>("modules");
        QTest::addColumn<int>("widest");
        QTest::addColumn<bool>("needNarrow");
        QTest::addColumn<int>("used");
        const struct {
            int n, widest;
            bool narrow;
            int used;
        } groups[] = {
            {12, 8, false, 161}, {10, 6, false, 80}, {8, 4, false, 31},  {6, 3, false, 10},
            {8, 5, true, 34},    {10, 6, true, 70},  {12, 8, true, 126}, {5, 2, true, 4},
            {7, 4, true, 20},    {9, 6, true, 48},   {11, 8, true, 81},  {10, 7, false, 84},
            {12, 7, true, 87},   {10, 5, true, 52},  {8, 4, true, 30},   {11, 6, false, 104},
            {13, 8, false, 204}, {9, 5, false, 52},
        };
        for (const auto& g : groups)
            QTest::addRow("%d modules, widest %d%s", g.n, g.widest, g.narrow ? ", narrow" : "")
                << g.n << g.widest << g.narrow << g.used;
    }
    void widths() {
        QFETCH(int, modules);
        QFETCH(int, widest);
        QFETCH(bool, needNarrow);
        QFETCH(int, used);
        int place = 0;
        for (int a = 1; a <= widest && place < used; ++a)
            for (int b = 1; b <= widest && place < used; ++b)
                for (int c = 1; c <= widest && place < used; ++c) {
                    const int d = modules - a - b - c;
                    if (d < 1 || d > widest || (needNarrow && a > 1 && b > 1 && c > 1 && d > 1))
                        continue;
                    const std::vector<int> set{a, b, c, d};
                    QCOMPARE(DataBar::Widths(place, modules, 4, widest, needNarrow), set);
                    QCOMPARE(DataBar::ValueOfWidths(set, widest, needNarrow), place);
                    ++place;
                }
        QCOMPARE(place, used);
    }

    void refused_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("segments");
        QTest::addColumn<DataBar::Error>("error");
        QTest::newRow("12 digits")
            << Type::Omnidirectional << "123456789012" << 4 << DataBar::Error::BadDigits;
        QTest::newRow("15 digits")
            << Type::Truncated << "123456789012345" << 4 << DataBar::Error::BadDigits;
        QTest::newRow("wrong check digit")
            << Type::Stacked << "12345678901230" << 4 << DataBar::Error::BadDigits;
        QTest::newRow("letter") << Type::StackedOmnidirectional << "123456789012A" << 4
                                << DataBar::Error::BadDigits;
        QTest::newRow("empty") << Type::Expanded << "" << 4 << DataBar::Error::BadElement;
        QTest::newRow("Cyrillic") << Type::Expanded << QStringLiteral("(10)ПАРТИЯ") << 4
                                  << DataBar::Error::BadChar;
        QTest::newRow("control char") << Type::Expanded << "AB\tC" << 4 << DataBar::Error::BadChar;
        QTest::newRow("AI of letters")
            << Type::Expanded << "(1A)123" << 4 << DataBar::Error::BadElement;
        QTest::newRow("AI without data")
            << Type::Expanded << "(01)(10)AB" << 4 << DataBar::Error::BadElement;
        QTest::newRow("unclosed AI") << Type::Expanded << "(01" << 4 << DataBar::Error::BadElement;
        QTest::newRow("75 digits")
            << Type::Expanded << QString(75, QLatin1Char('7')) << 4 << DataBar::Error::TooLong;
        QTest::newRow("odd segments")
            << Type::ExpandedStacked << "123" << 3 << DataBar::Error::TooLong;
    }
    void refused() {
        QFETCH(Type, type);
        QFETCH(QString, data);
        QFETCH(int, segments);
        QFETCH(DataBar::Error, error);
        const auto e = DataBar::Encode(type, data.toStdString(), segments);
        QVERIFY(!e.symbol);
        QCOMPARE(e.error, error);
    }
};

QTEST_GUILESS_MAIN(TestDataBar)
#include "tst_databar.moc"
