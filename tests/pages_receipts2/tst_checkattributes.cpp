// The page "Атрибуты чека": what each button sends, in order: the e-mails and
// the user attribute, the correction data by correction type, the customer's
// data and the operational attribute with only the checked fields, the
// industry attribute of the item with and without the cash-core commands,
// the cashless payment's sum in kopecks, and a refused member or a bad
// number that ends the handler.

#include "pages/receipts2/fmuFNCheckAttributes.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QWheelEvent>

namespace {

// Tests the receipt-attributes page by clicking its send buttons and comparing the fake driver's
// log of property sets and calls with the exact expected sequence. Fields are filled through the
// widgets, a fresh page is built for each test, and shown messages are counted so a rejected
// number can be told from a silent stop. Structured attributes are checked as a begin call, member
// tags and a send call; the customer test rebuilds that sequence from the raw log so it can also
// assert each member's type. The wheel test shows the page to scroll its group area with real
// wheel events.
const char kFakeClass[] = "{TEST-FAKE-CHECKATTRIBUTES}";

void SetText(QWidget& page, const char* edit, const QString& text) {
    Find<QLineEdit>(page, edit)->setText(text);
}

// Clears each named box; an empty list leaves every box as the page created it, which the customer
// cases expect to be all checked.
void Uncheck(QWidget& page, const QStringList& boxes) {
    for (const QString& box : boxes)
        Find<QCheckBox>(page, qPrintable(box))->setChecked(false);
}

} // namespace

class TestCheckAttributes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void simpleAttributes_data();
    void simpleAttributes();
    void correctionData_data();
    void correctionData();
    void correctionOrderEnabledByType();
    void customerData_data();
    void customerData();
    void operationalAttribute();
    void itemIndustryAttribute_data();
    void itemIndustryAttribute();
    void cashless_data();
    void cashless();
    void refusedMemberEndsTheStructure();
    void wheelMovesATenth();

private:
    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmFNCheckAttributes> FPage;
};

void TestCheckAttributes::initTestCase() {
    F.Register();
}

void TestCheckAttributes::init() {
    F.Init();
    FPage = std::make_unique<TfmFNCheckAttributes>();
}

void TestCheckAttributes::cleanup() {
    FPage.reset();
    F.Cleanup();
}

void TestCheckAttributes::simpleAttributes_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    // The test never fills the customer field, so the expected value is what the page starts with.
    QTest::newRow("customer") << "btnSendCustomerEmail"
                              << QStringList{"Set CustomerEmail=+71234567890",
                                             "Call FNSendCustomerEmail"};
    QTest::newRow("sender") << "btnSendSenderEmail"
                            << QStringList{"Set EmailAddress=shop@example.com",
                                           "Call FNSendSenderEmail"};
    QTest::newRow("user attribute")
        << "btnSendUserAttribute"
        << QStringList{"Set UserAttributeName=Цвет", "Set UserAttributeValue=синий",
                       "Call FNSendUserAttribute"};
}

void TestCheckAttributes::simpleAttributes() {
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    // The same three fields are filled for every row, so each button is shown to read only its own
    // fields.
    SetText(*FPage, "edtSenderEmail", "shop@example.com");
    SetText(*FPage, "edtUserAttributeName", "Цвет");
    SetText(*FPage, "edtUserAttributeValue", "синий");
    Click(*FPage, qPrintable(button));
    QCOMPARE(F.Fake->Log(), log);
    QVERIFY(F.Shown.isEmpty());
}

void TestCheckAttributes::correctionData_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("log");
    // The date member is sent last for both types.
    const QStringList date{"Set TagNumber=1178", "Set TagType=6", "Set TagValueDateTime=2024-03-05",
                           "Call FNSendTag"};
    // Type 0 sends the correction type and date only; the order field is ignored although it holds
    // text.
    QTest::newRow("by itself") << 0
                               << QStringList{"Set TagNumber=1173", "Set TagType=0",
                                              "Set TagValueInt=0", "Call FNSendTag"} +
                                      date;
    // Type 1 adds the order text as a string tag between the type and the date.
    QTest::newRow("by order") << 1
                              << QStringList{"Set TagNumber=1173",     "Set TagType=0",
                                             "Set TagValueInt=1",      "Call FNSendTag",
                                             "Set TagNumber=1179",     "Set TagType=7",
                                             "Set TagValueStr=12-A/7", "Call FNSendTag"} +
                                     date;
}

