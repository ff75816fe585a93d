#include "shell/fmuMain.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/fmuAbout.h"
#include "shell/fmuTabbedPage.h"
#include "shell/untLanguage.h"
#include "shell/untSettings.h"
#include "ui_fmuMain.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {
constexpr int kItemHeight = 22;
constexpr int kMaxPasteLength = 1024;
// Room a group page takes around the page on its tab (the tab frame and the
// layouts' margins).
constexpr int kGroupFrame = 16;

// The group list draws its entries at a fixed height.
class TGroupListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kItemHeight);
        return s;
    }
};

// The page site: the pages at least at their minimum size, at most the
// view's, with scroll bars when the view is smaller. (A widget-resizable
// scroll area lets a page with wrapping tab rows get narrower than its
// minimum.)
class TPageSite : public QScrollArea {
public:
    TPageSite() {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        Fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A page shown or hidden changes the site's minimum size.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(
                this, [this] { Fit(); }, Qt::QueuedConnection);
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void Fit() {
        QWidget* w = widget();
        if (!w)
            return;
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        const QSize view = maximumViewportSize();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QSize size = view.expandedTo(least);
        // A scroll bar of one direction takes room from the other.
        if (least.height() > view.height())
            size.setWidth(std::max(least.width(), view.width() - bar));
        if (least.width() > view.width())
            size.setHeight(std::max(least.height(), view.height() - bar));
        if (w->size() != size)
            w->resize(size);
    }
};

TPage* PageOfItem(const QListWidgetItem* item) {
    return item ? qobject_cast<TPage*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

QString FileVersion() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VEXA_VERSION_MAJOR)
        .arg(VEXA_VERSION_MINOR)
        .arg(VEXA_VERSION_PATCH)
        .arg(VEXA_VERSION_TWEAK);
}
} // namespace

int IntToBaudRate(int index) {
    // The caption's rate for a code the table lacks.
    constexpr int kUnknownCodeRate = 4800;
    const int rate = Ledgra::BaudRateOfCode(index);
    return rate != 0 ? rate : kUnknownCodeRate;
}

void CheckPasswordText(const QString& text) {
    if (text.size() > kMaxPasteLength)
        throw EError(Tr("Некорректное значение в поле \"Password\""));
    StrToIntChecked(text);
}

TfmMain::TfmMain(const TPageTree& tree, QWidget* parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::TfmMain>()), FTree(tree),
      FPages(std::make_unique<TPages>()) {
    // The language first: the layout's texts are translated as they are set.
    UseLanguage(GetLanguage());
    Q_INIT_RESOURCE(shell); // the resources of a static library
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmMain"));

    ui->ListBox->setItemDelegate(new TGroupListDelegate(ui->ListBox));
    ui->ListBox->setUniformItemSizes(true);
    // The page site scrolls when the screen is smaller than a page, so the
    // list never collapses and the window never grows past the screen. The
    // scroll area has no name: the pages' values keep their saved names.
    auto* site = new TPageSite;
    site->setWidget(ui->Splitter->replaceWidget(1, site));
    ui->Splitter->setStretchFactor(0, 0);
    ui->Splitter->setStretchFactor(1, 1);
    connect(ui->Splitter, &QSplitter::splitterMoved, this,
            [this] { FListWidth = ui->Splitter->sizes().value(0); });

    connect(ui->ListBox, &QListWidget::currentRowChanged, this,
            [this] { RunHandler(this, [this] { ListBoxClick(); }); });
    connect(ui->edtPassword, &QLineEdit::textChanged, this, [this] { edtPasswordChange(); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->miExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->btnProperties, &QPushButton::clicked, this, [this] { btnPropertiesClick(); });
    connect(ui->miShowProperties, &QAction::triggered, this, [this] { miShowPropertiesClick(); });
    connect(ui->miAbout, &QAction::triggered, this, [this] { btnAboutClick(); });
    connect(ui->miRussian, &QAction::triggered, this, [this] { SelectLanguage("RU"); });
    connect(ui->miEnglish, &QAction::triggered, this, [this] { SelectLanguage("EN"); });
    // The password field filters typed characters and checks pasted text.
    ui->edtPassword->installEventFilter(this);
    ui->edtPassword->setAcceptDrops(false);
    ui->edtPassword->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->edtPassword, &QWidget::customContextMenuRequested, this,
            &TfmMain::ShowPasswordMenu);

    // A failing step is shown; the window opens as built so far.
    RunHandler(this, [this] {
        PageNotifier().OnChange = [this](TPageNotifier* sender, bool value) {
            PagesChanged(sender, value);
        };
        CreatePages();
        LoadParams();
        QCoreApplication::setApplicationName(windowTitle() + QLatin1Char(' ') +
                                             Tr("кассовой техники"));
        UpdateCaption();
        UpdateLanguage();
        ui->edtPassword->setText(QString::number(Driver().Password()));
    });
}

