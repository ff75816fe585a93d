// The page "Товары": what each button sends, the ware read into the fields,
// a price that is no number, the register report; and the ware base of the
// embedded virtual register through the page.

#include "pages/status/fmuWares.h"
#include "tests/support/PageTestSupport.h"

#include "ledgra/LedgraComponent.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

namespace {

// The class name handed to the fake-driver holder F.
const char kFakeClass[] = "{TEST-FAKE-WARES}";

using P = PropertyId;

// The decimal separator the page reads and writes.
QString Dec(const char* text) {
    // Replaces every dot, so under the Russian locale set in main "99.90" becomes "99,90" and
    // "1.2.3" becomes "1,2,3".
    return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

// A full page fill. taxes holds the combo indexes for cbTax1 to cbTax4, from 0 ("нет") to 4.
struct Fields {
    int code, department;
    QString price, text;
    int taxes[4];
};

void SetFields(TfmWares& page, const Fields& f) {
    Find<QSpinBox>(page, "edtWareCode")->setValue(f.code);
    Find<QSpinBox>(page, "edtDepartment")->setValue(f.department);
    Find<QLineEdit>(page, "edtPrice")->setText(f.price);
    Find<QLineEdit>(page, "edtStringForPrinting")->setText(f.text);
    for (int i = 0; i < 4; ++i)
        Find<QComboBox>(page, qPrintable(QStringLiteral("cbTax%1").arg(i + 1)))
            ->setCurrentIndex(f.taxes[i]);
}

// The fields as one text, for comparisons.
QString FieldsText(TfmWares& page) {
    // Order is code|department|price|text|tax1..tax4; an untouched page gives "0|0|0||0|0|0|0".
    QStringList t{QString::number(Find<QSpinBox>(page, "edtWareCode")->value()),
                  QString::number(Find<QSpinBox>(page, "edtDepartment")->value()),
                  Find<QLineEdit>(page, "edtPrice")->text(),
                  Find<QLineEdit>(page, "edtStringForPrinting")->text()};
    for (int i = 1; i <= 4; ++i)
        t << QString::number(
            Find<QComboBox>(page, qPrintable(QStringLiteral("cbTax%1").arg(i)))->currentIndex());
    return t.join(QLatin1Char('|'));
}

} // namespace

class TestWares : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void designDefaults();
    void driverCalls_data();
    void driverCalls();
    void readWare_data();
    void readWare();
    void priceIsNoNumber_data();
    void priceIsNoNumber();
    void cashRegs_data();
    void cashRegs();
    void wareBaseOnVirtualRegister();
    void freshStartKeepsTheCents();

private:
    // A plain scripted fake, without the invoke hook of the table test.
    TFakeDriver<> F{kFakeClass};
};

void TestWares::initTestCase() {
    F.RegisterWithVirtualRegister();
}

void TestWares::init() {
    F.Init();
}

void TestWares::cleanup() {
    // priceIsNoNumber is the test here that empties F.Shown itself after checking it.
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

void TestWares::designDefaults() {
    TfmWares page;
    QCOMPARE(page.windowTitle(), QStringLiteral("Товары"));
    QCOMPARE(FieldsText(page), QStringLiteral("0|0|0||0|0|0|0"));
    // The price field accepts at most 100 characters.
    QCOMPARE(Find<QLineEdit>(page, "edtPrice")->maxLength(), 100);
    for (const char* spin : {"edtWareCode", "edtDepartment"}) {
        QCOMPARE(Find<QSpinBox>(page, spin)->minimum(), std::numeric_limits<int>::min());
        QCOMPARE(Find<QSpinBox>(page, spin)->maximum(), std::numeric_limits<int>::max());
    }
    auto* tax = Find<QComboBox>(page, "cbTax4");
    QStringList items;
    for (int i = 0; i < tax->count(); ++i)
        items << tax->itemText(i);
    // Five items, so an item's index equals its tax group number and 0 means none.
    QCOMPARE(items, QStringList({"нет", "1 группа", "2 группа", "3 группа", "4 группа"}));
}

void TestWares::driverCalls_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    // Every button sends the ware code first.
    const QString code = QStringLiteral("Set WareCode=123456");
    QTest::newRow("read") << "btnReadWare" << QStringList{code, "Call ReadWare"};
    // The price typed as " 1234,56 " is logged trimmed, with a point and four decimals. Department
    // -3 and the tax indexes go as they are.
    QTest::newRow("update") << "btnUpdateWare"
                            << QStringList{code,
                                           "Set Department=-3",
                                           "Set Price=1234.5600",
                                           "Set StringForPrinting=Молоко 3,2%",
                                           "Set Tax1=0",
                                           "Set Tax2=2",
                                           "Set Tax3=4",
                                           "Set Tax4=1",
                                           "Call UpdateWare"};
    QTest::newRow("delete") << "btnDeleteWare" << QStringList{code, "Call RemoveWare"};
    QTest::newRow("registers") << "btnGetWareBaseCashRegs"
                               << QStringList{code, "Call GetWareBaseCashRegs"};
}

