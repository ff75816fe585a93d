// The page "Таблицы": what each button sends and shows against a scripted
// driver, its failure paths, the confirmation and the file dialog; and a cell
// written on the page that a new component object reads back from the
// embedded virtual register.

#include "common/RunHandler.h"
#include "pages/status/fmuTable.h"
#include "tests/support/PageTestSupport.h"

#include "ledgra/LedgraComponent.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

namespace {

// The class name handed to the fake-driver holder F when it is built.
const char kFakeClass[] = "{TEST-FAKE-TABLE}";

// Adds a hook to the scripted fake, so a test can look at the page while a driver method is
// running.
class TableFake : public FakeLedgra {
public:
    std::function<void()> OnInvoke;
    // The hook runs before the base Invoke, so it sees the page as it is during the call, before
    // any answer is applied.
    int Invoke(MethodId id) override {
        if (OnInvoke)
            OnInvoke();
        return FakeLedgra::Invoke(id);
    }
};

using P = PropertyId;

// A number field of 4 bytes, or a text field of 64.
FakeLedgra::Outputs FieldOutputs(bool text, int minValue = 0, int maxValue = 99999999) {
    // Both value properties are always filled. A test therefore sees which one the page picks from
    // FieldType: 1234 for the number field, "КАССИР 5" for the text field. The default limits 0
    // and 99999999 match the min and max lines the reports expect.
    return {{P::FieldName, text ? QStringLiteral("Имя") : QStringLiteral("Пароль")},
            {P::FieldType, text},
            {P::FieldSize, text ? 64 : 4},
            {P::MINValueOfField, minValue},
            {P::MAXValueOfField, maxValue},
            {P::ValueOfFieldInteger, text ? 0 : 1234},
            {P::ValueOfFieldString, text ? QStringLiteral("КАССИР 5") : QStringLiteral("1234")}};
}

// The spin boxes have no limits (see designDefaults), so any int reaches the page unchanged. The
// value text goes in as given, spaces included.
void SetCell(TfmTable& page, int table, int row, int field, const QString& value) {
    Find<QSpinBox>(page, "seTableNumber")->setValue(table);
    Find<QSpinBox>(page, "seRowNumber")->setValue(row);
    Find<QSpinBox>(page, "seFieldNumber")->setValue(field);
    Find<QLineEdit>(page, "edtValue")->setText(value);
}

QString ValueText(TfmTable& page) {
    return Find<QLineEdit>(page, "edtValue")->text();
}

} // namespace

// Every test builds its own TfmTable on the stack, so no page state carries over between data
// rows. Driver state is reset through F in init and cleanup.
class TestTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void designDefaults();
    void driverCalls_data();
    void driverCalls();
    void reports_data();
    void reports();
    void failedCallKeepsValue_data();
    void failedCallKeepsValue();
    void initTableAsksFirst_data();
    void initTableAsksFirst();
    void fileDialog_data();
    void fileDialog();
    void cellSurvivesRestartOnVirtualRegister();

private:
    // Shared by all slots. init and cleanup wrap every test function and every data row.
    TFakeDriver<TableFake> F{kFakeClass};
};

void TestTable::initTestCase() {
    // Runs once for the whole binary, before the first init.
    F.RegisterWithVirtualRegister();
}

void TestTable::init() {
    F.Init();
}

void TestTable::cleanup() {
    // Fails if the page showed a message that no test took out of F.Shown, printing the texts one
    // per line. Tests that expect a message must clear the list themselves.
    QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join(QLatin1Char('\n'))));
    F.Cleanup();
}

void TestTable::designDefaults() {
    TfmTable page;
    QCOMPARE(page.windowTitle(), QStringLiteral("Таблицы"));
    for (const char* name : {"seTableNumber", "seRowNumber", "seFieldNumber"}) {
        auto* s = Find<QSpinBox>(page, name);
        QCOMPARE(s->value(), 1);
        // Without limits: any number reaches the register.
        QCOMPARE(s->minimum(), std::numeric_limits<int>::min());
        QCOMPARE(s->maximum(), std::numeric_limits<int>::max());
    }
    // The default value is the ten digits 0 to 9 repeated four times, forty characters.
    QCOMPARE(ValueText(page), QStringLiteral("0123456789012345678901234567890123456789"));
    QVERIFY(Find<QLineEdit>(page, "edtFileName")->text().isEmpty());
    QVERIFY(Find<QPlainTextEdit>(page, "Memo")->isReadOnly());
}