TfmMain::~TfmMain() {
    RunHandler(this, [this] { SaveParams(); });
    PageNotifier().OnChange = nullptr;
    FPage = nullptr;
    // The pages are the window's widgets; they go before the driver object,
    // which a page may still use as it goes (a worker it stops and joins).
    qDeleteAll(ui->pnlSite->findChildren<TfmTabbedPage*>(QString(), Qt::FindDirectChildrenOnly));
    FPages.reset();
    FreeDriver();
}

QListWidget* TfmMain::GroupList() const {
    return ui->ListBox;
}

void TfmMain::showEvent(QShowEvent* event) {
    TBaseForm::showEvent(event);
    // The layout has its width now: the list takes its saved width, never
    // less than its longest entry.
    FListWidth = std::max(FListWidth, ListWidth());
    const int rest = ui->Splitter->width() - ui->Splitter->handleWidth() - FListWidth;
    ui->Splitter->setSizes({FListWidth, std::max(0, rest)});
}

int TfmMain::ListWidth() const {
    const QListWidget* l = ui->ListBox;
    // Room for a scroll bar too: a low window shows one.
    return l->sizeHintForColumn(0) + 2 * l->frameWidth() +
           l->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
}

TfmTabbedPage* TfmMain::AddTabbedPage(const QString& caption) {
    const int number = ui->ListBox->count() + 1;
    auto* group = new TfmTabbedPage(ui->pnlSite);
    group->setObjectName(QStringLiteral("fmTabbedPage%1").arg(number));
    group->setWindowTitle(caption);
    group->SetOwner(FPages.get());
    group->setWindowFlags(Qt::Widget);
    group->hide();
    ui->vlSite->addWidget(group);
    auto* item = new QListWidgetItem(
        QStringLiteral("  %1. %2").arg(number, 2, 10, QLatin1Char('0')).arg(caption));
    item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(group));
    ui->ListBox->addItem(item);
    FGroups.push_back(group);
    FBuilt.push_back(false);
    return group;
}

TPage* TfmMain::AddTabItem(TfmTabbedPage* group, TPageFactory create) {
    TPage* page = create(this);
    // A page is saved under its class name without the "T".
    page->setObjectName(QString::fromLatin1(page->metaObject()->className()).mid(1));
    page->SetOwner(FPages.get());
    group->AddPage(page);
    return page;
}

void TfmMain::CreatePages() {
    for (int group = 1; group <= int(FTree.groups.size()); ++group) {
        const TGroupDef& g = FTree.groups[size_t(group - 1)];
        AddTabbedPage(g.translated ? Tr(g.caption) : QString::fromUtf8(g.caption));
    }
}

bool TfmMain::GroupBuilt(int index) const {
    return index >= 0 && index < int(FBuilt.size()) && FBuilt[size_t(index)];
}

void TfmMain::BuildGroup(int index) {
    if (index < 0 || index >= int(FGroups.size()) || FBuilt[size_t(index)])
        return;
    FBuilt[size_t(index)] = true;
    TfmTabbedPage* group = FGroups[size_t(index)];
    // The group's pages follow it in the page list: the list stays in tree
    // order whatever order the groups are built in.
    QList<TPage*> pages;
    for (const TTabDef& t : FTree.tabs)
        if (t.group == index + 1) {
            TPage* page = AddTabItem(group, t.create);
            FPages->Move(page, FPages->IndexOf(group) + int(pages.size()) + 1);
            pages << page;
        }
    for (TPage* page : pages)
        page->Initialize();
    if (FParamsLoaded)
        LoadGroupParams(group);
}