void TestWares::driverCalls() {
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    TfmWares page;
    SetFields(page, {123456, -3, Dec(" 1234.56 "), QStringLiteral("Молоко 3,2%"), {0, 2, 4, 1}});
    TNotifierLog notifier;
    Click(page, qPrintable(button));
    QCOMPARE(F.Fake->Log(), log);
    // One clear-and-refill around the single call.
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

void TestWares::readWare_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("pointPosition");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("written"); // the price "Обновить товар" then sends
    // Raw 999000 is 99.90 with a raw unit of one ten-thousandth; it is written back as 99.9000.
    QTest::newRow("found") << 0 << true << Dec("7|12|99.90|Хлеб|1|0|3|4") << "99.9000";
    // Shown without its decimals, the price read still goes back whole.
    QTest::newRow("found, whole prices") << 0 << false << "7|12|99|Хлеб|1|0|3|4"
                                         << "99.9000";
    // A code the base lacks: every field stays, also with values handed out.
    QTest::newRow("not found") << 159 << true << Dec("7|1|5.00|старое|2|2|2|2") << "5.0000";
}

void TestWares::readWare() {
    QFETCH(int, code);
    QFETCH(bool, pointPosition);
    QFETCH(QString, fields);
    QFETCH(QString, written);
    // Decides whether the price field shows decimals after a read.
    F.Fake->Preset(P::PointPosition, pointPosition);
    F.Fake->Answer(MethodId::ReadWare, code,
                   {{P::Department, 12},
                    {P::Price, QVariant::fromValue(Currency::FromRaw(999000))},
                    {P::StringForPrinting, QStringLiteral("Хлеб")},
                    {P::Tax1, 1},
                    {P::Tax2, 0},
                    {P::Tax3, 3},
                    {P::Tax4, 4}});
    TfmWares page;
    // Distinct earlier values, so the "not found" row can show that all of them stay.
    SetFields(page, {7, 1, Dec("5.00"), QStringLiteral("старое"), {2, 2, 2, 2}});
    Click(page, "btnReadWare");
    QCOMPARE(FieldsText(page), fields);

    // Clearing the log leaves only the update's lines for the filter.
    F.Fake->ClearLog();
    Click(page, "btnUpdateWare");
    // Exactly one Set Price line, with the expected text.
    QCOMPARE(F.Fake->Log().filter(QStringLiteral("Set Price=")),
             QStringList{QStringLiteral("Set Price=") + written});
    // A price the operator typed is the one written.
    Find<QLineEdit>(page, "edtPrice")->setText(Dec("99.95"));
    F.Fake->ClearLog();
    Click(page, "btnUpdateWare");
    QCOMPARE(F.Fake->Log().filter(QStringLiteral("Set Price=")),
             QStringList{QStringLiteral("Set Price=99.9500")});
}

void TestWares::priceIsNoNumber_data() {
    QTest::addColumn<QString>("price");
    QTest::newRow("letters") << "12р";
    QTest::newRow("empty") << "";
    QTest::newRow("two separators") << Dec("1.2.3");
    // 1e20 already exceeds the qint64 range, about 9.22e18.
    QTest::newRow("beyond the money type") << "1e20";
}

void TestWares::priceIsNoNumber() {
    QFETCH(QString, price);
    TfmWares page;
    SetFields(page, {1, 1, price, QString(), {0, 0, 0, 0}});
    TNotifierLog notifier;
    Click(page, "btnUpdateWare");
    // The message quotes the text exactly as typed, e.g. "\"12р\" не является числом".
    QCOMPARE(F.Shown, QStringList{QStringLiteral("\"%1\" не является числом").arg(price)});
    // Cleared so that cleanup does not fail on the expected message.
    F.Shown.clear();
    // Nothing reached the driver; the buttons came back.
    QCOMPARE(F.Fake->Log(), QStringList());
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

void TestWares::cashRegs_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("lines");
    // Ten lines: a header, a blank line, then eight registers, for the receipt first and the
    // session second.
    QTest::newRow("answered")
        << 0
        << QStringList{"Запрос денежных регистров по коду товара: 42",
                       "",
                       Dec("Регистр продаж по данному товару в чеке: 0.00"),
                       Dec("Регистр покупок по данному товару в чеке: 1.01"),
                       Dec("Регистр возврата продаж по данному товару в чеке: -2.50"),
                       Dec("Регистр возврата покупок по данному товару в чеке: 1000000.00"),
                       Dec("Регистр продаж по данному товару за смену: 0.13"),
                       Dec("Регистр покупок по данному товару за смену: 0.00"),
                       Dec("Регистр возврата продаж по данному товару за смену: 3.00"),
                       Dec("Регистр возврата покупок по данному товару за смену: -0.01")};
    // A refused call leaves the memo empty, not holding the previous report.
    QTest::newRow("refused") << 159 << QStringList();
}

