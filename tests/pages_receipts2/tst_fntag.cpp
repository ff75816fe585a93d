// The page "Теги ОФД": the value fields each tag type enables, the
// properties a send sets from the enabled fields only (the bytes of a VLN,
// seconds kept and milliseconds dropped, nothing but number and type for a
// structure), and the description query choosing the type and the length.

#include "pages/receipts2/fmuFNTag.h"
#include "tests/support/PageTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>

namespace {

const char kFakeClass[] = "{TEST-FAKE-FNTAG}";

// The value fields in a fixed order.
const char* const kValueFields[] = {"edtTagValueInt",   "edtTagValueStr",  "dtpTagDate",
                                    "tmTagTime",        "edtTagValueFVLN", "edtTagValueBin",
                                    "edtTagValueLength"};

// Names come out in kValueFields order, so the expected lists below must follow that order rather
// than the page's layout.
QStringList Enabled(QWidget& page) {
    QStringList out;
    for (const char* name : kValueFields)
        if (Find<QWidget>(page, name)->isEnabled())
            out << QLatin1String(name);
    return out;
}

void ChooseType(QWidget& page, int code) {
    auto* list = Find<QComboBox>(page, "cbTagType");
    // findData picks by the item's type code, not its position. A code the list lacks gives -1;
    // the QVERIFY then fails only this helper, and the calling test carries on.
    list->setCurrentIndex(list->findData(code));
    QVERIFY(list->currentIndex() >= 0);
}

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

} // namespace

class TestFNTag : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void typeEnablesFields_data();
    void typeEnablesFields();
    void send_data();
    void send();
    void description();
    void descriptionRefused();

private:
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmFNTag> FPage;
};

void TestFNTag::initTestCase() {
    F.Register();
}

void TestFNTag::init() {
    F.Init();
    // A new page per test, so the chosen type and the fields' enabled states start fresh.
    FPage = std::make_unique<TfmFNTag>();
}

void TestFNTag::cleanup() {
    FPage.reset();
    // Every test here must end with no messages in Shown; the joined texts become the failure
    // message.
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

void TestFNTag::typeEnablesFields_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("enabled");
    // Codes are item data, not list positions. VLN and the bit field share the byte field and
    // length, while codes 8 and 9 enable no value field at all.
    QTest::newRow("byte") << 0 << QStringList{"edtTagValueInt"};
    QTest::newRow("uint32") << 2 << QStringList{"edtTagValueInt"};
    QTest::newRow("VLN") << 3 << QStringList{"edtTagValueBin", "edtTagValueLength"};
    QTest::newRow("bit field") << 5 << QStringList{"edtTagValueBin", "edtTagValueLength"};
    QTest::newRow("FVLN") << 11 << QStringList{"edtTagValueFVLN", "edtTagValueLength"};
    QTest::newRow("time") << 6 << QStringList{"dtpTagDate", "tmTagTime"};
    QTest::newRow("string") << 7 << QStringList{"edtTagValueStr"};
    QTest::newRow("STLV") << 8 << QStringList{};
    QTest::newRow("bytes") << 9 << QStringList{};
}

void TestFNTag::typeEnablesFields() {
    QFETCH(int, type);
    QFETCH(QStringList, enabled);
    FPage->show();
    ChooseType(*FPage, type);
    QCOMPARE(Enabled(*FPage), enabled);
}

void TestFNTag::send_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("VLN 1000 in two bytes")
        << 3 << "btnSendTag"
        << QStringList{"Set TagNumber=1082", "Set TagType=3", "Set TagValueBin=E8 03",
                       "Set TagValueLength=2", "Call FNSendTag"};
    QTest::newRow("time, seconds kept")
        << 6 << "btnSendTagOperation"
        << QStringList{"Set TagNumber=1082", "Set TagType=6",
                       "Set TagValueDateTime=2024-03-05T10:20:30", "Call FNSendTagOperation"};
    QTest::newRow("STLV: number and type only")
        << 8 << "btnSendTag"
        << QStringList{"Set TagNumber=1082", "Set TagType=8", "Call FNSendTag"};
    // 2^32 + 7 passed in 32 bits.
    QTest::newRow("integer in 32 bits") << 2 << "btnSendTag"
                                        << QStringList{"Set TagNumber=1082", "Set TagType=2",
                                                       "Set TagValueInt=7", "Call FNSendTag"};
    QTest::newRow("string") << 7 << "btnSendTag"
                            << QStringList{"Set TagNumber=1082", "Set TagType=7",
                                           "Set TagValueStr=текст", "Call FNSendTag"};
}