void TfmMain::BuildAllGroups() {
    for (int i = 0; i < int(FGroups.size()); ++i)
        BuildGroup(i);
}

void TfmMain::LoadGroupParams(TfmTabbedPage* group) {
    for (QComboBox* c : group->findChildren<QComboBox*>())
        if (c->metaObject() == &QComboBox::staticMetaObject)
            c->setCurrentIndex(0);
    auto key = OpenSettings();
    FLoading = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FLoading};
    LoadControlParams(ControlParamName(objectName(), this, group), group, *key);
}

QSize TfmMain::OpeningSize() const {
    // The largest page of every group, with its group's tab rows above it.
    QSize site(0, 0);
    for (const TPage* p : FGroups)
        for (const TPage* page : p->findChildren<TPage*>())
            site = site.expandedTo(page->minimumSizeHint().expandedTo(page->minimumSize()));
    int tabs = 0;
    for (const TfmTabbedPage* g : FGroups)
        tabs = std::max(tabs, g->PageControl()->tabBar()->heightForWidth(site.width()));
    // Room for a vertical scroll bar, which a screen too low for the pages
    // brings: the pages keep their width beside it.
    site +=
        QSize(kGroupFrame + style()->pixelMetric(QStyle::PM_ScrollBarExtent), kGroupFrame + tabs);
    // Around the site: the list, the splitter's handle, the menu, the top
    // panel and the result panel.
    const QSize chrome = minimumSizeHint();
    const int siteMinHeight = ui->Splitter->widget(1)->minimumSizeHint().height();
    return {std::max(chrome.width(), FListWidth + ui->Splitter->handleWidth() + site.width()),
            chrome.height() - std::max(0, siteMinHeight) + site.height()};
}

void TfmMain::KeepOnScreen() {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // The window manager's frame is not known before the window shows.
    const QRect area = s->availableGeometry().adjusted(0, 0, -8, -32);
    QRect r = geometry();
    r.setSize(r.size().boundedTo(area.size()));
    if (!area.contains(r)) {
        r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width()));
        r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height()));
    }
    setGeometry(r);
}

void TfmMain::ShowPage(TPage* page) {
    if (page == FPage)
        return;
    if (FPage)
        FPage->UpdateObject();
    if (auto* group = qobject_cast<TfmTabbedPage*>(page)) {
        const auto it = std::find(FGroups.begin(), FGroups.end(), group);
        if (it != FGroups.end())
            BuildGroup(int(it - FGroups.begin()));
    }
    if (page) {
        page->setVisible(true);
        page->UpdatePage();
    }
    if (FPage)
        FPage->setVisible(false);
    FPage = page;
}

void TfmMain::ListBoxClick() {
    ShowPage(PageOfItem(ui->ListBox->currentItem()));
}

int TfmMain::GetTabIndex() const {
    const auto* group = qobject_cast<TfmTabbedPage*>(PageOfItem(ui->ListBox->currentItem()));
    return group ? std::max(0, group->PageControl()->currentIndex()) : 0;
}

void TfmMain::SetTab(int index) {
    auto* group = qobject_cast<TfmTabbedPage*>(PageOfItem(ui->ListBox->currentItem()));
    // A negative index would leave no tab active.
    if (group && index >= 0 && index < group->PageControl()->count())
        group->PageControl()->setCurrentIndex(index);
}

QString TfmMain::GetDefCaption() const {
    return Tr("Тест драйвера") + QLatin1Char(' ') + Tr("кассовой техники") + QLatin1Char(' ') +
           FileVersion() + QStringLiteral(" (%1-bit)").arg(sizeof(void*) * 8);
}

