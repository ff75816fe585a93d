// The wizard's frame: the step graph, Back, Home, a raising Next, an unknown
// class; the driver routines against a scripted driver; the notify thread.

#include "common/untNotifyThread.h"
#include "driver/untDriver.h"
#include "platform/LedgraErrors.h"
#include "tests/support/WizardTestSupport.h"
#include "wizard/frame/fmuMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QThread>

namespace {

// Log shared by every TTestStep, one "<object name>.<event>" entry per call the frame makes on a
// step, in call order across steps; init clears it before the window is built, so events from
// building and showing the window are kept, starting with the first step's Show.
QStringList gEvents;

// A step that records what the frame asks of it and goes where it is told.
class TTestStep : public TParamPage {
    Q_OBJECT
public:
    // The object name is the prefix of every gEvents entry; the title, e.g. "Шаг connect" for the
    // name "connect", is what startShowsTheFirstStepWithBackOff expects in lblTitle.
    explicit TTestStep(const QString& name) {
        setObjectName(name);
        setWindowTitle(QStringLiteral("Шаг ") + name);
    }
    // The entry is logged before anything can throw, so a raising Next still appears in gEvents;
    // Raise is checked before Following, so a raising step never reaches SetNextPage.
    void Next() override {
        gEvents << objectName() + QStringLiteral(".Next");
        if (!Raise.isEmpty())
            throw EError(Raise);
        // An empty Following leaves the controller's next class as it was, which is how TStepC
        // behaves here.
        if (!Following.isEmpty())
            Controller().SetNextPage(Following.constData());
    }
    void Prev() override { gEvents << objectName() + QStringLiteral(".Prev"); }
    void Home() override { gEvents << objectName() + QStringLiteral(".Home"); }
    void CloseEvent() override { gEvents << objectName() + QStringLiteral(".Close"); }
    // The buttons are switched off through the controller after the frame has shown the step,
    // which controllerNextOnlyWhileEnabled relies on to see them stay off.
    void OnShow() override {
        gEvents << objectName() + QStringLiteral(".Show");
        if (DisableOnShow) {
            Controller().EnableNext(false);
            Controller().EnablePrev(false);
        }
    }
    // Passed to SetNextPage through constData(); a name no page has makes the frame fall back to
    // the first step, as unknownClassLeadsToTheFirstStep shows.
    QByteArray Following;
    // When non-empty, Next throws an EError carrying this text instead of moving on.
    QString Raise;
    bool DisableOnShow = false;
};

// The class names the graph uses; TfmSelectWorkType derives from TStepB so a
// look-up by the base class finds it.
class TfmConnectDevice : public TTestStep {
    Q_OBJECT
public:
    // Listed first, so it is the step shown at start and after Home.
    TfmConnectDevice() : TTestStep(QStringLiteral("connect")) {}
};
// The inherited constructor lets TfmSelectWorkType pass its own name; this class is in no page
// list built here and only gives the lookup test a base class name.
class TStepB : public TTestStep {
    Q_OBJECT
public:
    using TTestStep::TTestStep;
    TStepB() : TTestStep(QStringLiteral("b")) {}
};
class TfmSelectWorkType : public TStepB {
    Q_OBJECT
public:
    // Derived from TStepB, so PageByClass("TStepB") returns this page.
    TfmSelectWorkType() : TStepB(QStringLiteral("worktype")) {}
};
class TStepC : public TTestStep {
    Q_OBJECT
public:
    TStepC() : TTestStep(QStringLiteral("c")) {}
};

// The registered name comes from T's meta-object, so it is exactly the string SetNextPage and
// PageByClass compare against; each call of the factory makes a new T returned as a TParamPage.
template <class T> TStepDef Def() {
    return {T::staticMetaObject.className(), [] { return static_cast<TParamPage*>(new T); }};
}

} // namespace

class TestWizardFrame : public QObject {
    Q_OBJECT
    TWizardFake<> F{"{7A2B0C11-0000-4000-8000-00000000F001}"};
    // Held by unique_ptr so cleanup can destroy the window and x5MarkerAddsToTheCaption can
    // rebuild it with another step list.
    std::unique_ptr<TfmMain> W;

