// The member table, the typed facade, value conversions and the frame codec.

#include "driver/LedgraProtocol.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "driver/untRNM.h"
#include "platform/Crc.h"
#include "tests/support/FakeLedgra.h"

#include <QSet>
#include <QtTest>

using namespace LedgraProtocol;

class TestDriver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableIsConsistent();
    void easyToMissRows();
    void facadeCarriesEveryType_data();
    void facadeCarriesEveryType();
    void parseValue_data();
    void parseValue();
    void crcVector();
    void roundTrip();
    void corruptFrames_data();
    void corruptFrames();
    void scanFrameIncremental();
    void innRules_data();
    void innRules();
};

// Walks the property table, then the method table, and requires every name and every id to appear
// once in each table. It also requires that looking up a name returns the address of that same
// row, and that the bytes flag appears only on string properties.
void TestDriver::tableIsConsistent() {
    QSet<QString> names;
    QSet<int> ids;
    for (const auto& p : Ledgra::Properties()) {
        QVERIFY2(!names.contains(p.name), p.name);
        QVERIFY(!ids.contains(int(p.id)));
        names.insert(p.name);
        ids.insert(int(p.id));
        // Pointer equality, so PropertyByName must hand back the row stored in the table itself,
        // not a copy of it.
        QCOMPARE(Ledgra::PropertyByName(p.name), &p);
        // A property may be marked as bytes only if its value type is Str. Such values travel as
        // text and are formatted as hex, as the TLVData rows below show.
        QVERIFY(!p.bytes || p.type == ValueType::Str);
    }
    names.clear();
    ids.clear();
    for (const auto& m : Ledgra::Methods()) {
        QVERIFY2(!names.contains(m.name), m.name);
        QVERIFY(!ids.contains(int(m.id)));
        names.insert(m.name);
        ids.insert(int(m.id));
        QCOMPARE(Ledgra::MethodByName(m.name), &m);
    }
    // The table spells it "Password", so the lowercase lookup must return null: name lookup is
    // case-sensitive.
    QVERIFY(Ledgra::PropertyByName("password") == nullptr); // names are exact
}

// Pins single table rows that an edit to the tables could quietly lose or change.
void TestDriver::easyToMissRows() {
    const auto has = [](const std::vector<PropertyId>& v, PropertyId id) {
        return std::find(v.begin(), v.end(), id) != v.end();
    };
    QVERIFY(has(Ledgra::Info(MethodId::GetDeviceMetrics).out, PropertyId::ModelParamCount));
    // PortNumber may never appear among any method's outputs; the failure message names the
    // offending method.
    for (const auto& m : Ledgra::Methods())
        QVERIFY2(!has(m.out, PropertyId::PortNumber), m.name);
    // FiscalSign has to be unsigned, because the facade rows carry 4294967295 through it, which
    // would not fit a signed 32-bit value.
    QCOMPARE(Ledgra::Info(PropertyId::FiscalSign).type, ValueType::UInt);
    // Both names must resolve exactly as they are written here, because MethodByName matches names
    // exactly.
    for (const char* name : {"FNAcceptMakringCode", "DampRequest"})
        QVERIFY(Ledgra::MethodByName(name));
}

// One row per value type. Each text is already in the form FormatValue produces, because the test
// compares the formatted result with this text character for character. For example, Currency is
// written with four decimals, as in "-0.5000".
void TestDriver::facadeCarriesEveryType_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::newRow("Integer") << "Password"
                             << "-17";
    QTest::newRow("Cardinal above 2^31") << "FiscalSign"
                                         << "4294967295";
    QTest::newRow("WideString") << "StringForPrinting"
                                << "Чек №1";
    QTest::newRow("WordBool") << "UseReceiptRibbon"
                              << "1";
    QTest::newRow("Currency") << "Summ1"
                              << "-12.3456";
    QTest::newRow("Currency, negative below one") << "Summ1"
                                                  << "-0.5000";
    QTest::newRow("TDateTime") << "Date2"
                               << "2024-02-29T23:59:58";
    QTest::newRow("time only") << "Time"
                               << "12:11:53";
    QTest::newRow("Double") << "Quantity"
                            << "1.5";
    QTest::newRow("OleVariant") << "ModelParamValue"
                                << "576";
    QTest::newRow("bytes") << "TLVData"
                           << "00 01 7F 80 FF";
}

