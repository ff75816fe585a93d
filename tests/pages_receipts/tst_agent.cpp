// The page "Агент": the agent sign, the agent's and the supplier's data in
// item mode (structures bound to the item) and in document mode (receipt
// tags), the splitting of several values and a refused tag.

#include "pages/receipts/fmuFNAgent.h"
#include "tests/pages_receipts/ReceiptTestSupport.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Class identifier under which F registers its fake driver; the other test files in this set pass
// their own strings.
const char kFakeClass[] = "{TEST-FAKE-AGENT}";

// The agent's data fields in the order of their tags.
const char* const kAgentFields[] = {
    "TransferOperatorPhone", "PayAgentOperation",       "PayAgentPhone",      "PayOperatorPhone",
    "TransferOperatorName",  "TransferOperatorAddress", "TransferOperatorINN"};

// Finds a field's check box by the prefix "chb"; SetField uses "edt" for the same field name, so
// one name from kAgentFields reaches both widgets.
QCheckBox* Box(QWidget& page, const QString& field) {
    return Find<QCheckBox>(page, qPrintable(QStringLiteral("chb") + field));
}

void SetField(QWidget& page, const QString& field, const QString& text) {
    Find<QLineEdit>(page, qPrintable(QStringLiteral("edt") + field))->setText(text);
}

// Clicking rbDocument moves the page from item mode to document mode; the tests do it after
// filling the fields, and rbPosition switches back, as modeEnablesSupplierFields shows.
void SetDocumentMode(QWidget& page) {
    Find<QRadioButton>(page, "rbDocument")->click();
}

} // namespace

class TestAgent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void agentSign_data();
    void agentSign();
    void splitValues_data();
    void splitValues();
    void agentData_data();
    void agentData();
    void noAgentDataSendsNothing_data();
    void noAgentDataSendsNothing();
    void supplierData_data();
    void supplierData();
    void supplierINN();
    void modeEnablesSupplierFields();
    void refusedTagEndsTheStructure();

private:
    // F supplies the fake driver, its call log (F.Fake) and the list of messages the page showed
    // (F.Shown).
    TFakeDriver<> F{kFakeClass};
    // Rebuilt in init for every test, so each test starts from the page's first state: all boxes
    // checked, fields empty.
    std::unique_ptr<TfmFNAgent> FPage;
};

void TestAgent::initTestCase() {
    F.Register();
}

// The fake is reset before the page is made, so no test sees calls or messages left by an earlier
// one.
void TestAgent::init() {
    F.Init();
    FPage = std::make_unique<TfmFNAgent>();
}