void TestWares::cashRegs() {
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    auto cur = [](qint64 raw) { return QVariant::fromValue(Currency::FromRaw(raw)); };
    // Raw values are divided by 10000 and shown with two decimals, halves rounded away from zero:
    // 10050 gives 1.005 and 1.01, 1250 gives 0.125 and 0.13, 49 gives 0.00, -51 gives -0.0051 and
    // -0.01.
    F.Fake->Answer(MethodId::GetWareBaseCashRegs, code,
                   {{P::WareCode, 42},
                    {P::RegSaleRec, cur(0)},
                    {P::RegBuyRec, cur(10050)},
                    {P::RegSaleReturnRec, cur(-25000)},
                    {P::RegBuyReturnRec, cur(10000000000)},
                    {P::RegSaleSession, cur(1250)},
                    {P::RegBuySession, cur(49)},
                    {P::RegSaleReturnSession, cur(29999)},
                    {P::RegBuyReturnSession, cur(-51)}});
    TfmWares page;
    Find<QPlainTextEdit>(page, "memOut")->setPlainText(QStringLiteral("прежний отчет"));
    Click(page, "btnGetWareBaseCashRegs");
    QCOMPARE(MemoLines(page, "memOut"), lines);
}

void TestWares::wareBaseOnVirtualRegister() {
    F.UseVirtualRegister();
    {
        TfmWares page;
        // Ware 17 is stored by the register through the page's update.
        SetFields(page, {17, 3, Dec("12.34"), QStringLiteral("Сыр"), {1, 2, 0, 4}});
        Click(page, "btnUpdateWare");
        QCOMPARE(Driver().ResultCode(), 0);

        Click(page, "btnGetWareBaseCashRegs");
        QCOMPARE(Driver().ResultCode(), 0);
        const QStringList lines = MemoLines(page, "memOut");
        // Header, blank line and eight registers; the new ware's receipt sales start at zero.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[0], QStringLiteral("Запрос денежных регистров по коду товара: 17"));
        QCOMPARE(lines[2], Dec("Регистр продаж по данному товару в чеке: 0.00"));
    }
    // A new component object reads the ware the register kept. The price
    // shows its decimals as the register's status says.
    FreeDriver();
    QCOMPARE(Driver().GetECRStatus(), 0);
    QVERIFY(Driver().PointPosition());
    TfmWares page;
    SetFields(page, {17, 0, QStringLiteral("0"), QString(), {0, 0, 0, 0}});
    Click(page, "btnReadWare");
    QCOMPARE(Driver().ResultCode(), 0);
    // The ware written before FreeDriver, with its price in the locale's decimal form.
    QCOMPARE(FieldsText(page), Dec("17|3|12.34|Сыр|1|2|0|4"));

    Click(page, "btnDeleteWare");
    QCOMPARE(Driver().ResultCode(), 0);
    // Distinct values, so a failed read can be seen leaving every field as it is.
    SetFields(page, {17, 9, QStringLiteral("1"), QStringLiteral("x"), {3, 3, 3, 3}});
    Click(page, "btnReadWare");
    // The deleted ware can no longer be read.
    QVERIFY(Driver().ResultCode() != 0);
    QCOMPARE(FieldsText(page), QStringLiteral("17|9|1|x|3|3|3|3"));
    Click(page, "btnGetWareBaseCashRegs");
    // Register queries also fail for the deleted code, and the memo is emptied.
    QVERIFY(Driver().ResultCode() != 0);
    QCOMPARE(MemoLines(page, "memOut"), QStringList());
}

// A fresh data folder, page and driver object: the first read of a ware shows
// its kopecks, and writing it back keeps them in the register.
void TestWares::freshStartKeepsTheCents() {
    F.UseVirtualRegister();
    // Raw 125000 is 12.50.
    const Currency price = Currency::FromRaw(125000);
    {
        // A separate component object writes ware 5 directly, without the page. It is destroyed at
        // the end of the block, before the page is built.
        TLedgra writer(std::make_shared<TLedgraComponent>());
        writer.SetWareCode(5);
        writer.SetDepartment(1);
        writer.SetPrice(price);
        writer.SetStringForPrinting(QStringLiteral("Чай"));
        QCOMPARE(writer.UpdateWare(), 0);
    }
    TfmWares page;
    SetFields(page, {5, 0, QString(), QString(), {0, 0, 0, 0}});
    Click(page, "btnReadWare");
    QCOMPARE(Driver().ResultCode(), 0);
    // A comma and both decimals, read from the register that the writer filled.
    QCOMPARE(Find<QLineEdit>(page, "edtPrice")->text(), QStringLiteral("12,50"));
    // Writes back the "12,50" the page shows.
    Click(page, "btnUpdateWare");
    QCOMPARE(Driver().ResultCode(), 0);

    TLedgra reader(std::make_shared<TLedgraComponent>());
    reader.SetWareCode(5);
    QCOMPARE(reader.ReadWare(), 0);
    // The price must match exactly, kopecks included.
    QCOMPARE(reader.Price(), price);
    QCOMPARE(reader.StringForPrinting(), QStringLiteral("Чай"));
}

int main(int argc, char** argv) {
    // Amounts are shown in the system's locale: Russian here, for every case.
    qputenv("LC_ALL", "ru_RU.UTF-8");
    QApplication app(argc, argv);
    TestWares t;
    // A custom main instead of QTEST_MAIN, so the locale is set before the test object runs.
    return QTest::qExec(&t, argc, argv);
}
#include "tst_wares.moc"
