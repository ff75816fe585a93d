// The marking-code parser: every kind and result, codes of several product
// groups, and codes cut short or malformed, which must never read past their
// end (the CI build runs this under AddressSanitizer).

#include "common/gs1/untGS1.h"

#include <QtTest>

#include <vector>

namespace {

// "<GS>" stands for the group separator in the tables.
QByteArray Code(const char* text) {
    return QByteArray(text).replace("<GS>", "\x1D");
}

// The code in a buffer of exactly its length, so that a read past the end
// is a read outside the buffer.
int Parse(const QByteArray& code, TMarkingDesc& desc) {
    std::vector<unsigned char> exact(code.begin(), code.end());
    return parse_gs1(exact.data(), exact.size(), desc);
}

const char* const kShoes = "0104601234567893215hHY3FpS7lXWa<GS>91EE06<GS>92"
                           "dGVzdGtleWZvcnNob2VzY3J5cHRvdGFpbGhlcmUxMjM0NQ==";

} // namespace

class TestGS1 : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("gtin");
        const int dm = GS1::KindDataMatrix;

        // Kinds by length alone.
        QTest::newRow("EAN-8") << Code("46009333") << 0 << int(GS1::KindEAN8) << "";
        QTest::newRow("EAN-13, digits not looked at")
            << Code("46004399312xx") << 0 << int(GS1::KindEAN13) << "";
        QTest::newRow("ITF-14") << Code("14600439931253") << 0 << int(GS1::KindITF14) << "";
        QTest::newRow("fur product")
            << Code("RU-123456-ABC1234567") << 0 << int(GS1::KindFur) << "";
        QTest::newRow("20 characters without the hyphens")
            << Code("RU01234567ABCD123456") << 5 << 0 << "";
        QTest::newRow("20 characters, one hyphen") << Code("RU-1234567ABC1234567") << 5 << 0 << "";
        QTest::newRow("short code (tobacco pack)")
            << Code("04606203084623sQ8rc<7ABc1rUGk") << 0 << dm << "04606203084623";

        // Real-looking DataMatrix codes.
        QTest::newRow("shoes: 01 21 91 92") << Code(kShoes) << 0 << dm << "04601234567893";
        QTest::newRow("tobacco block: 01 21 8005 93")
            << Code("0104606203084623215JgXJ5.<GS>8005112000<GS>930001") << 0 << dm
            << "04606203084623";
        QTest::newRow("dairy: 01 21 93")
            << Code("0104607032171246215Yxh3F<GS>93dGVz") << 0 << dm << "04607032171246";
        QTest::newRow("medicine: 01 21 17 10 91 92")
            << Code("010460702839370621ABCDEFGHIJKLM<GS>1725063010ABC123<GS>91EE06<GS>92"
                    "KQO0bXn2Tq1XhVwLd9jY7QzDL4OeOqJ8mN3xrMA1Iss=")
            << 0 << dm << "04607028393706";
        QTest::newRow("logistics unit: 00")
            << Code("0014600000000000012321abc") << 0 << dm << "14600000000000";
        QTest::newRow("92 ends the walk, whatever follows")
            << Code("010460123456789392<GS><GS>xyz") << 0 << dm << "04601234567893";

        // Variable elements: at their maximum, with and without a GS after.
        QTest::newRow("serial of 20 then an AI directly")
            << Code("010460123456789321ABCDEFGHIJKLMNOPQRST91EE06") << 0 << dm << "04601234567893";
        QTest::newRow("serial of 20 then GS")
            << Code("010460123456789321ABCDEFGHIJKLMNOPQRST<GS>91EE06") << 0 << dm
            << "04601234567893";
        QTest::newRow("four-digit AI 7003, three-digit AI 240")
            << Code("01046012345678937003123<GS>240abc") << 0 << dm << "04601234567893";

        // Errors.
        QTest::newRow("begins with GS") << Code("<GS>0104601234567893") << 1 << dm << "";
        QTest::newRow("begins with a letter") << Code("A104601234567893") << 1 << dm << "";
        QTest::newRow("unknown AI 99") << Code("0104601234567893991234") << 1 << dm << "";
        QTest::newRow("unknown three-digit AI 241")
            << Code("241abc<GS>01046012345") << 1 << dm << "";
        QTest::newRow("letter where the next AI is due")
            << Code("0104601234567893X21abc") << 1 << dm << "";
        QTest::newRow("non-printable bytes")
            << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9) << 1 << dm << "";
        QTest::newRow("variable element with no data") << Code("0104601234567893"
                                                               "21<GS>91EE06")
                                                       << 3 << dm << "";

        // Cut short: the walk stops at the end of the data.
        QTest::newRow("empty") << QByteArray() << 0 << dm << "";
        QTest::newRow("shorter than 8") << Code("0104601") << 0 << dm << "";
        QTest::newRow("AI 01 cut short") << Code("010460123456") << 0 << dm << "";
        QTest::newRow("AI 01 with nothing after it") << Code("21abcdefg<GS>01") << 0 << dm << "";
        QTest::newRow("last variable element without GS")
            << Code("010460123456789321ABC") << 0 << dm << "04601234567893";
        QTest::newRow("unfinished AI at the end")
            << Code("01046012345678932") << 0 << dm << "04601234567893";
        QTest::newRow("no AI 01 nor 00")
            << Code("21ABCDEFGHIJKLMNOPQRS<GS>91EE06") << 0 << dm << "";
        QTest::newRow("AI 00 cut within the GTIN") << Code("001460000000") << 0 << dm << "";
    }
    void parse() {
        QFETCH(QByteArray, code);
        QFETCH(int, result);
        QFETCH(int, kind);
        QFETCH(QString, gtin);
        TMarkingDesc desc;
        std::memset(&desc, 0xA5, sizeof desc); // the parser clears it
        QCOMPARE(Parse(code, desc), result);
        if (result != GS1::NotFur)
            QCOMPARE(int(desc.kind), kind);
        QCOMPARE(QString::fromStdString(GetGTIN(code.toStdString())), gtin);
    }

    // Where the elements of a code lie.
    void description() {
        TMarkingDesc d;
        QCOMPARE(Parse(Code(kShoes), d), 0);
        QCOMPARE(int(d.hasAI01), 1);
        QCOMPARE(int(d.hasAI00), 0);
        QCOMPARE(int(d.hasAI21), 1);
        QCOMPARE(int(d.hasAI91), 1);
        QCOMPARE(int(d.hasAI93), 0);
        QCOMPARE(int(d.isShortCode), 0);
        QCOMPARE(int(d.posAI01_00), 0);
        QCOMPARE(int(d.posAI21), 16);
        QCOMPARE(int(d.lenAI21), 13);
        QCOMPARE(int(d.posAI91_93), 32);
        QCOMPARE(int(d.posAI92), 39);

        QCOMPARE(Parse(Code("0104606203084623215JgXJ5.<GS>8005112000<GS>930001"), d), 0);
        QCOMPARE(int(d.posAI8005), 28);
        QCOMPARE(int(d.lenAI8005), 6);
        QCOMPARE(int(d.hasAI93), 1);
        QCOMPARE(int(d.posAI91_93), 37);

        QCOMPARE(Parse(Code("04606203084623sQ8rc<7ABc1rUGk"), d), 0);
        QCOMPARE(int(d.isShortCode), 1);
        QCOMPARE(int(d.hasAI01), 0);
    }

    // Thousands of characters: a long walk ends at the end; a code longer
    // than the 16-bit positions can index is refused.
    void longCodes() {
        TMarkingDesc d;
        QCOMPARE(Parse(QByteArray(5001, '1'), d), 0); // AI 11 and its 6 digits, over and over
        QCOMPARE(Parse(QByteArray(70001, '1'), d), int(GS1::BadVariable));
        QCOMPARE(GetGTIN(std::string(70001, '1')), std::string());
    }
};

QTEST_GUILESS_MAIN(TestGS1)
#include "tst_gs1.moc"
