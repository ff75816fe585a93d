// The DataBar encoder: every symbol read back by an independent reader (and
// Limited, which no reader here reads, against rows drawn by another
// encoder), the width numbering against all width sets counted out, and data
// refused.

#include "common/databar/untDataBar.h"

#include <QtTest>

// Selects ZXing's UTF-8 std::string text interface, which Read turns into a QString with
// fromStdString.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <functional>
#include <vector>

// Registers the metatypes that addColumn and QFETCH need, so the enums can be test data columns.
Q_DECLARE_METATYPE(DataBar::Type)
Q_DECLARE_METATYPE(DataBar::Error)

namespace {

using DataBar::Type;

// The symbol drawn at 3 pixels a module with 10 blank modules around, read.
QString Read(const DataBar::Symbol& s) {
    constexpr int kScale = 3, kQuiet = 10;
    // The image size includes the blank margin on both sides, in pixels.
    const int w = (s.width + 2 * kQuiet) * kScale, h = (s.height + 2 * kQuiet) * kScale;
    // The image is one byte per pixel, matching ImageFormat::Lum, and starts all white.
    std::vector<std::uint8_t> image(std::size_t(w) * std::size_t(h), 255);
    // Each dark module becomes a 3×3 black block shifted by the margin. Module (0,0), for example,
    // fills pixels 30 to 32 in both x and y.
    for (int y = 0; y < s.height * kScale; ++y)
        for (int x = 0; x < s.width * kScale; ++x)
            if (s.At(x / kScale, y / kScale))
                image[std::size_t(y + kQuiet * kScale) * std::size_t(w) +
                      std::size_t(x + kQuiet * kScale)] = 0;
    // The reader looks only for the two DataBar formats, and tryHarder widens its search.
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::DataBar | ZXing::BarcodeFormat::DataBarExpanded);
    hints.setTryHarder(true);
    const auto r = ZXing::ReadBarcode({image.data(), w, h, ZXing::ImageFormat::Lum}, hints);
    // A failed read becomes the text "<unread>", so QCOMPARE shows it as a visible mismatch.
    return r.isValid() ? QString::fromStdString(r.text()) : QStringLiteral("<unread>");
}

} // namespace

class TestDataBar : public QObject {
    Q_OBJECT
private slots:
    // The columns are the symbology, the text given to Encode, the text the reader must return,
    // and the symbol height in modules.
    void readBack_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("height");
        // The same item is given as 13 digits, and the reader reports it as 14 digits with a check
        // digit.
        const QString item = QStringLiteral("1234567890123");
        const QString gtin = QStringLiteral("12345678901231");
        // Each symbology, with the extremes of the item number (every group
        // of the outer characters is reached between them).
        QTest::newRow("omni") << Type::Omnidirectional << item << gtin << 33;
        QTest::newRow("omni zero") << Type::Omnidirectional << "0000000000000"
                                   << "00000000000000" << 33;
        QTest::newRow("omni largest") << Type::Omnidirectional << "9999999999999"
                                      << "99999999999997" << 33;
        // The 14-digit form with a correct check digit is accepted and reads the same as the
        // 13-digit form.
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
    // QVERIFY stops the row before e.symbol is dereferenced when encoding failed.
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

    // Limited, module for module. The rows (named by the groups of the left
    // and right characters) reach every group of the right character, the
    // three the left one can take, and several check characters.
    void limited_data() {
        // row is the expected module pattern, one '0' or '1' per module.
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("row");
        const QString sample =
            QStringLiteral("0100110011110010100010011101011010101100100101001010100"
                           "101000001110001110100000");
        // The 13-digit form and the form with its check digit must draw the identical row.
        QTest::newRow("sample") << "1234567890123" << sample;
        QTest::newRow("sample with check digit") << "12345678901231" << sample;
        QTest::newRow("zero") << "0000000000000"
                              << "01010101010100000010000001110101110101001001010101010101000000"
                                 "10000001110100000";
        QTest::newRow("largest") << "1999999999999"
                                 << "0100111100110110101101111101010101101011000101010000101110"
                                    "001101011110010100000";
        QTest::newRow("groups 2, 3") << "0368613181613"
                                     << "0101010101010001111000001111010111010100100101010101010111"
                                        "011111100011110100000";
        QTest::newRow("groups 3, 7") << "1651259085483"
                                     << "0101010101010111111000111111011010101001100101010101010101"
                                        "111110111111110100000";
        QTest::newRow("groups 2, 6") << "1006787479862"
                                     << "0100101110101100011101100001001010101110100101010101010000"
                                        "100000000100010100000";
        QTest::newRow("groups 1, 5") << "0201358592021"
                                     << "0100100001011000100001100101010101011101000101011010101110"
                                        "111001111000010100000";
    }
    // All 10 rows of the symbol must equal the one expected row, and the width must equal its
    // length.
    void limited() {
        QFETCH(QString, data);
        QFETCH(QString, row);
        const auto e = DataBar::Encode(Type::Limited, data.toStdString());
        QVERIFY(e.symbol);
        QCOMPARE(e.symbol->width, int(row.size()));
        QCOMPARE(e.symbol->height, 10);
        for (int y = 0; y < e.symbol->height; ++y) {
            QString drawn;
            for (int x = 0; x < e.symbol->width; ++x)
                drawn += e.symbol->At(x, y) ? QLatin1Char('1') : QLatin1Char('0');
            QCOMPARE(drawn, row);
        }
    }

