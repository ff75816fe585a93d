// The wizard's opening steps: the driver check of "Подключите устройство",
// the connection kind and password of "Выберите тип подключения к ККТ", and
// the one-time factory number of "Введите заводской номер", against a
// scripted driver and the embedded virtual register.

#include "ledgra/LedgraComponent.h"
#include "tests/support/WizardTestSupport.h"
#include "wizard/frame/fmuMain.h"
#include "wizard/search/fmuConnectDevice.h"
#include "wizard/search/fmuEnterSerial.h"
#include "wizard/search/fmuSelectPortType.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>

namespace {
const QString kZeros(20, QLatin1Char('0'));

// A main window holding only the steps under test.
std::unique_ptr<TfmMain> Window(std::vector<TStepDef> steps) {
    return std::make_unique<TfmMain>(steps);
}
template <class T> TStepDef Step() {
    // Uses the class name Qt's meta-object reports, the same string NextPageClass is compared
    // against (for example "TfmSelectPortType"), with a factory that builds a fresh page each
    // time; T must carry Q_OBJECT.
    return {T::staticMetaObject.className(), [] { return new T; }};
}

// Filled from the answered box; the icon starts as NoIcon, so a box that never appeared leaves
// empty texts and no icon.
struct TBoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
// Answers the first message box with OK and remembers what it said.
TModalAnswer AcceptBox(TBoxSeen& seen) {
    // The lambda keeps a reference to seen, so the TBoxSeen must outlive the returned answer; a
    // modal that is not a QMessageBox aborts the whole run through qFatal rather than failing one
    // test.
    return TModalAnswer([&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            qFatal("not a message box");
        seen = {box->windowTitle(), box->text(), box->icon()};
        box->accept();
    });
}
} // namespace

// init() and cleanup() wrap every test function, so each starts from a freshly reset driver, while
// registration with the virtual register happens once for the class.
class TestWizardSearchSteps : public QObject {
    Q_OBJECT
    TWizardFake<> FDriver{"{TEST-FAKE-WIZARD-SEARCH}"};

private slots:
    void initTestCase() { FDriver.RegisterWithVirtualRegister(); }
    void init() { FDriver.Init(); }
    void cleanup() { FDriver.Cleanup(); }

    void connectDriverVersion_data() {
        QTest::addColumn<QList<int>>("version");
        QTest::addColumn<bool>("tooOld");
        QTest::newRow("one build short") << QList<int>{4, 13, 0, 593} << true;
        QTest::newRow("the minimum") << QList<int>{4, 13, 0, 594} << false;
        QTest::newRow("newer minor, lower build") << QList<int>{4, 14, 0, 0} << false;
        QTest::newRow("newer release, lower build") << QList<int>{4, 13, 1, 0} << false;
        QTest::newRow("older minor, higher build") << QList<int>{4, 12, 9, 9999} << true;
        QTest::newRow("newer major") << QList<int>{5, 0, 0, 0} << false;
    }
    void connectDriverVersion() {
        QFETCH(QList<int>, version);
        QFETCH(bool, tooOld);
        // The presets chain; only the four version properties are set, so the check can read
        // nothing else from the fake.
        FDriver.Fake->Preset(PropertyId::DriverMajorVersion, version[0])
            .Preset(PropertyId::DriverMinorVersion, version[1])
            .Preset(PropertyId::DriverRelease, version[2])
            .Preset(PropertyId::DriverBuild, version[3]);
        auto window = Window({Step<TfmConnectDevice>()});
        window->show();
        // The window holds only this step, so Items(0) is the page; the cast gives access to
        // OnShow later on.
        auto* page = qobject_cast<TfmConnectDevice*>(window->Pages().Items(0));
        auto* warning = Find<QLabel>(*page, "lblWarning");
        QCOMPARE(warning->isVisible(), tooOld);
        if (tooOld)
            QCOMPARE(warning->text(),
                     QString::fromUtf8("Внимание! Установленная версия драйвера ФР меньше "
                                       "минимальной\r\nДля корректной работы необходима версия не "
                                       "ниже 4.13.0.594"));
        QCOMPARE(Find<QPushButton>(*window, "btnNext")->isEnabled(), !tooOld);
        QVERIFY(Find<QPushButton>(*window, "btnSettings")->isEnabled());
        QVERIFY(FDriver.Fake->Calls().isEmpty()); // the check asks no device
        // Shown again after the driver changed: the warning follows it.
        FDriver.Fake->Preset(PropertyId::DriverMinorVersion, 20);
        // Called directly to rerun the check on the same widgets without building a new window.
        page->OnShow();
        QVERIFY(!warning->isVisible());
        QVERIFY(Find<QPushButton>(*window, "btnNext")->isEnabled());
        Find<QPushButton>(*window, "btnNext")->click();
        // Next names the port-type step even though the window holds no such page; NextPageClass
        // records the target by class name.
        QCOMPARE(Controller().NextPageClass, QByteArray("TfmSelectPortType"));
        QVERIFY(FDriver.Shown.isEmpty());
    }