void TestCheckAttributes::correctionData() {
    QFETCH(int, type);
    QFETCH(QStringList, log);
    Find<QComboBox>(*FPage, "cbCorrectionType")->setCurrentIndex(type);
    SetText(*FPage, "edtCorrectionOrder", "12-A/7");
    Find<QDateEdit>(*FPage, "dtpCorrectionDate")->setDate(QDate(2024, 3, 5));
    Click(*FPage, "btnSendCorrection");
    QCOMPARE(F.Fake->Log(), log);
}

void TestCheckAttributes::correctionOrderEnabledByType() {
    auto* order = Find<QLineEdit>(*FPage, "edtCorrectionOrder");
    auto* type = Find<QComboBox>(*FPage, "cbCorrectionType");
    // The order field starts disabled with type 0 chosen and follows every later change of type.
    QVERIFY(!order->isEnabled());
    type->setCurrentIndex(1);
    QVERIFY(order->isEnabled());
    type->setCurrentIndex(0);
    QVERIFY(!order->isEnabled());
}

void TestCheckAttributes::customerData_data() {
    QTest::addColumn<QStringList>("unchecked");
    QTest::addColumn<QStringList>("tags");
    // The members in the order of their tags, not of the fields on the page
    // (the address is the third field and the last member).
    const QStringList all{"FNAddTag 1227 Иванов И.И.", "FNAddTag 1228 500100732259",
                          "FNAddTag 1243 07.08.1990",  "FNAddTag 1244 643",
                          "FNAddTag 1245 31",          "FNAddTag 1246 4510 123456",
                          "FNAddTag 1254 Москва"};
    // No boxes cleared: all seven members are sent.
    QTest::newRow("all") << QStringList{} << all;
    // Clearing two boxes drops exactly their members and keeps the rest in tag order.
    QTest::newRow("no INN, no birth date") << QStringList{"chbCustomerINN", "chbCustomerBirthDate"}
                                           << QStringList{all[0], all[3], all[4], all[5], all[6]};
    // With every box cleared the structure is still begun and sent, only empty.
    QTest::newRow("none") << QStringList{"chbCustomer",        "chbCustomerINN",
                                         "chbCustomerAddress", "chbCustomerBirthDate",
                                         "chbCitizenship",     "chbIdentityKind",
                                         "chbIdentityData"}
                          << QStringList{};
}

void TestCheckAttributes::customerData() {
    QFETCH(QStringList, unchecked);
    QFETCH(QStringList, tags);
    SetText(*FPage, "edtCustomer", "Иванов И.И.");
    SetText(*FPage, "edtCustomerINN", "500100732259");
    SetText(*FPage, "edtCustomerAddress", "Москва");
    Find<QDateEdit>(*FPage, "dtpCustomerBirthDate")->setDate(QDate(1990, 8, 7));
    auto* kind = Find<QComboBox>(*FPage, "cbIdentityKind");
    // The identity kind is chosen by its item data rather than its index, so the expected member
    // carries that data value, 31.
    kind->setCurrentIndex(kind->findData(31));
    SetText(*FPage, "edtIdentityData", "4510 123456");
    Uncheck(*FPage, unchecked);
    Click(*FPage, "btnSendCustomerData");

    // Every member a string.
    QStringList calls;
    QString number, type, value;
    // Tag number, type and value are remembered from the latest Set lines, and each call becomes
    // its name plus the current tag number, FNAddTag adding its string value, so the list reads
    // like the expected table.
    for (const QString& e : F.Fake->Log()) {
        if (e.startsWith(QLatin1String("Set TagNumber=")))
            number = e.mid(14);
        else if (e.startsWith(QLatin1String("Set TagType=")))
            type = e.mid(12);
        else if (e.startsWith(QLatin1String("Set TagValueStr=")))
            value = e.mid(16);
        else if (e == QLatin1String("Call FNAddTag")) {
            // Every member must be sent with type 7, including the citizenship and identity-kind
            // codes and the birth date.
            QCOMPARE(type, QStringLiteral("7"));
            calls << QStringLiteral("FNAddTag %1 %2").arg(number, value);
        } else if (e.startsWith(QLatin1String("Call ")))
            calls << e.mid(5) + QLatin1Char(' ') + number;
    }
    // The structure's own number comes from the Set made before its begin and send calls.
    QCOMPARE(calls, QStringList{"FNBeginSTLVTag 1256"} + tags + QStringList{"FNSendSTLVTag 1256"});
}