    // Asks the controller for the page of type T, so comparisons use the very objects the frame
    // shows and links through PrevPage.
    template <class T> T* Step() { return Controller().FindPage<T>(); }
    // Walks the page list in list order and returns the first visible page, or nullptr when none
    // is shown.
    TParamPage* Visible() const {
        for (int i = 0; i < W->Pages().Count(); ++i)
            if (W->Pages().Items(i)->isVisible())
                return W->Pages().Items(i);
        return nullptr;
    }
    // Looks the button up by object name anywhere under the window, e.g. btnNext, btnPrev,
    // btnHome.
    QPushButton* Button(const char* name) { return Find<QPushButton>(*W, name); }

private slots:
    void initTestCase() { F.Register(); }
    void init() {
        F.Init();
        gEvents.clear();
        // connect -> worktype -> c, in list order connect, worktype, c.
        W = std::make_unique<TfmMain>(std::vector<TStepDef>{
            Def<TfmConnectDevice>(), Def<TfmSelectWorkType>(), Def<TStepC>()});
        // The graph is set after construction but before show(): connect leads to worktype,
        // worktype to TStepC, and TStepC has no Following.
        Step<TfmConnectDevice>()->Following = "TfmSelectWorkType";
        Step<TfmSelectWorkType>()->Following = "TStepC";
        // Showing the window runs the first step's OnShow, which is why every expected event list
        // begins with "connect.Show".
        W->show();
    }
    void cleanup() {
        W.reset();
        F.Cleanup();
    }

    // At start only the first step is shown and Back is off because there is no earlier step.
    void startShowsTheFirstStepWithBackOff() {
        QCOMPARE(Visible(), Step<TfmConnectDevice>());
        QCOMPARE(Controller().NextPageClass, QByteArray("TfmSelectWorkType"));
        QCOMPARE(Find<QLabel>(*W, "lblTitle")->text(), QStringLiteral("Шаг connect"));
        QVERIFY(!Button("btnPrev")->isEnabled());
        QVERIFY(Button("btnNext")->isDefault());
        QVERIFY(W->windowTitle().startsWith(QStringLiteral("Мастер фискализации 4.13.0.600 (")));
        // sizeof(void*) is 8 on a 64-bit build, giving the ending "(64-bit)"; 4 gives "(32-bit)".
        QVERIFY(W->windowTitle().endsWith(QStringLiteral("(%1-bit)").arg(sizeof(void*) * 8)));
    }

    // Next calls Next on the step being left and Show on the one reached; Back calls Prev on the
    // step being left and shows its PrevPage, so the trace alternates Show with Next or Prev, and
    // Back goes off again on the first step.
    void nextFollowsTheGraphAndBackReturns() {
        Button("btnNext")->click();
        QCOMPARE(Visible(), Step<TfmSelectWorkType>());
        QCOMPARE(Step<TfmSelectWorkType>()->PrevPage, Step<TfmConnectDevice>());
        QVERIFY(Button("btnPrev")->isEnabled());
        Button("btnNext")->click();
        QCOMPARE(Visible(), Step<TStepC>());
        QCOMPARE(Controller().CurrentPage, Step<TStepC>());
        Button("btnPrev")->click();
        QCOMPARE(Visible(), Step<TfmSelectWorkType>());
        Button("btnPrev")->click();
        QCOMPARE(Visible(), Step<TfmConnectDevice>());
        QVERIFY(!Button("btnPrev")->isEnabled());
        QCOMPARE(gEvents, QStringList({"connect.Show", "connect.Next", "worktype.Show",
                                       "worktype.Next", "c.Show", "c.Prev", "worktype.Show",
                                       "worktype.Prev", "connect.Show"}));
    }

    // PageByClass matches derived classes too, in page-list order: "TStepB" matches only worktype,
    // "TTestStep" matches all three and connect, listed first, wins, and an unknown name gives
    // nullptr.
    void lookupFindsDerivedClassesFirstInOrder() {
        QCOMPARE(W->Pages().PageByClass("TStepB"), Step<TfmSelectWorkType>());
        QCOMPARE(W->Pages().PageByClass("TTestStep"), Step<TfmConnectDevice>());
        QCOMPARE(W->Pages().PageByClass("TfmNoSuchStep"), nullptr);
    }

    // Worktype's Next names a class no page has, so the first step is shown; the way back is still
    // recorded, making worktype the first step's PrevPage.
    void unknownClassLeadsToTheFirstStep() {
        Button("btnNext")->click();
        Step<TfmSelectWorkType>()->Following = "TfmNotBuiltYet";
        Button("btnNext")->click();
        QCOMPARE(Visible(), Step<TfmConnectDevice>());
        QCOMPARE(Controller().CurrentPage, Step<TfmConnectDevice>());
        QCOMPARE(Step<TfmConnectDevice>()->PrevPage, Step<TfmSelectWorkType>());
    }