void TestFNTag::send() {
    QFETCH(int, type);
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    ChooseType(*FPage, type);
    // Every field is filled whatever the type, so each row's log shows exactly which fields that
    // type reads.
    SetText(*FPage, "edtTagNumber", "1082");
    SetText(*FPage, "edtTagValueInt", "4294967303");
    SetText(*FPage, "edtTagValueStr", "текст");
    // For the VLN row, 1000 is 0x03E8. It is sent low byte first as "E8 03", in the two bytes the
    // length field asks for.
    SetText(*FPage, "edtTagValueBin", "1000");
    SetText(*FPage, "edtTagValueLength", "2");
    Find<QDateEdit>(*FPage, "dtpTagDate")->setDate(QDate(2024, 3, 5));
    // The 999 ms are dropped: date and time go out together as one TagValueDateTime ending in :30.
    Find<QTimeEdit>(*FPage, "tmTagTime")->setTime(QTime(10, 20, 30, 999));
    // The send's result goes to the framework alone.
    F.Fake->DefaultAnswer(MethodId::FNSendTag, 0x18)
        .DefaultAnswer(MethodId::FNSendTagOperation, 0x18);
    // The button chooses between FNSendTag and FNSendTagOperation, and the log's last entry names
    // the call. Despite the nonzero default answer, cleanup still requires Shown to be empty.
    Click(*FPage, qPrintable(button));
    QCOMPARE(F.Fake->Log(), log);
}

void TestFNTag::description() {
    FPage->show();
    // The answer is set before the click; the page copies type, length and description from it.
    F.Fake->Answer(MethodId::FNGetTagDescription, 0,
                   {{PropertyId::TagType, 7},
                    {PropertyId::TagValueLength, 64},
                    {PropertyId::TagDescription, QStringLiteral("Кассир")}});
    SetText(*FPage, "edtTagNumber", "1021");
    Click(*FPage, "btnGetTagDescription");
    QCOMPARE(F.Fake->Log(), QStringList({"Set TagNumber=1021", "Call FNGetTagDescription"}));
    // Type 7 is chosen through the item's data, which in turn enables only the string field.
    QCOMPARE(Find<QComboBox>(*FPage, "cbTagType")->currentData().toInt(), 7);
    QCOMPARE(Enabled(*FPage), QStringList{"edtTagValueStr"});
    // Length and description fill their fields as text.
    QCOMPARE(Find<QLineEdit>(*FPage, "edtTagValueLength")->text(), QStringLiteral("64"));
    QCOMPARE(Find<QLineEdit>(*FPage, "edtTagDescription")->text(), QStringLiteral("Кассир"));

    // A type the list lacks chooses no item; its fields follow the type.
    F.Fake->Answer(MethodId::FNGetTagDescription, 0,
                   {{PropertyId::TagType, 4}, {PropertyId::TagValueLength, 8}});
    Click(*FPage, "btnGetTagDescription");
    // -1 is QComboBox's index for no current item.
    QCOMPARE(Find<QComboBox>(*FPage, "cbTagType")->currentIndex(), -1);
    QCOMPARE(Enabled(*FPage), QStringList({"edtTagValueFVLN", "edtTagValueLength"}));
}

void TestFNTag::descriptionRefused() {
    // A nonzero code whose answer still carries a description output.
    F.Fake->Answer(MethodId::FNGetTagDescription, 0x18,
                   {{PropertyId::TagDescription, QStringLiteral("x")}});
    Click(*FPage, "btnGetTagDescription");
    // The description from a refused answer is not copied into the field.
    QCOMPARE(Find<QLineEdit>(*FPage, "edtTagDescription")->text(), QString());
    // After the refusal the length field shows "0", not an empty string.
    QCOMPARE(Find<QLineEdit>(*FPage, "edtTagValueLength")->text(), QStringLiteral("0"));
}

QTEST_MAIN(TestFNTag)
#include "tst_fntag.moc"