void TestCheckAttributes::operationalAttribute() {
    SetText(*FPage, "edtOperationId", "7");
    SetText(*FPage, "edtOperationData", "Данные");
    Find<QDateEdit>(*FPage, "dtpOperationDate")->setDate(QDate(2024, 3, 5));
    Find<QTimeEdit>(*FPage, "tmOperationTime")->setTime(QTime(10, 20, 30));
    Click(*FPage, "btnSendOperational");
    // Members carry their own types: the id as integer, the data as string, and the date and time
    // joined into one date-time value.
    QCOMPARE(F.Fake->Log(),
             QStringList({"Set TagNumber=1270", "Call FNBeginSTLVTag", "Set TagNumber=1271",
                          "Set TagType=0", "Set TagValueInt=7", "Call FNAddTag",
                          "Set TagNumber=1272", "Set TagType=7", "Set TagValueStr=Данные",
                          "Call FNAddTag", "Set TagNumber=1273", "Set TagType=6",
                          "Set TagValueDateTime=2024-03-05T10:20:30", "Call FNAddTag",
                          "Set TagNumber=1270", "Call FNSendSTLVTag"}));

    // A number that is none ends the handler before its tag.
    F.Fake->ClearLog();
    // After the structure is begun, the bad id stops the handler with one message and no send
    // call.
    SetText(*FPage, "edtOperationId", "семь");
    Click(*FPage, "btnSendOperational");
    QCOMPARE(F.Fake->Calls(), QStringList{"FNBeginSTLVTag"});
    QCOMPARE(F.Shown.size(), 1);
    F.Shown.clear();
}

void TestCheckAttributes::itemIndustryAttribute_data() {
    QTest::addColumn<bool>("cashCore");
    QTest::addColumn<QStringList>("calls");
    // When the read parameter is true, the four members go into one structure sent with the
    // operation.
    QTest::newRow("cash core") << true << QStringList{"ReadModelParamValue",
                                                      "FNBeginSTLVTag",
                                                      "FNAddTag",
                                                      "FNAddTag",
                                                      "FNAddTag",
                                                      "FNAddTag",
                                                      "FNSendSTLVTagOperation"};
    // When it is false, each member is sent as a separate tag operation, four in all.
    QTest::newRow("no cash core") << false
                                  << QStringList{"ReadModelParamValue", "FNSendTagOperation",
                                                 "FNSendTagOperation", "FNSendTagOperation",
                                                 "FNSendTagOperation"};
}

void TestCheckAttributes::itemIndustryAttribute() {
    QFETCH(bool, cashCore);
    QFETCH(QStringList, calls);
    // The boolean answer becomes the value the page reads after setting parameter number 28.
    F.Fake->Answer(MethodId::ReadModelParamValue, 0, {{PropertyId::ModelParamValue, cashCore}});
    Find<QDateEdit>(*FPage, "dtpFoundingDate")->setDate(QDate(2024, 1, 2));
    SetText(*FPage, "edtFoundingNumber", "N 15");
    SetText(*FPage, "edtIndustryValue", "значение");
    Click(*FPage, "btnSendItemIndustry");
    QCOMPARE(F.Fake->Calls(), calls);
    const QStringList log = F.Fake->Log();
    QVERIFY(log.contains("Set ModelParamNumber=28"));
    // Values present in both rows: the fixed text 001, the date formatted day first with dots, and
    // the document number as typed.
    QVERIFY(log.contains("Set TagValueStr=001"));
    QVERIFY(log.contains("Set TagValueStr=02.01.2024"));
    QVERIFY(log.contains("Set TagValueStr=N 15"));
}