void TestTable::driverCalls_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("log");
    // Expected order is table, field, row, while SetCell fills table, row, field. So the log order
    // comes from the page's calls, not from the widget order.
    const QString t = QStringLiteral("Set TableNumber=7");
    const QString f = QStringLiteral("Set FieldNumber=2");
    const QString r = QStringLiteral("Set RowNumber=300");
    const QString file = QStringLiteral("Set FileName=/tmp/т аблицы.csv");
    QTest::newRow("table struct") << "btnGetTableStruct" << QStringList{t, "Call GetTableStruct"};
    QTest::newRow("field struct") << "btnGetFieldStruct"
                                  << QStringList{t, f, "Call GetFieldStruct"};
    // Read sends all three cell numbers and no value.
    QTest::newRow("read") << "btnReadTable" << QStringList{t, f, r, "Call ReadTable"};
    // The text goes as it is, also a text that is no number.
    QTest::newRow("write") << "btnWriteTable"
                           << QStringList{t, f, r, "Set ValueOfFieldString= 12x",
                                          "Call WriteTable"};
    // Export and import send only the file name, none of the cell numbers.
    QTest::newRow("export") << "btnExportTables" << QStringList{file, "Call ExportTables"};
    QTest::newRow("import") << "btnImportTables" << QStringList{file, "Call ImportTables"};
    // The editor is modal over the page's window.
    QTest::newRow("editor") << "btnShowTablesDlg"
                            << QStringList{"Set ParentWnd=<window>", "Call ShowTablesDlg"};
}

void TestTable::driverCalls() {
    QFETCH(QString, button);
    QFETCH(QStringList, log);
    TfmTable page;
    // Table 7, row 300, field 2, and a value with a leading space that the write row expects to
    // arrive untrimmed.
    SetCell(page, 7, 300, 2, QStringLiteral(" 12x"));
    Find<QLineEdit>(page, "edtFileName")->setText(QStringLiteral("/tmp/т аблицы.csv"));
    auto* b = page.findChild<QPushButton*>(button);
    QVERIFY(b);
    QVERIFY(!b->toolTip().isEmpty());
    QList<bool> enabledInCall;
    // Records the clicked button's state at each Invoke. The expected list {false} means exactly
    // one driver method ran, with the button disabled during it.
    F.Fake->OnInvoke = [&] { enabledInCall << b->isEnabled(); };
    TNotifierLog notifier;
    b->click();
    // The window id exists only once the page does, so "<window>" is replaced here by the decimal
    // winId before comparing.
    log.replaceInStrings(QStringLiteral("<window>"), QString::number(int(page.window()->winId())));
    QCOMPARE(F.Fake->Log(), log);
    // One false, then one true: exactly one clear-and-refill of the result panel around the single
    // call.
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
    QCOMPARE(enabledInCall, QList<bool>{false});
    // The button is enabled again once the call is over.
    QVERIFY(b->isEnabled());
}