    // Worktype's Next throws and its message reaches F.Shown once; the visible step, the current
    // page and the PrevPage links stay as they were, and TStepC is not linked.
    void raisingNextChangesNothing() {
        Button("btnNext")->click();
        Step<TfmSelectWorkType>()->Raise = QStringLiteral("Введите ИНН");
        // Captured before the failing click so the comparison proves the link was not rewritten.
        TParamPage* prevBefore = Step<TfmSelectWorkType>()->PrevPage;
        Button("btnNext")->click();
        QCOMPARE(F.Shown, QStringList{QStringLiteral("Введите ИНН")});
        QCOMPARE(Visible(), Step<TfmSelectWorkType>());
        QCOMPARE(Controller().CurrentPage, Step<TfmSelectWorkType>());
        QCOMPARE(Step<TfmSelectWorkType>()->PrevPage, prevBefore);
        QCOMPARE(Step<TStepC>()->PrevPage, nullptr);
    }

    // A step that leaves the class unchanged stays, and Back still leads to
    // the step before it rather than to itself.
    void stayingOnAStepKeepsItsWayBack() {
        // Reaching worktype first gives it connect as PrevPage before it names itself as the
        // following class.
        Button("btnNext")->click();
        Step<TfmSelectWorkType>()->Following = "TfmSelectWorkType";
        Button("btnNext")->click();
        QCOMPARE(Visible(), Step<TfmSelectWorkType>());
        QCOMPARE(Step<TfmSelectWorkType>()->PrevPage, Step<TfmConnectDevice>());
        Button("btnPrev")->click();
        QCOMPARE(Visible(), Step<TfmConnectDevice>());
    }

    // Two Nexts reach TStepC; Home calls that step's Home, shows the first step with Back off
    // again, and the controller's next class is TfmSelectWorkType once more.
    void homeShowsTheFirstStepAndNamesTheWorkType() {
        Button("btnNext")->click();
        Button("btnNext")->click();
        // Set just before Home so the last check shows Home leaves RegParams alone.
        Controller().RegParams.INN = QStringLiteral("7700000000");
        Button("btnHome")->click();
        QCOMPARE(Visible(), Step<TfmConnectDevice>());
        QCOMPARE(Controller().CurrentPage, Step<TfmConnectDevice>());
        QCOMPARE(Controller().NextPageClass, QByteArray("TfmSelectWorkType"));
        QVERIFY(gEvents.contains(QStringLiteral("c.Home")));
        QVERIFY(!Button("btnPrev")->isEnabled());
        // Home clears nothing by itself.
        QCOMPARE(Controller().RegParams.INN, QStringLiteral("7700000000"));
    }

    // A step that switches Next and Back off while it works keeps them off,
    // and the controller's Next does nothing then.
    void controllerNextOnlyWhileEnabled() {
        // Set before the click, so the buttons go off in worktype's OnShow after the frame has
        // shown it.
        Step<TfmSelectWorkType>()->DisableOnShow = true;
        Button("btnNext")->click();
        QVERIFY(!Button("btnNext")->isEnabled());
        QVERIFY(!Button("btnPrev")->isEnabled());
        // Both calls are ignored while their buttons are off, so the visible step does not change.
        Controller().Next();
        Controller().Prev();
        QCOMPARE(Visible(), Step<TfmSelectWorkType>());
        // Enabling Next alone is enough for the controller's Next to follow worktype's Following
        // to TStepC.
        Controller().EnableNext(true);
        Controller().Next();
        QCOMPARE(Visible(), Step<TStepC>());
    }

    // Closing calls CloseEvent on every step in page-list order, including the two never shown in
    // this test; the filter drops the Show entry.
    void closingRunsEveryStepsCloseEventInOrder() {
        W->close();
        QCOMPARE(gEvents.filter(QStringLiteral(".Close")),
                 QStringList({"connect.Close", "worktype.Close", "c.Close"}));
    }

    // ClearRegParams empties the strings, resets TaxSystem and FFD to 255 and OFDPort to 0, and
    // keeps FirstTime and FNSerial.
    void clearRegParamsEmptiesTheDataAndKeepsTheFlags() {
        TRegParams& r = Controller().RegParams;
        r.FirstTime = true;
        r.INN = QStringLiteral("1");
        r.OFDServer = QStringLiteral("x");
        r.TaxSystem = 1;
        r.FFD = 4;
        r.OFDPort = 7777;
        r.FNSerial = QStringLiteral("99");
        Controller().ClearRegParams();
        QVERIFY(r.FirstTime);
        QVERIFY(r.INN.isEmpty() && r.OFDServer.isEmpty());
        QCOMPARE(int(r.TaxSystem), 255);
        QCOMPARE(r.FFD, 255);
        QCOMPARE(r.OFDPort, 0);
        QCOMPARE(r.FNSerial, QStringLiteral("99"));
    }