    void connectWithoutComponent() {
        // Points the component lookup at an id that nothing registered, so the driver cannot be
        // created and the step must report a missing driver.
        qputenv("LEDGRA_CLASS", "{TEST-NOT-REGISTERED}");
        auto window = Window({Step<TfmConnectDevice>(), Step<TfmSelectPortType>()});
        window->show();
        auto* warning = Find<QLabel>(*window->Pages().Items(0), "lblWarning");
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(),
                 QString::fromUtf8("Внимание! Не установлен драйвер ФР\r\nДля корректной работы "
                                   "установите драйвер версии не ниже 4.13.0.594 и перезапустите "
                                   "приложение"));
        QVERIFY(!Find<QPushButton>(*window, "btnNext")->isEnabled());
        // Unlike the too-old case, the settings button is also off when there is no driver at all.
        QVERIFY(!Find<QPushButton>(*window, "btnSettings")->isEnabled());
        QVERIFY(!DriverObjectExists());
        // Enter on the window does not get past the disabled Next.
        Controller().Next();
        QCOMPARE(window->PageIndex(), 0);
        QVERIFY(FDriver.Shown.isEmpty());
    }

    void connectOnVirtualRegister() {
        // Runs against the embedded virtual register instead of the scripted fake; showing the
        // step must then pass the version check and leave OFD exchange suspended.
        FDriver.UseVirtualRegister();
        auto window = Window({Step<TfmConnectDevice>()});
        window->show();
        QVERIFY(!Find<QLabel>(*window->Pages().Items(0), "lblWarning")->isVisible());
        QVERIFY(Find<QPushButton>(*window, "btnNext")->isEnabled());
        QVERIFY(WizardDriver().OFDExchangeSuspended());
        QVERIFY(FDriver.Shown.isEmpty());
    }

    void portType_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("com");
        QTest::addColumn<QByteArray>("next");
        // Row 0 is the serial port and leads to device search, row 1 is TCP and leads to its
        // parameters; "30" equals the preset, so that row also checks that unchanged input is
        // accepted.
        QTest::newRow("serial port") << 0 << "30" << true << QByteArray("TfmSearchDevice");
        QTest::newRow("TCP") << 1 << "1234" << false << QByteArray("TfmTCPParams");
    }
    void portType() {
        QFETCH(int, row);
        QFETCH(QString, password);
        QFETCH(bool, com);
        QFETCH(QByteArray, next);
        // OnShow fills the password edit from this property, which is why the edit reads "30"
        // before anything is typed.
        FDriver.Fake->Preset(PropertyId::SysAdminPassword, 30);
        TfmSelectPortType page;
        page.OnShow();
        auto* list = Find<QListWidget>(page, "lbPortType");
        auto* edit = Find<QLineEdit>(page, "edtSysAdminPassword");
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(edit->text(), QStringLiteral("30"));
        edit->clear();
        // The trailing "x-" is typed after the digits and must be dropped by the edit, leaving
        // exactly the password, e.g. "1234x-" stays "1234".
        QTest::keyClicks(edit, password + "x-");
        QCOMPARE(edit->text(), password); // digits only
        list->setCurrentRow(row);
        // Set to the opposite of the expected value first, so the comparison after Next proves
        // that Next wrote it.
        Controller().IsComConnection = !com;
        page.Next();
        QCOMPARE(Controller().IsComConnection, com);
        QCOMPARE(Controller().NextPageClass, next);
        // One typed value goes into both the administrator password and the working password; the
        // step contacts no device.
        QCOMPARE(WizardDriver().SysAdminPassword(), password.toInt());
        QCOMPARE(WizardDriver().Password(), password.toInt());
        QVERIFY(FDriver.Fake->Calls().isEmpty());
    }

    void portTypeEmptyPasswordStays() {
        TfmSelectPortType page;
        page.OnShow();
        Find<QLineEdit>(page, "edtSysAdminPassword")->clear();
        // Pointing the next page at this step itself makes an unchanged value show that the failed
        // Next moved nowhere.
        Controller().SetNextPage("TfmSelectPortType");
        // A false result from RunHandler marks the handler as refused; exactly one message is
        // shown.
        QVERIFY(!RunHandler(&page, [&page] { page.Next(); }));
        QCOMPARE(FDriver.Shown.size(), 1);
        QCOMPARE(Controller().NextPageClass, QByteArray("TfmSelectPortType"));
    }

    void portTypeLayout() {
        auto window = Window({Step<TfmSelectPortType>()});
        window->show();
        QWidget& page = *window->Pages().Items(0);
        auto* label = Find<QLabel>(page, "lblSysAdminPassword");
        auto* edit = Find<QLineEdit>(page, "edtSysAdminPassword");
        // The edit starts 10 pixels to the right of the label's right edge.
        QCOMPARE(edit->x() - (label->x() + label->width()), 10);
        // The list stays centred when the window grows.
        window->resize(window->width() + 200, window->height());
        // Lets pending layout events run, so positions are read after the resize has taken effect.
        QTest::qWait(0);
        auto* list = Find<QListWidget>(page, "lbPortType");
        const int left = list->mapTo(&page, QPoint()).x();
        // The left and right margins of the list may differ by one pixel, which allows for an odd
        // leftover width.
        QVERIFY(qAbs(left - (page.width() - list->width() - left)) <= 1);
    }

    // Double-clicking a list entry or the step presses Next, while Next is on.
    void portTypeDoubleClick_data() {
        QTest::addColumn<bool>("onList");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("entry") << true << true;
        QTest::newRow("step") << false << true;
        // The third row proves a double click does nothing while Next is disabled.
        QTest::newRow("entry, Next off") << true << false;
    }
    void portTypeDoubleClick() {
        QFETCH(bool, onList);
        QFETCH(bool, nextEnabled);
        auto window = Window({Step<TfmSelectPortType>()});
        window->show();
        QWidget& page = *window->Pages().Items(0);
        auto* list = Find<QListWidget>(page, "lbPortType");
        list->setCurrentRow(1);
        // "none" is a marker: it stays only if no Next went through.
        Controller().SetNextPage("none");
        Controller().EnableNext(nextEnabled);
        if (onList)
            Q_EMIT list->itemDoubleClicked(list->item(1));
        else
            QTest::mouseDClick(&page, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(Controller().NextPageClass,
                 nextEnabled ? QByteArray("TfmTCPParams") : QByteArray("none"));
    }

    void serialPresent_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("present");
        // Any non-zero digit counts as a number, even a lone final 1 among 19 zeros; shorter
        // strings count too, while empty and all-zero strings do not.
        QTest::newRow("all zeros") << kZeros << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("last digit 1") << QString(19, QLatin1Char('0')) + "1" << true;
        QTest::newRow("short number") << "12345" << true;
    }
    void serialPresent() {
        QFETCH(QString, serial);
        QFETCH(bool, present);
        QCOMPARE(SerialNumberPresent(serial), present);
        // Scripts ReadSerialNumber to succeed with code 0 and report the row's number; opening the
        // step reads it and then disconnects.
        FDriver.Fake->Answer(MethodId::ReadSerialNumber, 0, {{PropertyId::SerialNumber, serial}});
        auto window = Window({Step<TfmEnterSerial>()});
        window->show();
        QWidget& page = *window->Pages().Items(0);
        auto* edit = Find<QLineEdit>(page, "edtSerial");
        QCOMPARE(Find<QLabel>(page, "lblSerialEntered")->isVisible(), present);
        // A register that has a number shows it read-only with a note; otherwise the edit is empty
        // and open for typing.
        QCOMPARE(edit->isEnabled(), !present);
        QCOMPARE(edit->text(), present ? serial : QString());
        QCOMPARE(edit->maxLength(), 20);
        QCOMPARE(FDriver.Fake->Calls(), (QStringList{"ReadSerialNumber", "Disconnect"}));
        // Nothing to write for a register that has its number.
        if (present) {
            FDriver.Fake->ClearLog();
            // Next on a register that already has its number skips the device entirely and goes on
            // to the client-type step.
            qobject_cast<TParamPage*>(&page)->Next();
            QVERIFY(FDriver.Fake->Calls().isEmpty());
            QCOMPARE(Controller().NextPageClass, QByteArray("TfmSelectClientType"));
        }
    }

    void serialKeys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("afterEnter");
        // On Enter, text of three or more ';' parts keeps only the third, so "1;2;3;4" becomes
        // "3"; two parts stay as they are, and letters and blanks typed by hand are dropped, e.g.
        // "12a3 4" gives "1234".
        QTest::newRow("scanned label") << "0001;0002;123456"
                                       << ""
                                       << "123456";
        QTest::newRow("four parts") << "1;2;3;4"
                                    << ""
                                    << "3";
        QTest::newRow("two parts stay") << "1;2"
                                        << ""
                                        << "1;2";
        QTest::newRow("typed: digits and separators only") << ""
                                                           << "12a3 4"
                                                           << "1234";
        QTest::newRow("typed by a scanner") << ""
                                            << "0001;0002;123456"
                                            << "123456";
    }
    void serialKeys() {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(QString, afterEnter);
        auto window = Window({Step<TfmEnterSerial>()});
        window->show();
        QWidget& page = *window->Pages().Items(0);
        auto* edit = Find<QLineEdit>(page, "edtSerial");
        edit->setText(text);
        QTest::keyClicks(edit, typed);
        Controller().SetNextPage("none");
        // Enter is what applies the reduction; afterwards the cursor stands at the end of the new
        // text.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), afterEnter);
        QCOMPARE(edit->cursorPosition(), int(afterEnter.size()));
        // Enter is swallowed: it does not press Next.
        QCOMPARE(Controller().NextPageClass, QByteArray("none"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Backspace removes the last character, e.g. "123456" becomes "12345", which shows that
        // the cursor sits at the end and the edit stays editable.
        QCOMPARE(edit->text(), afterEnter.chopped(1));
    }

    void serialWrite_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("atNext"); // the register's number when Next reads it
        QTest::addColumn<bool>("x5");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("message");
        const QString one = QString(19, QLatin1Char('0')) + "1";
        QTest::newRow("written")
            << "123456" << kZeros << false << "123456"
            << QString::fromUtf8("Заводской номер успешно введен!\r\nПерезагрузите устройство");
        // The third part of a scanned label is what gets written, e.g. "1;2;777" writes 777.
        QTest::newRow("label's third part") << "1;2;777" << kZeros << false << "777"
                                            << QString::fromUtf8("Заводской номер успешно "
                                                                 "введен!\r\nПерезагрузите "
                                                                 "устройство");
        QTest::newRow("X5 mode")
            << "123456" << kZeros << true << "123456"
            << QString::fromUtf8("Заводской номер успешно введен!\r\nПерезагрузите устройство");
        // The register reports a number at Next time although it reported zeros when shown, so
        // nothing is written and the message quotes the number found.
        QTest::newRow("written meanwhile")
            << "123456" << one << false << QString()
            << QString::fromUtf8("Заводской номер уже введен!\r\n") + one;
        // With nothing entered, Next neither reads, writes nor shows a box.
        QTest::newRow("nothing entered") << "" << kZeros << false << QString() << QString();
    }
    void serialWrite() {
        QFETCH(QString, entered);
        QFETCH(QString, atNext);
        QFETCH(bool, x5);
        QFETCH(QString, written);
        QFETCH(QString, message);
        TfmEnterSerial page;
        FDriver.Fake->Answer(MethodId::ReadSerialNumber, 0, {{PropertyId::SerialNumber, kZeros}});
        page.OnShow();
        Find<QLineEdit>(page, "edtSerial")->setText(entered);
        FDriver.Fake->Answer(MethodId::ReadSerialNumber, 0, {{PropertyId::SerialNumber, atNext}});
        // Drops the calls made by OnShow, so Calls() lists only what Next did.
        FDriver.Fake->ClearLog();
        Controller().X5Mode = x5;
        TBoxSeen seen;
        {
            // The answer exists only while the handler runs; seen is declared outside the block,
            // so it stays readable afterwards.
            auto answer = AcceptBox(seen);
            // Next succeeds in every row, including the one where the register already had a
            // number.
            QVERIFY(RunHandler(&page, [&page] { page.Next(); }));
        }
        QCOMPARE(seen.text, message);
        // Three outcomes: a write goes read, set, disconnect; an entry refused because a number
        // exists only reads and disconnects, under a critical box; an empty entry makes no call at
        // all.
        if (!written.isEmpty()) {
            QVERIFY(FDriver.Fake->Log().contains("Set SerialNumber=" + written));
            QCOMPARE(FDriver.Fake->Calls(),
                     (QStringList{"ReadSerialNumber", "SetSerialNumber", "Disconnect"}));
        } else if (!entered.isEmpty()) {
            QCOMPARE(seen.caption, ProgramCaption()); // the title of every box
            QCOMPARE(seen.icon, QMessageBox::Critical);
            QCOMPARE(FDriver.Fake->Calls(), (QStringList{"ReadSerialNumber", "Disconnect"}));
        } else {
            QVERIFY(FDriver.Fake->Calls().isEmpty());
        }
        // The next step depends only on X5Mode, whatever happened to the number.
        QCOMPARE(Controller().NextPageClass,
                 x5 ? QByteArray("TfmKKTParamsX5") : QByteArray("TfmSelectClientType"));
    }

    // What reaches the register is a number; a failed call keeps the step.
    void serialWriteFails_data() {
        // "12;34" and "1;2;" leave no digits-only number, so they are refused before any device
        // call; code 1 makes the write itself fail.
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("two-part label")
            << "12;34" << 0 << QString::fromUtf8("Заводской номер должен состоять только из цифр!");
        QTest::newRow("empty third part")
            << "1;2;" << 0 << QString::fromUtf8("Заводской номер должен состоять только из цифр!");
        QTest::newRow("device error") << "123" << 1 << QString();
    }
    void serialWriteFails() {
        QFETCH(QString, entered);
        QFETCH(int, code);
        QFETCH(QString, error);
        TfmEnterSerial page;
        FDriver.Fake->Answer(MethodId::ReadSerialNumber, 0, {{PropertyId::SerialNumber, kZeros}});
        page.OnShow();
        Find<QLineEdit>(page, "edtSerial")->setText(entered);
        FDriver.Fake->ClearLog();
        // Next reads zeros again, so the write is attempted and the scripted SetSerialNumber
        // answer decides the result.
        FDriver.Fake->Answer(MethodId::ReadSerialNumber, 0, {{PropertyId::SerialNumber, kZeros}});
        FDriver.Fake->Answer(MethodId::SetSerialNumber, code);
        Controller().SetNextPage("none");
        // Every row fails, shows exactly one message and leaves the "none" marker in place.
        QVERIFY(!RunHandler(&page, [&page] { page.Next(); }));
        QCOMPARE(FDriver.Shown.size(), 1);
        if (!error.isEmpty()) {
            QCOMPARE(FDriver.Shown[0], error);
            QVERIFY(FDriver.Fake->Calls().isEmpty());
        } else {
            // A device failure reports its code at the start of the message and still ends the
            // session with Disconnect.
            QVERIFY(FDriver.Shown[0].startsWith(QStringLiteral("Ошибка 1, ")));
            QCOMPARE(FDriver.Fake->Calls().constLast(), QStringLiteral("Disconnect"));
        }
        QCOMPARE(Controller().NextPageClass, QByteArray("none"));
    }
};

// QTEST_MAIN creates the application object that the windows and widgets in these tests need.
QTEST_MAIN(TestWizardSearchSteps)
#include "tst_wizard_searchsteps.moc"