void TestTable::reports_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("text");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("value"); // edtValue afterwards

    // edtValue starts as "старое", so rows expecting it unchanged show that GetFieldStruct never
    // writes the value field.
    const QString kept = QStringLiteral("старое");
    const QStringList number{"Название поля: Пароль", "Тип поля: число", "Размер поля: 4",
                             "Мин. значение: 0", "Макс. значение: 99999999"};
    const QStringList text{"Название поля: Имя", "Тип поля: строка", "Размер поля: 64"};
    // A number field is reported in five lines, a text field in three: min and max are left out
    // for text.
    QTest::newRow("field struct, number")
        << "btnGetFieldStruct" << false << 99999999 << number << kept;
    QTest::newRow("field struct, text") << "btnGetFieldStruct" << true << 0 << text << kept;
    // The fake hands out -2 as the maximum, and the page prints it as unsigned 32-bit: 4294967296
    // - 2 = 4294967294.
    QTest::newRow("negative maximum is unsigned")
        << "btnGetFieldStruct" << false << -2
        << QStringList{"Название поля: Пароль", "Тип поля: число", "Размер поля: 4",
                       "Мин. значение: 0", "Макс. значение: 4294967294"}
        << kept;
    // Read fills edtValue from the integer property for a number field and from the string
    // property for a text field. The memo gets the same lines as GetFieldStruct.
    QTest::newRow("read number") << "btnReadTable" << false << 99999999 << number << "1234";
    QTest::newRow("read text") << "btnReadTable" << true << 0 << text << "КАССИР 5";
    // Write reports under the heading "Структура поля:", with only the name and size lines
    // indented. The value then shown is the one the fake hands out.
    QTest::newRow("write number") << "btnWriteTable" << false << 99999999
                                  << QStringList{"Структура поля:",  "    Название поля: Пароль",
                                                 "Тип поля: число",  "    Размер поля: 4",
                                                 "Мин. значение: 0", "Макс. значение: 99999999"}
                                  << "1234";
    QTest::newRow("write text") << "btnWriteTable" << true << 0
                                << QStringList{"Структура поля:", "    Название поля: Имя",
                                               "Тип поля: строка", "    Размер поля: 64"}
                                << "КАССИР 5";
}

void TestTable::reports() {
    QFETCH(QString, button);
    QFETCH(bool, text);
    QFETCH(int, maxValue);
    QFETCH(QStringList, lines);
    QFETCH(QString, value);
    // Any other button name is taken as WriteTable; the data rows use only these three.
    const MethodId method = button == QLatin1String("btnGetFieldStruct") ? MethodId::GetFieldStruct
                            : button == QLatin1String("btnReadTable")    ? MethodId::ReadTable
                                                                         : MethodId::WriteTable;
    // Code 0 is success, so the page applies the outputs.
    F.Fake->Answer(method, 0, FieldOutputs(text, 0, maxValue));
    TfmTable page;
    Find<QLineEdit>(page, "edtValue")->setText(QStringLiteral("старое"));
    // Both widgets get old content first, so the checks prove the memo is replaced rather than
    // appended to.
    Find<QPlainTextEdit>(page, "Memo")->setPlainText(QStringLiteral("прошлый отчет"));
    Click(page, qPrintable(button));
    QCOMPARE(MemoLines(page, "Memo"), lines);
    QCOMPARE(ValueText(page), value);
}

void TestTable::failedCallKeepsValue_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("method");
    QTest::newRow("table struct") << "btnGetTableStruct" << int(MethodId::GetTableStruct);
    QTest::newRow("field struct") << "btnGetFieldStruct" << int(MethodId::GetFieldStruct);
    QTest::newRow("read") << "btnReadTable" << int(MethodId::ReadTable);
    QTest::newRow("write") << "btnWriteTable" << int(MethodId::WriteTable);
}

void TestTable::failedCallKeepsValue() {
    QFETCH(QString, button);
    QFETCH(int, method);
    // The failed call still hands out values: the page must not show them.
    F.Fake->Answer(MethodId(method), 93, FieldOutputs(true));
    TfmTable page;
    Find<QLineEdit>(page, "edtValue")->setText(QStringLiteral("старое"));
    Find<QPlainTextEdit>(page, "Memo")->setPlainText(QStringLiteral("прошлый отчет"));
    Click(page, qPrintable(button));
    // On failure the memo ends up empty, not holding the previous report, while edtValue keeps the
    // operator's text.
    QCOMPARE(MemoLines(page, "Memo"), QStringList());
    QCOMPARE(ValueText(page), QStringLiteral("старое"));
    // The code the fake returned is what the driver reports afterwards.
    QCOMPARE(Driver().ResultCode(), 93);
}