void TestCheckAttributes::cashless_data() {
    QTest::addColumn<QString>("sum");
    QTest::addColumn<bool>("info");
    QTest::addColumn<QStringList>("log");
    // The sum member is sent as type 3 with a fixed length of 6.
    const QStringList head{"Set TagNumber=1235", "Call FNBeginSTLVTag", "Set TagNumber=1082",
                           "Set TagType=3", "Set TagValueLength=6"};
    const QStringList tail{"Set TagNumber=1236",      "Set TagType=0",      "Set TagValueInt=2",
                           "Call FNAddTag",           "Set TagNumber=1237", "Set TagType=7",
                           "Set TagValueStr=ID-1234", "Call FNAddTag"};
    const QStringList info{"Set TagNumber=1238", "Set TagType=7", "Set TagValueStr=карта",
                           "Call FNAddTag"};
    const QStringList send{"Set TagNumber=1235", "Call FNSendSTLVTag"};
    // A comma is accepted as the decimal separator: 12,34 becomes 1234 kopecks.
    QTest::newRow("comma") << "12,34" << false
                           << head + QStringList{"Set TagValueVLN=1234", "Call FNAddTag"} + tail +
                                  send;
    // 0.125 is 12.5 kopecks, rounded half to even down to 12; the checked info box adds its string
    // member before the send.
    QTest::newRow("half to even, with info")
        << "0.125" << true
        << head + QStringList{"Set TagValueVLN=12", "Call FNAddTag"} + tail + info + send;
    // An unparsable sum stops right after the structure is begun, before any member.
    QTest::newRow("not a number") << "12р" << false << QStringList{head.mid(0, 2)};
}

void TestCheckAttributes::cashless() {
    QFETCH(QString, sum);
    QFETCH(bool, info);
    QFETCH(QStringList, log);
    SetText(*FPage, "edtCashlessSum", sum);
    SetText(*FPage, "edtCashlessMethod", "2");
    SetText(*FPage, "edtCashlessIds", "ID-1234");
    SetText(*FPage, "edtCashlessInfo", "карта");
    Find<QCheckBox>(*FPage, "chbCashlessInfo")->setChecked(info);
    Click(*FPage, "btnSendCashless");
    QCOMPARE(F.Fake->Log(), log);
    // Only the failing row, whose log holds just the two begin entries, must show one message.
    QCOMPARE(F.Shown.size(), log.size() == 2 ? 1 : 0);
    F.Shown.clear();
}

// A refused member ends the handler: the structure is not sent, and the
// buttons are back.
void TestCheckAttributes::refusedMemberEndsTheStructure() {
    // Queued answers apply in call order: the first member is accepted and the second refused, so
    // no send call follows.
    F.Fake->Answer(MethodId::FNAddTag, 0).Answer(MethodId::FNAddTag, 0x18);
    Click(*FPage, "btnSendReceiptIndustry");
    QCOMPARE(F.Fake->Calls(), QStringList({"FNBeginSTLVTag", "FNAddTag", "FNAddTag"}));
    QVERIFY(Find<QPushButton>(*FPage, "btnSendReceiptIndustry")->isEnabled());
}

// One notch of the wheel (120) moves the groups by 12, never past the ends.
void TestCheckAttributes::wheelMovesATenth() {
    // Showing the page gives the scroll area a real viewport and range; the size keeps the groups
    // taller than the view.
    FPage->resize(600, 300);
    FPage->show();
    auto* area = Find<QScrollArea>(*FPage, "sbMain");
    QScrollBar* bar = area->verticalScrollBar();
    // The range must exceed two notches or the first steps would already be clipped.
    QVERIFY(bar->maximum() > 24);
    const auto wheel = [area](int delta) {
        const QPointF at(10, 10);
        QWheelEvent e(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &e);
    };
    // A negative delta scrolls down: one notch moves to 12, two more add 24 to reach 36.
    wheel(-120);
    QCOMPARE(bar->value(), 12);
    wheel(-240);
    QCOMPARE(bar->value(), 36);
    // Ten notches up would go 120 above the top, so the value is clamped to 0.
    wheel(1200);
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(TestCheckAttributes)
#include "tst_checkattributes.moc"
