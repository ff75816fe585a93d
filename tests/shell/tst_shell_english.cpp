// The English start: locale.ini says "EN", the environment names no locale
// (as on CI), and the program is started where its catalogues are.
//
// The walk opens every window there is (every group and tab of the main
// window, the about box, the component's settings dialog and table editor
// over the embedded virtual register) and fails on any visible text with a
// Cyrillic letter, but the deliberate exceptions of english_exceptions.txt.
// It walks whatever the windows hold, so pages added later are walked too.

#include "apps/tallytest/PageTree.h"
#include "common/RunHandler.h"
#include "driver/ComponentFactory.h"
#include "driver/TLedgra.h"
#include "driver/untDriver.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/fmuDriverProperties.h"
#include "ledgra/fmuTablesDlg.h"
#include "platform/Translation.h"
#include "shell/fmuAbout.h"
#include "shell/fmuMain.h"
#include "shell/untPages.h"
#include "shell/untTabRows.h"
#include "tests/support/FakeLedgra.h"
#include "tests/support/TestDataDir.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

bool HasCyrillic(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

QSet<QString> Exceptions() {
    QSet<QString> allowed;
    QFile file(QStringLiteral(VEXA_ENGLISH_EXCEPTIONS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", VEXA_ENGLISH_EXCEPTIONS);
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')))
            allowed.insert(text);
    }
    return allowed;
}

// The object's path from its window: object names, or class names where
// an object has none.
QString PathOf(const QObject* o) {
    QStringList parts;
    for (; o; o = o->parent()) {
        parts.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                : o->objectName());
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow())
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// A page's controls count as shown when the page shows them: the pages of
// the tabs not chosen are not on screen but are walked all the same.
bool Shown(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->inherits("TPage"))
            return w->isVisibleTo(p);
    return w->isVisible();
}

// The texts a user reads on a window: titles, labels, buttons, check boxes,
// group boxes, tabs, list and combo items, table headers, names in tables
// and menus. Edits and memos hold data and are left alone.
class TWalk {
public:
    void Window(QWidget* window) {
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* w : widgets)
            if (Shown(w))
                Widget(w);
    }
    void Add(const QObject* o, const QString& text) { Add(PathOf(o), text); }
    void Add(const QString& path, const QString& text) {
        if (HasCyrillic(text) && !FAllowed.contains(text.trimmed()))
            FFound.insert(path + QStringLiteral(": \"") + text + QLatin1Char('"'));
    }
    QStringList Found() const {
        QStringList found = FFound.values();
        found.sort();
        return found;
    }

private:
    void Widget(QWidget* w) {
        if (w->isWindow())
            Add(w, w->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(w))
            Add(w, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            Add(w, button->text());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            Add(w, box->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            Add(w, edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                Add(w, combo->itemText(i));
        if (auto* bar = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                Add(w, bar->tabText(i));
        if (auto* tabs = qobject_cast<TTabRows*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                Add(w, tabs->tabText(i));
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                Add(w, list->item(i)->text());
        if (auto* view = qobject_cast<QTableView*>(w); view && view->model())
            Headers(view, view->model(), !view->horizontalHeader()->isHidden(),
                    !view->verticalHeader()->isHidden());
        if (auto* view = qobject_cast<QTreeView*>(w); view && view->model())
            Headers(view, view->model(), !view->isHeaderHidden(), false);
        if (auto* table = qobject_cast<QTableWidget*>(w))
            // A name the grid shows beside a value: an item nobody edits
            // and that is no cell of the register (a cell's value is data).
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (const QTableWidgetItem* item = table->item(r, c);
                        item && !(item->flags() & Qt::ItemIsEditable) &&
                        !item->data(Qt::UserRole + 1).isValid())
                        Add(w, item->text());
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            Actions(w, bar->actions());
    }
    void Headers(QWidget* w, QAbstractItemModel* model, bool columns, bool rows) {
        for (int c = 0; columns && c < model->columnCount(); ++c)
            Add(w, model->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; rows && r < model->rowCount(); ++r)
            Add(w, model->headerData(r, Qt::Vertical).toString());
    }
    void Actions(QWidget* owner, const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (!a->isVisible())
                continue;
            Add(PathOf(owner) + QLatin1Char('/') + a->objectName(), a->text());
            if (a->menu())
                Actions(a->menu(), a->menu()->actions());
        }
    }

    QSet<QString> FAllowed = Exceptions();
    QSet<QString> FFound;
};

// Fails when a text was found; every one is reported first, one a line,
// with its object's path.
void Expect(const TWalk& walk) {
    const QStringList found = walk.Found();
    for (const QString& f : found)
        qWarning("Russian text in English: %s", qUtf8Printable(f));
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 Russian texts").arg(found.size())));
}

} // namespace

class TestShellEnglish : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowStartsInEnglish();
    void mainWindowHasNoRussianText();
    void componentDialogsHaveNoRussianText();
    void registerTextsAreTranslated();
};

void TestShellEnglish::windowStartsInEnglish() {
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    auto fake = std::make_shared<FakeLedgra>();
    Platform::RegisterComponentClass("{TEST-FAKE}", QString(), [fake] { return fake; });
    qputenv("LEDGRA_CLASS", "{TEST-FAKE}");
    QStringList shown;
    SetErrorSink([&](QWidget*, const QString& text) { shown << text; });
    {
        TfmMain w(PageTree());
        QCOMPARE(w.findChild<QPushButton*>("btnClose")->text(), QStringLiteral("Close"));
        QCOMPARE(w.GroupList()->item(0)->text(), QStringLiteral("  01. Status"));
        QCOMPARE(w.GroupList()->item(11)->text(), QStringLiteral("  12. Quenta"));
        QVERIFY2(w.windowTitle().startsWith("Driver test for cash registers "),
                 qUtf8Printable(w.windowTitle()));
    }
    QVERIFY(shown.isEmpty());
    SetErrorSink({});
    qunsetenv("LEDGRA_CLASS");
}

void TestShellEnglish::mainWindowHasNoRussianText() {
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    auto fake = std::make_shared<FakeLedgra>();
    Platform::RegisterComponentClass("{TEST-FAKE}", QString(), [fake] { return fake; });
    qputenv("LEDGRA_CLASS", "{TEST-FAKE}");
    QStringList shown;
    SetErrorSink([&](QWidget*, const QString& text) { shown << text; });
    TWalk walk;
    {
        TfmMain w(PageTree());
        SetCaptionWindow(&w);
        w.show();
        for (int group = 0; group < w.GroupList()->count(); ++group) {
            w.GroupList()->setCurrentRow(group);
            QCoreApplication::processEvents();
            walk.Window(&w);
        }
        // Message boxes carry the program's caption.
        QCOMPARE(ProgramCaption(), w.windowTitle());
        TfmAbout about(&w);
        about.show();
        walk.Window(&about);
    }
    SetErrorSink({});
    qunsetenv("LEDGRA_CLASS");
    QVERIFY2(shown.isEmpty(), qUtf8Printable(shown.join(QLatin1Char('\n'))));
    Expect(walk);
}

void TestShellEnglish::componentDialogsHaveNoRussianText() {
    TestDataDir data; // a fresh embedded register
    auto component = std::make_shared<TLedgraComponent>();
    TWalk walk;
    {
        TfmDriverProperties dlg(*component);
        dlg.show();
        walk.Window(&dlg);
        // Qt's own buttons are English too.
        const auto* buttons = dlg.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
        // A check of the connection shows the component's description.
        dlg.findChild<QPushButton*>("btnCheckConnection")->click();
        const auto* result = dlg.findChild<QLineEdit*>("edtResult");
        QVERIFY(!result->text().isEmpty());
        walk.Add(result, result->text());
    }
    {
        TfmTablesDlg dlg(*component);
        dlg.show();
        auto* list = dlg.findChild<QListWidget*>("lbTables");
        auto* refresh = dlg.findChild<QPushButton*>("btnRefresh");
        QVERIFY(QTest::qWaitFor([&] { return list->count() > 0 && refresh->isEnabled(); }));
        for (int row = 0; row < list->count(); ++row) {
            list->setCurrentRow(row);
            QVERIFY(QTest::qWaitFor([&] { return refresh->isEnabled(); }));
            walk.Window(&dlg);
        }
    }
    Expect(walk);
}

void TestShellEnglish::registerTextsAreTranslated() {
    // Every text the register supplies has its English: the names of every
    // register, model parameter, table and field, modes and result codes.
    TestDataDir data;
    TLedgra d(std::make_shared<TLedgraComponent>());
    TWalk walk;
    QObject named;
    auto check = [&](const QString& what, int code, const QString& text) {
        named.setObjectName(QStringLiteral("%1(%2)").arg(what).arg(code));
        QVERIFY2(!text.isEmpty(), qUtf8Printable(named.objectName()));
        walk.Add(&named, text);
    };
    for (int reg = 0; reg < 256; ++reg) {
        d.SetRegisterNumber(reg);
        QCOMPARE(d.GetCashReg(), 0);
        check(QStringLiteral("NameCashReg"), reg, d.NameCashReg());
        QCOMPARE(d.GetOperationReg(), 0);
        check(QStringLiteral("NameOperationReg"), reg, d.NameOperationReg());
    }
    for (int reg = 4096; reg <= 4490; ++reg) {
        d.SetRegisterNumber(reg);
        QCOMPARE(d.GetCashRegEx(), 0);
        check(QStringLiteral("NameCashRegEx"), reg, d.NameCashRegEx());
    }
    QCOMPARE(d.GetDeviceMetrics(), 0);
    check(QStringLiteral("UCodePageText"), 0, d.UCodePageText());
    for (int i = 0, n = d.ModelParamCount(); i < n; ++i) {
        d.SetModelParamIndex(i);
        QCOMPARE(d.ReadModelParam(), 0);
        check(QStringLiteral("ModelParamDescription"), i, d.ModelParamDescription());
    }
    QCOMPARE(d.GetECRStatus(), 0);
    check(QStringLiteral("ECRModeDescription"), d.ECRMode(), d.ECRModeDescription());
    check(QStringLiteral("ECRAdvancedModeDescription"), d.ECRAdvancedMode(),
          d.ECRAdvancedModeDescription());
    for (int code = 0; code < 256; ++code) {
        d.SetErrorCode(code);
        QCOMPARE(d.ReadErrorDescription(), 0);
        check(QStringLiteral("ErrorDescription"), code, d.ErrorDescription());
    }
    Expect(walk);
}

int main(int argc, char** argv) {
    TestDataDir data;
    {
        QSettings ini(data.File("locale.ini"), QSettings::IniFormat);
        ini.setValue("Locale/Lang", "EN");
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        qunsetenv(name);
    TApplication app(argc, argv);
    TestShellEnglish t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_shell_english.moc"