    // An empty X5.ini beside the executable is enough: it sets X5Mode and appends " [X5]" after
    // the bit-width part of the caption.
    void x5MarkerAddsToTheCaption() {
        const QString marker = QDir(QCoreApplication::applicationDirPath()).filePath("X5.ini");
        QFile f(marker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The window from init goes first; the new one has only TfmConnectDevice.
        W.reset();
        W = std::make_unique<TfmMain>(std::vector<TStepDef>{Def<TfmConnectDevice>()});
        // Removed straight after construction, so later tests build windows without it; X5Mode is
        // still true afterwards, so the marker is read while the window is built.
        QFile::remove(marker);
        QVERIFY(Controller().X5Mode);
        QVERIFY(W->windowTitle().endsWith(QStringLiteral("-bit) [X5]")));
    }

    // The driver routines.
    void mapTableNumber_data() {
        // A row gives a table, the model parameter that maps it and the result: param 0 keeps the
        // table as given, e.g. 10 stays 10, while 18 is replaced by the value read for parameter
        // 72, here 14.
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("mapped");
        QTest::newRow("10 as given") << 10 << 0 << 10;
        QTest::newRow("18 by 72") << 18 << 72 << 14;
        QTest::newRow("19 by 73") << 19 << 73 << 15;
        QTest::newRow("24 by 75") << 24 << 75 << 23;
    }
    void mapTableNumber() {
        QFETCH(int, table);
        QFETCH(int, param);
        QFETCH(int, mapped);
        // Answered for every row, even param 0, so an empty call list shows MapTableNumber did not
        // ask rather than got no answer.
        F.Fake->DefaultAnswer(MethodId::ReadModelParamValue, 0,
                              {{PropertyId::ModelParamValue, mapped}});
        QCOMPARE(MapTableNumber(table), mapped);
        // With a mapping the routine sets ModelParamNumber and makes one ReadModelParamValue call;
        // without one it makes no driver call.
        if (param == 0) {
            QVERIFY(F.Fake->Calls().isEmpty());
        } else {
            QCOMPARE(F.Fake->Calls(), QStringList{"ReadModelParamValue"});
            QVERIFY(F.Fake->Log().contains(QStringLiteral("Set ModelParamNumber=%1").arg(param)));
        }
    }

    // The field's type decides the property written: a text field gets "7779" as
    // ValueOfFieldString, a numeric one 7779 as ValueOfFieldInteger.
    void tableWriteIntFollowsTheFieldType_data() {
        QTest::addColumn<bool>("isText");
        QTest::addColumn<QString>("written");
        QTest::newRow("text field gets the decimal text") << true << "Set ValueOfFieldString=7779";
        QTest::newRow("number field gets the number") << false << "Set ValueOfFieldInteger=7779";
    }
    void tableWriteIntFollowsTheFieldType() {
        QFETCH(bool, isText);
        QFETCH(QString, written);
        F.Fake->Answer(MethodId::GetFieldStruct, 0, {{PropertyId::FieldType, isText}});
        TableWriteInt(21, 1, 4, 7779);
        const QStringList log = F.Fake->Log();
        QCOMPARE(F.Fake->Calls(), QStringList({"GetFieldStruct", "WriteTable"}));
        QVERIFY2(log.contains(written), qPrintable(log.join('\n')));
        // The index comparison checks that the value is set before WriteTable is called.
        QVERIFY(log.indexOf(written) < log.indexOf(QStringLiteral("Call WriteTable")));
    }

    // Code 93 is forgiven only by the optional readers, which give an empty string or 0 and ignore
    // the "stale" value answered with it; the plain reader throws with the code in its message,
    // and another code, e.g. 51, throws from the optional reader too.
    void optionalReadsForgiveOnly93() {
        F.Fake->DefaultAnswer(MethodId::ReadTable, 93, {{PropertyId::ValueOfFieldString, "stale"}});
        QCOMPARE(TableReadStrOpt(18, 1, 15), QString());
        QCOMPARE(TableReadIntOpt(18, 1, 16), 0);
        try {
            TableReadStr(18, 1, 15);
            QFAIL("no error");
        } catch (const EError& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Ошибка 93, ")),
                     qPrintable(e.Message()));
        }
        F.Fake->DefaultAnswer(MethodId::ReadTable, 51);
        QVERIFY_THROWS_EXCEPTION(EError, TableReadStrOpt(18, 1, 15));
    }