void TfmMain::UpdateCaption() {
    TDriver& d = Driver();
    QString caption = GetDefCaption();
    switch (d.ConnectionType()) {
    case Ledgra::Connection::Serial:
        caption += QStringLiteral(" [Serial: COM%1 Baudrate %2]")
                       .arg(d.ComNumber())
                       .arg(IntToBaudRate(d.BaudRate()));
        break;
    case Ledgra::Connection::RemoteServer:
    case Ledgra::Connection::RemoteServerDcom:
        caption += QStringLiteral(" [DCOM:%1 COM%2 Baudrate %3]")
                       .arg(d.ComputerName())
                       .arg(d.ComNumber())
                       .arg(IntToBaudRate(d.BaudRate()));
        break;
    case Ledgra::Connection::Tcp:
        caption += QStringLiteral(" [TCP: %1: %2]").arg(d.IPAddress()).arg(d.TCPPort());
        break;
    default:
        break;
    }
    setWindowTitle(caption);
}

void TfmMain::UpdateLanguage() {
    const bool english = GetLanguage() == QLatin1String("EN");
    ui->miEnglish->setChecked(english);
    ui->miRussian->setChecked(!english);
}

void TfmMain::SelectLanguage(const QString& code) {
    SetLanguage(code);
    ui->miRussian->setChecked(code == QLatin1String("RU"));
    ui->miEnglish->setChecked(code == QLatin1String("EN"));
    QMessageBox::information(this, ProgramCaption(),
                             Tr("Для измения языка необходимо перезапустить приложение"));
}