// The page is destroyed first, then F.Shown must be empty: no test in this class expects any
// message, and the check prints every message that did appear.
void TestAgent::cleanup() {
    FPage.reset();
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

// The agent sign is a bit mask of chbAgentSign0..6: bits 2 and 5 give 4 + 32 = 36, all seven give
// 127, bit 0 gives 1. Item mode sends it as tag 1222 with FNSendTagOperation, document mode as tag
// 1057 with FNSendTag; type 0 means TagCalls shows the integer value.
void TestAgent::agentSign_data() {
    QTest::addColumn<QList<int>>("bits");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("none, item") << QList<int>{} << false
                                << QStringList{"FNSendTagOperation 1222 0 0"};
    QTest::newRow("payment agent and commission agent, item")
        << QList<int>{2, 5} << false << QStringList{"FNSendTagOperation 1222 0 36"};
    QTest::newRow("all, document")
        << QList<int>{0, 1, 2, 3, 4, 5, 6} << true << QStringList{"FNSendTag 1057 0 127"};
    QTest::newRow("bank agent, document")
        << QList<int>{0} << true << QStringList{"FNSendTag 1057 0 1"};
}

// Each click turns a box on; the "none" row sending 0 shows that every box starts clear.
void TestAgent::agentSign() {
    QFETCH(QList<int>, bits);
    QFETCH(bool, document);
    QFETCH(QStringList, calls);
    for (int bit : bits)
        Find<QCheckBox>(*FPage, qPrintable(QStringLiteral("chbAgentSign%1").arg(bit)))->click();
    if (document)
        SetDocumentMode(*FPage);
    // For the one click the notifier must record exactly two changes, false then true.
    TNotifierLog notifier;
    Click(*FPage, "btnSendAgentSign");
    QCOMPARE(TagCalls(*F.Fake), calls);
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

// Commas and blanks both separate values, quotes keep a value whole and are trimmed inside, a
// doubled quote inside quotes gives one quote, and empty pieces are dropped: "\" 900 \",7" gives
// "900" and "7".
void TestAgent::splitValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("one") << "+79001234567" << QStringList{"+79001234567"};
    QTest::newRow("comma") << "+79001,+79002" << QStringList{"+79001", "+79002"};
    QTest::newRow("comma and blanks") << "  +79001 ,  +79002  " << QStringList{"+79001", "+79002"};
    QTest::newRow("blanks split") << "900 123 45" << QStringList{"900", "123", "45"};
    QTest::newRow("quoted stays whole") << "\"900 123 45\"" << QStringList{"900 123 45"};
    QTest::newRow("quoted, trimmed") << "\" 900 \",7" << QStringList{"900", "7"};
    QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
    QTest::newRow("empty pieces dropped") << "1,,2," << QStringList{"1", "2"};
    QTest::newRow("empty") << "" << QStringList{};
}

// SplitValues is static, so it runs without the page or the driver.
void TestAgent::splitValues() {
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QCOMPARE(TfmFNAgent::SplitValues(text), values);
}

// Fields are sent in kAgentFields order, each split value as its own tag: 1075 twice, then 1073,
// 1074, 1026, 1005 and 1016, all type 7. Item mode wraps them in structure 1223, opened with
// FNBeginSTLVTag and sent with FNSendSTLVTagOperation; document mode sends each one alone with
// FNSendTag.
void TestAgent::agentData_data() {
    QTest::addColumn<bool>("document");
    QTest::addColumn<QStringList>("calls");
    // 1044 is cleared: its value is left out.
    QTest::newRow("item") << false
                          << QStringList{"FNBeginSTLVTag 1223",
                                         "FNAddTag 1075 7 +7901",
                                         "FNAddTag 1075 7 +7902",
                                         "FNAddTag 1073 7 +7903",
                                         "FNAddTag 1074 7 +7904",
                                         "FNAddTag 1026 7 ООО \"Перевод\"",
                                         "FNAddTag 1005 7 Москва, ул. Мира, 1",
                                         "FNAddTag 1016 7 7701234567",
                                         "FNSendSTLVTagOperation 1223"};
    QTest::newRow("document") << true << QStringList{"FNSendTag 1075 7 +7901",
                                                     "FNSendTag 1075 7 +7902",
                                                     "FNSendTag 1073 7 +7903",
                                                     "FNSendTag 1074 7 +7904",
                                                     "FNSendTag 1026 7 ООО \"Перевод\"",
                                                     "FNSendTag 1005 7 Москва, ул. Мира, 1",
                                                     "FNSendTag 1016 7 7701234567"};
}

void TestAgent::agentData() {
    QFETCH(bool, document);
    QFETCH(QStringList, calls);
    // "+7901, +7902" splits at the comma and the blank into two 1075 tags.
    SetField(*FPage, "TransferOperatorPhone", "+7901, +7902");
    SetField(*FPage, "PayAgentOperation", "Оплата");
    SetField(*FPage, "PayAgentPhone", "+7903");
    SetField(*FPage, "PayOperatorPhone", "+7904");
    // Fields of one value keep their blanks and commas.
    SetField(*FPage, "TransferOperatorName", "ООО \"Перевод\"");
    SetField(*FPage, "TransferOperatorAddress", "Москва, ул. Мира, 1");
    SetField(*FPage, "TransferOperatorINN", "7701234567");
    // The box starts checked, so this click clears PayAgentOperation and its value "Оплата" is
    // never sent.
    Box(*FPage, "PayAgentOperation")->click();
    if (document)
        SetDocumentMode(*FPage);
    Click(*FPage, "btnSendAgentData");
    QCOMPARE(TagCalls(*F.Fake), calls);
}

// Two ways of ending up with nothing to send: every field filled but unchecked, or the checked
// fields holding no value.
void TestAgent::noAgentDataSendsNothing_data() {
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("clearBoxes");
    QTest::newRow("all boxes clear, item") << false << true;
    QTest::newRow("all boxes clear, document") << true << true;
    // A checked field with no value (the page's first state) sends no empty
    // tag, and no empty structure.
    QTest::newRow("fields empty, item") << false << false;
    QTest::newRow("fields empty, document") << true << false;
}

void TestAgent::noAgentDataSendsNothing() {
    QFETCH(bool, document);
    QFETCH(bool, clearBoxes);
    // Every field gets the value "7" and then has its box cleared, so the values are present but
    // are not sent.
    if (clearBoxes)
        for (const char* field : kAgentFields) {
            SetField(*FPage, QLatin1String(field), QStringLiteral("7"));
            Box(*FPage, QLatin1String(field))->click();
        }
    else
        SetField(*FPage, "TransferOperatorPhone", " , ");
    if (document)
        SetDocumentMode(*FPage);
    // All three send buttons are pressed, and the supplier fields are still empty; the log must
    // not hold even a property set.
    Click(*FPage, "btnSendAgentData");
    Click(*FPage, "btnSendSupplierINN");
    Click(*FPage, "btnSendSupplierData");
    QCOMPARE(F.Fake->Log(), QStringList());
}

// In item mode phones (1171, one per value) and name (1225) go into structure 1224. Document mode
// sends only the phones, each with FNSendTag, so "name only" sends nothing there; no box checked
// in item mode sends no empty structure.
void TestAgent::supplierData_data() {
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("name");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("item, both") << false << true << true
                                << QStringList{"FNBeginSTLVTag 1224", "FNAddTag 1171 7 +7905",
                                               "FNAddTag 1171 7 +7906", "FNAddTag 1225 7 Поставщик",
                                               "FNSendSTLVTagOperation 1224"};
    QTest::newRow("item, name only")
        << false << false << true
        << QStringList{"FNBeginSTLVTag 1224", "FNAddTag 1225 7 Поставщик",
                       "FNSendSTLVTagOperation 1224"};
    QTest::newRow("item, none") << false << false << false << QStringList{};
    QTest::newRow("document, both")
        << true << true << true << QStringList{"FNSendTag 1171 7 +7905", "FNSendTag 1171 7 +7906"};
    QTest::newRow("document, name only") << true << false << true << QStringList{};
}

void TestAgent::supplierData() {
    QFETCH(bool, document);
    QFETCH(bool, phone);
    QFETCH(bool, name);
    QFETCH(QStringList, calls);
    SetField(*FPage, "SupplierPhone", "+7905,+7906");
    SetField(*FPage, "SupplierName", "Поставщик");
    // setChecked fixes each box's state whatever it was before, unlike the click used for the
    // agent fields.
    Box(*FPage, "SupplierPhone")->setChecked(phone);
    Box(*FPage, "SupplierName")->setChecked(name);
    if (document)
        SetDocumentMode(*FPage);
    Click(*FPage, "btnSendSupplierData");
    QCOMPARE(TagCalls(*F.Fake), calls);
}

// The INN goes out alone as tag 1226, type 7, with FNSendTagOperation; once its box is cleared,
// the same button sends nothing.
void TestAgent::supplierINN() {
    SetField(*FPage, "SupplierINN", "500100732259");
    Click(*FPage, "btnSendSupplierINN");
    QCOMPARE(TagCalls(*F.Fake), QStringList{"FNSendTagOperation 1226 7 500100732259"});
    F.Fake->ClearLog();
    Box(*FPage, "SupplierINN")->click();
    Click(*FPage, "btnSendSupplierINN");
    QCOMPARE(F.Fake->Log(), QStringList());
}

// These five widgets belong to item mode only; the supplier phone stays enabled in both modes.
void TestAgent::modeEnablesSupplierFields() {
    const char* itemOnly[] = {"edtSupplierINN", "chbSupplierINN", "btnSendSupplierINN",
                              "edtSupplierName", "chbSupplierName"};
    FPage->show();
    for (const char* name : itemOnly)
        QVERIFY2(Find<QWidget>(*FPage, name)->isEnabled(), name);
    SetDocumentMode(*FPage);
    for (const char* name : itemOnly)
        QVERIFY2(!Find<QWidget>(*FPage, name)->isEnabled(), name);
    QVERIFY(Find<QWidget>(*FPage, "edtSupplierPhone")->isEnabled());
    // A push button re-enabled by a call stays off in document mode.
    Click(*FPage, "btnSendAgentSign");
    QVERIFY(!Find<QWidget>(*FPage, "btnSendSupplierINN")->isEnabled());
    // Going back to item mode enables all five widgets again.
    Find<QRadioButton>(*FPage, "rbPosition")->click();
    for (const char* name : itemOnly)
        QVERIFY2(Find<QWidget>(*FPage, name)->isEnabled(), name);
}

// A refused member ends the handler: the structure is not sent.
void TestAgent::refusedTagEndsTheStructure() {
    // The first FNAddTag answers 0 and the second answers 2, so the handler stops after the second
    // tag and FNSendSTLVTagOperation is never called.
    SetField(*FPage, "TransferOperatorPhone", "+7901,+7902");
    F.Fake->Answer(MethodId::FNAddTag, 0).Answer(MethodId::FNAddTag, 2);
    Click(*FPage, "btnSendAgentData");
    QCOMPARE(F.Fake->Calls(), QStringList({"FNBeginSTLVTag", "FNAddTag", "FNAddTag"}));
    // After the refusal the button is enabled again, so the page is not left blocked.
    QVERIFY(Find<QPushButton>(*FPage, "btnSendAgentData")->isEnabled());
}

QTEST_MAIN(TestAgent)
#include "tst_agent.moc"