// Runs each row twice: through the fake's by-name accessors, then as the single input of an
// encoded WriteTable request. Both paths must give back the original text.
void TestDriver::facadeCarriesEveryType() {
    QFETCH(QString, property);
    QFETCH(QString, text);
    auto fake = std::make_shared<FakeLedgra>();
    const PropertyInfo* p = Ledgra::PropertyByName(property);
    QVERIFY(p);
    const auto v = Ledgra::ParseValue(*p, text);
    QVERIFY(v);
    // The value goes in by name but is read back below both by name and by id. Both paths must
    // therefore reach the same stored value.
    fake->SetByName(property, *v);
    QCOMPARE(Ledgra::FormatValue(*p, fake->GetByName(property)), text);
    // The same value through a frame: what the device would receive.
    Request r;
    r.method = MethodId::WriteTable;
    r.inputs = {{p->id, fake->Get(p->id)}};
    const auto back = DecodeRequest(Encode(r));
    QVERIFY(back);
    // The request has one input, so at(0) is that input; the decoder must keep inputs in their
    // encoded order.
    QCOMPARE(Ledgra::FormatValue(*p, back->inputs.at(0).second), text);
}

// Every row except "bool word" must be rejected by ParseValue. "true" is accepted for a bool while
// "yes" is not, and Currency allows at most four decimals and only a full stop as separator.
void TestDriver::parseValue_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::newRow("int letters") << "Password"
                                 << "3a" << false;
    // 2147483648 is one above the largest 32-bit signed value, so an Integer property rejects it.
    QTest::newRow("int too big") << "Password"
                                 << "2147483648" << false;
    QTest::newRow("uint negative") << "FiscalSign"
                                   << "-1" << false;
    QTest::newRow("bool word") << "Connected"
                               << "true" << true;
    QTest::newRow("bool other") << "Connected"
                                << "yes" << false;
    QTest::newRow("currency comma") << "Summ1"
                                    << "1,5" << false;
    QTest::newRow("currency 5 decimals") << "Summ1"
                                         << "1.00001" << false;
    QTest::newRow("date garbage") << "Date"
                                  << "31.12.2024" << false;
    QTest::newRow("bytes odd") << "TLVData"
                               << "ABC" << false;
    QTest::newRow("bytes non-hex") << "TLVData"
                                   << "GG" << false;
}

void TestDriver::parseValue() {
    QFETCH(QString, property);
    QFETCH(QString, text);
    QFETCH(bool, fits);
    // Only whether a value came back is checked. Every row names an existing property, so
    // dereferencing the lookup result is relied on here.
    QCOMPARE(Ledgra::ParseValue(*Ledgra::PropertyByName(property), text).has_value(), fits);
}

void TestDriver::crcVector() {
    QCOMPARE(CRCCITT16("123456789"), quint16(0x29B1)); // CRC-16/CCITT-FALSE check value
}

// An answer with an int, a Cyrillic string and a bool must come back with the operator number, the
// count and order of outputs, and each value's type unchanged. The bool must not become an int.
void TestDriver::roundTrip() {
    Answer a;
    a.code = 0;
    a.operatorNumber = 30;
    a.outputs = {{PropertyId::ECRMode, 4},
                 {PropertyId::ECRModeDescription, QStringLiteral("Закрытая смена")},
                 {PropertyId::ModelParamValue, true}};
    const auto back = DecodeAnswer(Encode(a));
    QVERIFY(back);
    QCOMPARE(back->operatorNumber, quint8(30));
    QCOMPARE(back->outputs.size(), size_t(3));
    QCOMPARE(back->outputs[1].second.toString(), QStringLiteral("Закрытая смена"));
    // ModelParamValue accepts any variant, so the frame itself has to carry the bool's type for it
    // to survive the trip.
    QCOMPARE(back->outputs[2].second.typeId(), int(QMetaType::Bool));

    // A raw request keeps its payload bytes exactly as given; the decoder must not interpret them.
    Request raw;
    raw.kind = FrameKind::RawRequest;
    raw.password = 30;
    raw.raw = QByteArray::fromHex("FEE15A3C960F");
    const auto r = DecodeRequest(Encode(raw));
    QVERIFY(r);
    QCOMPARE(r->raw, raw.raw);
}