void TfmMain::PagesChanged(TPageNotifier*, bool value) {
    try {
        if (!value) {
            FTickCount.start();
            for (QLineEdit* e :
                 {ui->edtInput, ui->edtOutput, ui->edtResult, ui->edtTime, ui->edtOperator})
                e->clear();
            // Paint the cleared panel before the call blocks; the operator's
            // clicks wait, so no handler runs inside another.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        const qint64 elapsed = FTickCount.isValid() ? FTickCount.elapsed() : 0;
        TDriver& d = Driver();
        const int code = d.ResultCode();
        const QString description = d.ResultCodeDescription();
        ui->edtInput->setText(d.ECRInput());
        ui->edtOutput->setText(d.ECROutput());
        ui->edtResult->setText(QStringLiteral("(%1) %2").arg(code).arg(description));
        // Long byte lines are read from their start.
        for (QLineEdit* e : {ui->edtInput, ui->edtOutput, ui->edtResult})
            e->setCursorPosition(0);
        ui->edtTime->setText(QString::number(elapsed) + QLatin1Char(' ') + Tr("мс"));
        ui->edtOperator->setText(QString::number(d.OperatorNumber()));
        UpdateCaption();
    } catch (const std::exception& e) {
        qWarning("result panel: %s", e.what());
    } catch (...) {
        qWarning("result panel: an error that is no exception");
    }
}

void TfmMain::SetDefaults() {
    // Plain combo boxes only, not their descendants.
    for (QComboBox* c : findChildren<QComboBox*>())
        if (c->metaObject() == &QComboBox::staticMetaObject)
            c->setCurrentIndex(0);
}

void TfmMain::LoadParams() {
    SetDefaults();
    int groupIndex = 0;
    int tabIndex = 0;
    auto key = OpenSettings();
    if (key->status() != QSettings::NoError)
        qWarning("settings: %s cannot be read", qUtf8Printable(key->fileName()));
    {
        FLoading = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{FLoading};
        LoadControlParams(objectName(), this, *key);
    }
    // One integer value, when present and readable.
    const auto read = [&](const char* name, int& value) {
        if (!key->contains(QLatin1String(name)))
            return false;
        bool ok = false;
        const int v = key->value(QLatin1String(name)).toInt(&ok);
        if (!ok) {
            qWarning("settings: %s cannot be read", name);
            return false;
        }
        value = v;
        return true;
    };
    if (read("PageIndex", groupIndex) && (groupIndex < 0 || groupIndex >= ui->ListBox->count()))
        groupIndex = 0;
    read("TabIndex", tabIndex);
    int w = width(), h = height(), top = y(), left = x();
    const bool gotWidth = read("MPWidth", w);
    const bool gotHeight = read("MPHeigth", h);
    // Both are read, so a position half saved still takes its known half.
    const bool gotTop = read("MPTop", top);
    const bool gotLeft = read("MPLeft", left);
    const bool placed = gotTop && gotLeft;
    read("ListWidth", FListWidth);
    FListWidth = std::max(FListWidth, ListWidth());
    ui->ListBox->setMinimumWidth(ListWidth());
    FParamsLoaded = true;
    if (!gotWidth || !gotHeight) {
        // A first start: every page of every group fits the window.
        BuildAllGroups();
        const QSize opening = OpeningSize();
        w = gotWidth ? w : opening.width();
        h = gotHeight ? h : opening.height();
    }
    resize(w, h);
    if (placed) {
        move(left, top);
    } else if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    KeepOnScreen();

    ui->ListBox->setCurrentRow(groupIndex);
    ShowPage(PageOfItem(ui->ListBox->item(groupIndex)));
    SetTab(tabIndex);
}

void TfmMain::SaveParams() {
    auto key = OpenSettings();
    if (key->status() == QSettings::FormatError) {
        // A damaged file would never be written again: keep it aside.
        const QString file = key->fileName();
        key.reset();
        QFile::remove(file + QStringLiteral(".bad"));
        QFile::rename(file, file + QStringLiteral(".bad"));
        qWarning("settings: %s is damaged, kept as .bad and written anew", qUtf8Printable(file));
        key = OpenSettings();
    }
    SaveControlParams(objectName(), this, *key);
    key->setValue(QStringLiteral("PageIndex"), ui->ListBox->currentRow());
    key->setValue(QStringLiteral("TabIndex"), GetTabIndex());
    key->setValue(QStringLiteral("MPWidth"), width());
    key->setValue(QStringLiteral("MPHeigth"), height());
    key->setValue(QStringLiteral("MPTop"), y());
    key->setValue(QStringLiteral("MPLeft"), x());
    key->setValue(QStringLiteral("ListWidth"), FListWidth);
    key->sync();
    if (key->status() != QSettings::NoError)
        qWarning("settings: %s cannot be written", qUtf8Printable(key->fileName()));
}

void TfmMain::edtPasswordChange() {
    const auto apply = [this] { Driver().SetPassword(StrToIntChecked(ui->edtPassword->text())); };
    if (!FLoading) {
        RunHandler(this, apply);
        return;
    }
    // A saved password the driver does not take is skipped like any value
    // that cannot be loaded.
    try {
        apply();
    } catch (const std::exception& e) {
        qWarning("settings: the saved password is not taken: %s", qUtf8Printable(ErrorText(e)));
    }
}

void TfmMain::edtPasswordExit() {
    RunHandler(this, [this] { ui->edtPassword->setText(QString::number(Driver().Password())); });
}

bool TfmMain::PasteAllowed(const QString& text) {
    return RunHandler(this, [&] { CheckPasswordText(text); });
}

void TfmMain::ShowPasswordMenu(const QPoint& pos) {
    std::unique_ptr<QMenu> menu(ui->edtPassword->createStandardContextMenu());
    // The menu's "Paste" goes through the same check as a typed paste.
    if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        paste->disconnect();
        connect(paste, &QAction::triggered, this, [this] {
            if (PasteAllowed(QGuiApplication::clipboard()->text()))
                ui->edtPassword->paste();
        });
    }
    menu->exec(ui->edtPassword->mapToGlobal(pos));
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->edtPassword)
        return TBaseForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste))
            return !PasteAllowed(QGuiApplication::clipboard()->text());
        // Typed characters: digits and the full stop; control keys pass.
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() &&
            !QStringLiteral("0123456789.").contains(text.at(0)))
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        // The X11 selection paste of the middle button.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection())
            return !PasteAllowed(QGuiApplication::clipboard()->text(QClipboard::Selection));
        break;
    case QEvent::FocusOut:
        edtPasswordExit();
        break;
    default:
        break;
    }
    return TBaseForm::eventFilter(watched, event);
}

void TfmMain::btnPropertiesClick() {
    RunHandler(this, [this] {
        Driver().ShowProperties();
        ui->edtPassword->setText(QString::number(Driver().Password()));
        // The connection may have changed.
        UpdateCaption();
        if (FPage)
            FPage->UpdatePage();
    });
}

void TfmMain::miShowPropertiesClick() {
    RunHandler(this, [] { Driver().ShowProperties(); });
}

void TfmMain::btnAboutClick() {
    TfmAbout::Execute(this);
}
