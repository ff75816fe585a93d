// The dialogs "Доп. типы оплаты": stored fields restored leniently at
// creation (a bad stored amount must never stop the program from starting),
// "OK" parsing strictly, the fields saved when the dialog goes, and the one
// instance of each made at start-up.

#include "apps/tallytest/PageTree.h"
#include "common/RunHandler.h"
#include "pages/receipts/fmuExPayments.h"
#include "pages/receipts/fmuExPayments2.h"
#include "shell/untSettings.h"
#include "tests/support/WidgetTestSupport.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
std::unique_ptr<TExPaymentsForm> Make(bool second) {
    if (second)
        return std::make_unique<TfmExPayments2>();
    return std::make_unique<TfmExPayments>();
}
QString FormName(bool second) {
    return second ? QStringLiteral("fmExPayments2") : QStringLiteral("fmExPayments");
}
Currency Cur(double v) {
    return Currency::FromDouble(v);
}
} // namespace

class TestExPayments : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FConfig = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig->path());
        FShown.clear();
        SetErrorSink([this](QWidget*, const QString& text) { FShown << text; });
    }
    void cleanup() {
        SetErrorSink({});
        FConfig.reset();
    }

    void dialogs_data() {
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("TfmExPayments") << false << 3 << 13;
        QTest::newRow("TfmExPayments2") << true << 5 << 16;
    }
    void dialogs() {
        QFETCH(bool, second);
        QFETCH(int, first);
        QFETCH(int, last);
        auto dlg = Make(second);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Доп. типы оплаты"));
        QCOMPARE(dlg->First(), first);
        QCOMPARE(dlg->Last(), last);
        QVERIFY(!dlg->SummEdit(first - 1));
        QVERIFY(!dlg->SummEdit(last + 1));
        for (int n = first; n <= last; ++n) {
            QLineEdit* edit = dlg->SummEdit(n);
            QVERIFY(edit);
            QCOMPARE(edit->objectName(), QStringLiteral("edtSumm%1").arg(n));
            QCOMPARE(edit->text(), QStringLiteral("0"));
            QCOMPARE(edit->maxLength(), 16);
            QCOMPARE(dlg->Summ(n), Currency());
        }
    }

    // A stored text the parser refuses gives 0 and stays in its field; the
    // others are read as usual.
    void lenientRestore_data() { dialogs_data(); }
    void lenientRestore() {
        QFETCH(bool, second);
        QFETCH(int, first);
        QFETCH(int, last);
        {
            auto key = OpenSettings();
            key->setValue(FormName(second) + QStringLiteral(".edtSumm%1").arg(first),
                          QStringLiteral("12x"));
            key->setValue(FormName(second) + QStringLiteral(".edtSumm%1").arg(first + 1),
                          QStringLiteral("1 234,567"));
            key->setValue(FormName(second) + QStringLiteral(".edtSumm%1").arg(last),
                          QStringLiteral("99999999999"));
        }
        auto dlg = Make(second);
        QCOMPARE(dlg->SummEdit(first)->text(), QStringLiteral("12x"));
        QCOMPARE(dlg->Summ(first), Currency());
        QCOMPARE(dlg->Summ(first + 1), Cur(1234.57));
        QCOMPARE(dlg->SummEdit(last)->text(), QStringLiteral("99999999999"));
        QCOMPARE(dlg->Summ(last), Currency());
        QVERIFY(FShown.isEmpty());
    }

    // "OK" refuses the bad field by its property name, stays open and keeps
    // the sums it had; once mended it stores every sum and closes with OK.
    void strictOK_data() { dialogs_data(); }
    void strictOK() {
        QFETCH(bool, second);
        QFETCH(int, first);
        QFETCH(int, last);
        auto dlg = Make(second);
        dlg->SummEdit(first)->setText(QStringLiteral("5,5"));
        dlg->SummEdit(last)->setText(QStringLiteral("abc"));
        int step = 0;
        TModalAnswer answer([&](QWidget*) {
            Click(*dlg, "btnOK");
            QCOMPARE(
                FShown,
                QStringList{QStringLiteral("Некорректное значение в поле\n\"Summ%1\"").arg(last)});
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->Summ(first), Currency()); // nothing stored
            ++step;
            dlg->SummEdit(last)->setText(QStringLiteral("7"));
            Click(*dlg, "btnOK");
        });
        QCOMPARE(dlg->exec(), 1);
        QCOMPARE(step, 1);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->Summ(first), Cur(5.5));
        QCOMPARE(dlg->Summ(last), Cur(7));
        QCOMPARE(FShown.size(), 1);
    }

    // Closed without "OK": 0, the sums as they were.
    void closedWithoutOK() {
        TfmExPayments2 dlg;
        dlg.SummEdit(9)->setText(QStringLiteral("3"));
        TModalAnswer answer([&](QWidget*) { dlg.close(); });
        QCOMPARE(dlg.exec(), 0);
        QCOMPARE(dlg.Summ(9), Currency());
    }

    void savedWhenDestroyed_data() { dialogs_data(); }
    void savedWhenDestroyed() {
        QFETCH(bool, second);
        QFETCH(int, last);
        Make(second)->SummEdit(last)->setText(QStringLiteral("1,25"));
        QCOMPARE(OpenSettings()
                     ->value(FormName(second) + QStringLiteral(".edtSumm%1").arg(last))
                     .toString(),
                 QStringLiteral("1,25"));
        auto dlg = Make(second);
        QCOMPARE(dlg->Summ(last), Cur(1.25));
    }

    // Made once at start-up, after the reason codes, owned by the main window
    // and kept out of its walk of saved fields (the dialog saves its own).
    void startUp() {
        QCOMPARE(ExPaymentsDialog(), nullptr);
        QCOMPARE(ExPayments2Dialog(), nullptr);
        const auto hooks = StartupHooks();
        QCOMPARE(hooks.size(), size_t(3));
        QVERIFY(hooks[1] == &CreateExPayments2Dialog);
        QVERIFY(hooks[2] == &CreateExPaymentsDialog);
        {
            auto key = OpenSettings();
            key->setValue(QStringLiteral("fmExPayments.edtSumm3"), QStringLiteral("bad"));
        }
        QWidget mainWindow;
        mainWindow.setObjectName(QStringLiteral("fmMain"));
        for (TStartupHook hook : hooks)
            hook(&mainWindow);
        TfmExPayments* dlg = ExPaymentsDialog();
        QVERIFY(dlg);
        QCOMPARE(dlg->parentWidget(), &mainWindow);
        QVERIFY(dlg->isWindow());
        QCOMPARE(ExPayments2Dialog()->parentWidget(), &mainWindow);
        QCOMPARE(dlg->SummEdit(3)->text(), QStringLiteral("bad"));
        CreateExPaymentsDialog(&mainWindow);
        QCOMPARE(ExPaymentsDialog(), dlg);

        auto key = OpenSettings();
        SaveControlParams(QStringLiteral("fmMain"), &mainWindow, *key);
        for (const QString& name : key->allKeys())
            QVERIFY2(!name.startsWith(QLatin1String("fmMain.")), qPrintable(name));
    }

private:
    std::unique_ptr<QTemporaryDir> FConfig;
    QStringList FShown;
};

QTEST_MAIN(TestExPayments)
#include "tst_expayments.moc"