// Every row derives from one valid ReadTable frame. flip toggles bit 6 (0x40) of a single byte,
// which changes the byte without changing the frame's length.
void TestDriver::corruptFrames_data() {
    Request r;
    r.method = MethodId::ReadTable;
    r.password = 30;
    r.inputs = {{PropertyId::TableNumber, 1}, {PropertyId::RowNumber, 1}};
    const QByteArray good = Encode(r);
    QTest::addColumn<QByteArray>("frame");
    auto flip = [&](int at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << good.left(good.size() - 1);
    QTest::newRow("extra byte") << good + 'x';
    QTest::newRow("bad magic") << flip(0);
    QTest::newRow("bad version") << flip(2);
    QTest::newRow("payload bit") << flip(12);
    // The last byte belongs to the CRC trailer, so this row damages the checksum itself rather
    // than the data it covers.
    QTest::newRow("crc bit") << flip(int(good.size()) - 1);
    QByteArray huge = good;
    huge[7] = char(0x7F); // a length far past the limit
    QTest::newRow("oversized length") << huge;
    // A valid CRC over a payload whose item claims more bytes than follow.
    QByteArray liar = good.left(good.size() - 2);
    liar[liar.size() - 5] = char(0x10);
    const quint16 crc = CRCCITT16(liar);
    liar.append(char(crc & 0xFF)).append(char(crc >> 8));
    QTest::newRow("item length lies") << liar;
    // A valid frame whose item has the wrong type for its property.
    QByteArray wrongType = good.left(good.size() - 2);
    // The offset 8 + 2 + 4 + 2 + 2 = 18 is taken by this test as the first item's type byte.
    // Writing Str there and recomputing the CRC leaves a frame that only the type-against-property
    // check can catch.
    wrongType[8 + 2 + 4 + 2 + 2] = char(quint8(ValueType::Str));
    const quint16 crc2 = CRCCITT16(wrongType);
    wrongType.append(char(crc2 & 0xFF)).append(char(crc2 >> 8));
    QTest::newRow("item type disagrees") << wrongType;
    // Text that is not UTF-8 under a valid CRC: forged, never turned into
    // replacement characters.
    auto notUtf8 = [](Request q) {
        QByteArray b = Encode(q).chopped(2);
        b.replace("zz", "\xff\xfe");
        const quint16 c = CRCCITT16(b);
        return b.append(char(c & 0xFF)).append(char(c >> 8));
    };
    Request text;
    text.method = MethodId::PrintString;
    text.inputs = {{PropertyId::StringForPrinting, QStringLiteral("zz")}};
    QTest::newRow("text not UTF-8") << notUtf8(text);
    Request service;
    service.kind = FrameKind::ServiceRequest;
    service.command = QStringLiteral("zz");
    QTest::newRow("service command not UTF-8") << notUtf8(service);
}

void TestDriver::corruptFrames() {
    QFETCH(QByteArray, frame);
    QString error;
    // A request decode must both fail and report a non-empty error text. The same bytes must also
    // fail as an answer.
    QVERIFY(!DecodeRequest(frame, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!DecodeAnswer(frame));
}

// Every strict prefix of a frame, the empty one included, must report NeedMore. Two frames back to
// back must report Complete with the size of the first alone, so a caller can cut frames from a
// stream. Text that does not start like a frame must report Bad.
void TestDriver::scanFrameIncremental() {
    Answer a;
    a.outputs = {{PropertyId::SerialNumber, QStringLiteral("0000000000000000")}};
    const QByteArray f = Encode(a);
    qsizetype size = 0;
    for (qsizetype n = 0; n < f.size(); ++n)
        QCOMPARE(ScanFrame(QByteArrayView(f).first(n), &size), Scan::NeedMore);
    QCOMPARE(ScanFrame(f + f, &size), Scan::Complete);
    QCOMPARE(size, f.size());
    QCOMPARE(ScanFrame("GET / HTTP/1.1", &size), Scan::Bad);
}

// The wizard and the register judge an ИНН by different rules; each caller
// keeps its own, so the rows where they part must stay apart.
void TestDriver::innRules_data() {
    QTest::addColumn<QString>("inn");
    QTest::addColumn<int>("lastDigit");
    QTest::addColumn<int>("allCheckDigits");
    // The columns are int, so each TINNCheck result is stored as its integer value.
    const int ok = int(TINNCheck::Valid), bad = int(TINNCheck::Invalid),
              nan = int(TINNCheck::NotNumber);
    QTest::newRow("10 digits") << "1234567894" << ok << ok;
    QTest::newRow("12 digits, both check digits") << "500100732259" << ok << ok;
    QTest::newRow("12 digits, wrong 11th") << "123456789015" << ok << bad;
    // The rows show that LastDigit accepts this 11-digit string and the 12-digit one with a wrong
    // 11th digit, while AllCheckDigits rejects both.
    QTest::newRow("11 digits") << "12345678904" << ok << bad;
    // With 11 characters, AllCheckDigits answers Invalid even though a letter is present, whereas
    // at 10 characters both rules answer NotNumber.
    QTest::newRow("11 characters, a letter") << "12345678a04" << nan << bad;
    QTest::newRow("10 characters, a letter") << "12345678a4" << nan << nan;
    QTest::newRow("wrong 10th") << "1234567890" << bad << bad;
    QTest::newRow("9 digits") << "123456789" << bad << bad;
}

void TestDriver::innRules() {
    QFETCH(QString, inn);
    QFETCH(int, lastDigit);
    QFETCH(int, allCheckDigits);
    // Each row's string goes through both rules, so a row that passes under one rule and fails
    // under the other checks that both rules are kept.
    QCOMPARE(int(CheckINN(inn, TINNRule::LastDigit)), lastDigit);
    QCOMPARE(int(CheckINN(inn, TINNRule::AllCheckDigits)), allCheckDigits);
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDriver)
#include "tst_driver.moc"