    // The numbering of width sets is the place of a set among all sets of
    // its group counted in order, for each group the symbols use.
    void widths_data() {
        QTest::addColumn<int>("modules");
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("widest");
        QTest::addColumn<bool>("needNarrow");
        QTest::addColumn<int>("used");
        // Each group gives modules, elements, widest width, whether a width of 1 is required, and
        // used, the number of sets that must exist.
        const struct {
            int n, elements, widest;
            bool narrow;
            int used;
        } groups[] = {
            {12, 4, 8, false, 161},
            {10, 4, 6, false, 80},
            {8, 4, 4, false, 31},
            {6, 4, 3, false, 10},
            {8, 4, 5, true, 34},
            {10, 4, 6, true, 70},
            {12, 4, 8, true, 126},
            {5, 4, 2, true, 4},
            {7, 4, 4, true, 20},
            {9, 4, 6, true, 48},
            {11, 4, 8, true, 81},
            {10, 4, 7, false, 84},
            {12, 4, 7, true, 87},
            {10, 4, 5, true, 52},
            {8, 4, 4, true, 30},
            {11, 4, 6, false, 104},
            {13, 4, 8, false, 204},
            {9, 4, 5, false, 52},
            // Limited: seven elements a set.
            {17, 7, 6, false, 6538},
            {9, 7, 3, true, 28},
            {13, 7, 5, false, 875},
            {13, 7, 4, true, 728},
            {9, 7, 3, false, 28},
            {17, 7, 6, true, 6454},
            {15, 7, 5, false, 2415},
            {11, 7, 4, true, 203},
            {11, 7, 4, false, 203},
            {15, 7, 5, true, 2408},
            {19, 7, 8, false, 17094},
            {7, 7, 1, true, 1},
            {7, 7, 1, false, 1},
            {19, 7, 8, true, 16632},
        };
        for (const auto& g : groups)
            QTest::addRow("%d modules in %d, widest %d%s", g.n, g.elements, g.widest,
                          g.narrow ? ", narrow" : "")
                << g.n << g.elements << g.widest << g.narrow << g.used;
    }
    // Enumerates width sets in ascending order by their leading widths. Example for 6 modules in
    // 4, widest 3: place 0 is {1,1,1,3}, then place 1 is {1,1,2,2}.
    void widths() {
        QFETCH(int, modules);
        QFETCH(int, elements);
        QFETCH(int, widest);
        QFETCH(bool, needNarrow);
        QFETCH(int, used);
        // Every set of `elements` widths of 1..widest summing to `modules`,
        // in order, counted out.
        int place = 0;
        std::vector<int> set;
        const std::function<void(int)> next = [&](int left) {
            // Only the first `used` sets are checked; finding fewer fails the compare at the end.
            if (place >= used)
                return;
            // The last element takes whatever modules remain, and the set is kept only if that
            // count lies in 1..widest.
            if (int(set.size()) == elements - 1) {
                if (left < 1 || left > widest)
                    return;
                set.push_back(left);
                // When a narrow element is required, sets with no width of 1 are skipped and take
                // no place.
                if (!needNarrow || std::find(set.begin(), set.end(), 1) != set.end()) {
                    // Both directions are tested: the place gives the set, and the set gives the
                    // place back.
                    QCOMPARE(DataBar::Widths(place, modules, elements, widest, needNarrow), set);
                    QCOMPARE(DataBar::ValueOfWidths(set, widest, needNarrow), place);
                    ++place;
                }
                set.pop_back();
                return;
            }
            // w < left leaves at least one module for what follows. Branches that run short end
            // with this loop not running or with the final range test.
            for (int w = 1; w <= widest && w < left; ++w) {
                set.push_back(w);
                next(left - w);
                set.pop_back();
                // Stops at the first failure, so one mismatch is reported once rather than for
                // every set after it.
                if (QTest::currentTestFailed())
                    return;
            }
        };
        next(modules);
        QCOMPARE(place, used);
    }

    // segments is passed to Encode; it is 4 in every row except the odd-segments row.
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
        QTest::newRow("Limited, 12 digits")
            << Type::Limited << "123456789012" << 4 << DataBar::Error::BadDigits;
        QTest::newRow("Limited, wrong check digit")
            << Type::Limited << "12345678901230" << 4 << DataBar::Error::BadDigits;
        QTest::newRow("Limited, letter")
            << Type::Limited << "12345678901A3" << 4 << DataBar::Error::BadDigits;
        QTest::newRow("Limited, leading 2")
            << Type::Limited << "2000000000000" << 4 << DataBar::Error::BadLeadingDigit;
        QTest::newRow("Limited, leading 9 with check digit")
            << Type::Limited << "98898765432106" << 4 << DataBar::Error::BadLeadingDigit;
        QTest::newRow("odd segments")
            << Type::ExpandedStacked << "123" << 3 << DataBar::Error::TooLong;
    }
    // A refusal must give no symbol and exactly the expected error.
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

// The test needs no GUI, so it runs without a QApplication.
QTEST_GUILESS_MAIN(TestDataBar)
#include "tst_databar.moc"