void TestTable::initTableAsksFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("calls");
    // The answer column holds the StandardButton as an int; only Yes leads to InitTable.
    QTest::newRow("yes") << int(QMessageBox::Yes) << QStringList{"InitTable"};
    QTest::newRow("no") << int(QMessageBox::No) << QStringList();
}

void TestTable::initTableAsksFirst() {
    QFETCH(int, answer);
    QFETCH(QStringList, calls);
    TfmTable page;
    QString title, text, question;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The callback gets the modal widget. Everything is captured before the chosen button is
    // clicked, since the click closes the box.
    TModalAnswer reply([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        question = box->informativeText();
        icon = box->icon();
        buttons = box->standardButtons();
        // The int from the data column is cast back to the button to press.
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    TNotifierLog notifier;
    Click(page, "btnInitTable");
    // Exactly one box per click.
    QCOMPARE(reply.Count, 1);
    // The program's caption is the title of every box.
    QCOMPARE(title, ProgramCaption());
    QCOMPARE(text, QStringLiteral("Инициализировать таблицы"));
    QCOMPARE(question, QStringLiteral("Вы уверены?"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    // Calls() lists method names only, without property sets, so "no" expects an empty list.
    QCOMPARE(F.Fake->Calls(), calls);
    // The result panel clears and refills also when nothing was called.
    QCOMPARE(notifier.Changes, QList<bool>({false, true}));
}

void TestTable::fileDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("fileName"); // the expected name, relative to the folder
    // The dialog is given "export" with no extension; the default suffix turns it into
    // "export.csv".
    QTest::newRow("accepted, extension added") << true << "export.csv";
    QTest::newRow("cancelled") << false << "";
}

void TestTable::fileDialog() {
    QFETCH(bool, accept);
    QFETCH(QString, fileName);
    TfmTable page;
    auto* edit = Find<QLineEdit>(page, "edtFileName");
    // The edit starts with a full path, so the cancelled row can check that it stays untouched.
    const QString before = F.Dir->File(QStringLiteral("before.csv"));
    edit->setText(before);
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString suffix;
    QStringList filters;
    bool confirms = false;
    TModalAnswer reply([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        QVERIFY(dlg);
        mode = dlg->acceptMode();
        suffix = dlg->defaultSuffix();
        filters = dlg->nameFilters();
        // True unless DontConfirmOverwrite is set, meaning the dialog asks before overwriting a
        // file.
        confirms = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
        if (!accept) {
            dlg->reject();
            return;
        }
        // The dialog settings above are captured before ChooseFile accepts it.
        ChooseFile(dlg, F.Dir->File(QStringLiteral("export")));
    });
    TNotifierLog notifier;
    Click(page, "btnOpenFile");
    QCOMPARE(reply.Count, 1);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(suffix, QStringLiteral("csv"));
    // Exactly two filters, CSV first and all files second.
    QCOMPARE(filters.size(), 2);
    QVERIFY(filters[0].endsWith(QLatin1String("(*.csv)")));
    QVERIFY(filters[1].endsWith(QLatin1String("(*)")));
    QVERIFY(confirms);
    // Accepted gives the folder path of "export.csv"; cancelled leaves the earlier text.
    QCOMPARE(edit->text(), accept ? F.Dir->File(fileName) : before);
    // Choosing a file is no driver call.
    QCOMPARE(notifier.Changes, QList<bool>());
    QCOMPARE(F.Fake->Log(), QStringList());
}

void TestTable::cellSurvivesRestartOnVirtualRegister() {
    // From here the page talks to the embedded virtual register, not to the scripted fake.
    F.UseVirtualRegister();
    {
        TfmTable page;
        // Table 2 row 5: the cashier's password (a number) and name (a text).
        SetCell(page, 2, 5, 1, QStringLiteral("0"));
        Click(page, "btnGetTableStruct");
        QCOMPARE(Driver().ResultCode(), 0);
        // On a fresh register table 2 has 30 rows and 2 fields.
        QCOMPARE(MemoLines(page, "Memo"),
                 QStringList({"Название таблицы: Пароли кассиров и администраторов",
                              "Количество рядов: 30", "Количество полей: 2"}));

        Click(page, "btnReadTable");
        // The read replaces the "0" set above with the cell's stored 5.
        QCOMPARE(ValueText(page), QStringLiteral("5"));

        // A number field written as text: the register converts it.
        Find<QLineEdit>(page, "edtValue")->setText(QStringLiteral("4321"));
        Click(page, "btnWriteTable");
        QCOMPARE(Driver().ResultCode(), 0);
        QCOMPARE(
            MemoLines(page, "Memo"),
            QStringList({"Структура поля:", "    Название поля: Пароль", "Тип поля: число",
                         "    Размер поля: 4", "Мин. значение: 0", "Макс. значение: 99999999"}));
        // After a successful write the page keeps showing the text it sent.
        QCOMPARE(ValueText(page), QStringLiteral("4321"));

        // A text that is no number: the register refuses it, the page keeps it.
        Find<QLineEdit>(page, "edtValue")->setText(QStringLiteral("12x"));
        Click(page, "btnWriteTable");
        QVERIFY(Driver().ResultCode() != 0);
        QCOMPARE(MemoLines(page, "Memo"), QStringList());
        QCOMPARE(ValueText(page), QStringLiteral("12x"));

        // Field 2 is the text field, so this write goes to row 5, field 2.
        Find<QSpinBox>(page, "seFieldNumber")->setValue(2);
        Find<QLineEdit>(page, "edtValue")->setText(QStringLiteral("ИВАНОВ"));
        Click(page, "btnWriteTable");
        QCOMPARE(Driver().ResultCode(), 0);
    }
    // A new component object: the register kept the cells.
    FreeDriver();
    {
        TfmTable page;
        // The value is emptied, so only the read below can fill it.
        SetCell(page, 2, 5, 1, QString());
        Click(page, "btnReadTable");
        QCOMPARE(Driver().ResultCode(), 0);
        // The number cell came back through the new object.
        QCOMPARE(ValueText(page), QStringLiteral("4321"));
        Find<QSpinBox>(page, "seFieldNumber")->setValue(2);
        Click(page, "btnReadTable");
        QCOMPARE(ValueText(page), QStringLiteral("ИВАНОВ"));

        // The tables saved to a file, reset to their defaults, loaded back.
        const QString file = F.Dir->File(QStringLiteral("таблицы.csv"));
        Find<QLineEdit>(page, "edtFileName")->setText(file);
        // The export runs before InitTable, so the file holds "ИВАНОВ" for the import further
        // down.
        Click(page, "btnExportTables");
        QCOMPARE(Driver().ResultCode(), 0);
        // A successful export must leave a non-empty file.
        QVERIFY(QFileInfo(file).size() > 0);

        // Stays active to the end of the block and presses Yes. It casts without checking, so only
        // message boxes may appear meanwhile.
        TModalAnswer yes(
            [](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
        Click(page, "btnInitTable");
        QCOMPARE(Driver().ResultCode(), 0);
        Click(page, "btnReadTable");
        // seFieldNumber is still 2, so this reads the name cell, which InitTable has set back to
        // "КАССИР 5".
        QCOMPARE(ValueText(page), QStringLiteral("КАССИР 5"));

        Click(page, "btnImportTables");
        QCOMPARE(Driver().ResultCode(), 0);
        Click(page, "btnReadTable");
        // The import restored the exported name.
        QCOMPARE(ValueText(page), QStringLiteral("ИВАНОВ"));

        // A file that is not there: the driver's code, nothing changed.
        Find<QLineEdit>(page, "edtFileName")->setText(F.Dir->File(QStringLiteral("нет.csv")));
        Click(page, "btnImportTables");
        // A missing file gives a nonzero driver code.
        QVERIFY(Driver().ResultCode() != 0);
        Click(page, "btnReadTable");
        // The cell still holds the value from the earlier import.
        QCOMPARE(ValueText(page), QStringLiteral("ИВАНОВ"));
    }
}

QTEST_MAIN(TestTable)
#include "tst_table.moc"