    // With the model parameter answering true, WriteFFDVersion(1) writes to table 10, field 29,
    // and the register gets 0 for the argument 1.
    void writeFFDVersionOnTheAlternativeLayout() {
        F.Fake->DefaultAnswer(MethodId::ReadModelParamValue, 0,
                              {{PropertyId::ModelParamValue, true}});
        WriteFFDVersion(1);
        const QStringList log = F.Fake->Log();
        QVERIFY(log.contains(QStringLiteral("Set TableNumber=10")));
        QVERIFY(log.contains(QStringLiteral("Set FieldNumber=29")));
        QVERIFY(log.contains(QStringLiteral("Set ValueOfFieldInteger=0")));
    }

    // FNSendTag answers 80, then 75, then success, so TagSendStr retries past both codes and sends
    // three times; tag 1021 with a string goes out with TagType 7.
    void busyRetryWaitsAndGivesUp() {
        F.Fake->Answer(MethodId::FNSendTag, 80).Answer(MethodId::FNSendTag, 75);
        TagSendStr(1021, QStringLiteral("Иванов"));
        QCOMPARE(F.Fake->CallCount(MethodId::FNSendTag), 3);
        QVERIFY(F.Fake->Log().contains(QStringLiteral("Set TagType=7")));

        // Every call now answers 80, so CallWithBusyRetry keeps trying until its 300 ms budget is
        // spent and then throws that error; with 50 ms between tries, about six waits fit, hence
        // at most 8 calls.
        F.Fake->DefaultAnswer(MethodId::FNBuildRegistrationReport, 80);
        QElapsedTimer t;
        t.start();
        try {
            CallWithBusyRetry([] { return WizardDriver().FNBuildRegistrationReport(); }, 300);
            QFAIL("no error");
        } catch (const EError& e) {
            QVERIFY(e.Message().startsWith(QStringLiteral("Ошибка 80, ")));
        }
        QVERIFY(t.elapsed() >= 300);
        // 50 ms apart, not a busy loop.
        QVERIFY(F.Fake->CallCount(MethodId::FNBuildRegistrationReport) <= 8);
    }

    // Creating the driver object suspends the operator exchange; Driver() and WizardDriver() reach
    // one object, so freeing it leaves DriverExists false, and the next WizardDriver() call
    // creates it again.
    void driverObjectSuspendsTheOperatorExchange() {
        CreateDriverObject();
        QVERIFY(WizardDriver().OFDExchangeSuspended());
        // The process has one driver object: the wizard's routines and the
        // driver wrapper reach the same, and freeing it frees it for both.
        QCOMPARE(static_cast<TLedgra*>(&Driver()), &WizardDriver());
        FreeDriverObject();
        QVERIFY(!DriverExists());
        QVERIFY(WizardDriver().OFDExchangeSuspended()); // made for the wizard again
        FreeDriverObject();
        // Once this variable is set, creation is expected to fail with the factory's message
        // compared in full and to leave no driver object.
        qputenv("LEDGRA_CLASS", "{00000000-0000-0000-0000-000000000000}");
        // The factory's own reason, without the test bench's prefix.
        try {
            CreateDriverObject();
            QFAIL("no error");
        } catch (const EError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Класс не зарегистрирован"));
        }
        QVERIFY(!DriverObjectExists());
    }

    // A window-thread wait for a thread keeps delivering its end notice.
    void notifyThreadEndsOnTheWindowThread() {
        // The body sleeps 50 ms on the new thread; WaitFor blocks the test's thread until it ends,
        // and processEvents then delivers OnTerminate, which records the thread it ran on.
        QThread* endThread = nullptr;
        bool ran = false;
        {
            TNotifyThread t([&ran](TNotifyThread*) {
                QThread::msleep(50);
                ran = true;
            });
            t.OnTerminate = [&endThread](TNotifyThread*) { endThread = QThread::currentThread(); };
            t.Start();
            t.WaitFor();
            QCoreApplication::processEvents();
        }
        // Checked after t has gone out of scope, so both values were written while it existed.
        QVERIFY(ran);
        QCOMPARE(endThread, QCoreApplication::instance()->thread());
    }
};

QTEST_MAIN(TestWizardFrame)
#include "tst_wizard_frame.moc"
