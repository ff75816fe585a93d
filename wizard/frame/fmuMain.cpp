/*
 * Runs the wizard's main window. It builds the steps from their definitions into a stacked panel,
 * registers itself with the controller, and moves between steps on the Next, Back and Home
 * buttons. Next runs the current step's Next under RunHandler, shows the step whose class the
 * controller's NextPageClass names, and records the old step as that step's PrevPage. Back runs
 * Prev and returns to the recorded step. When a handler reports failure, the current step stays in
 * place. The first step is shown once, on the first showEvent.
 */
#include "wizard/frame/fmuMain.h"

#include "common/RunHandler.h"
#include "wizard/frame/untWizardDriver.h"

#include "ui_fmuMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

TfmMain::TfmMain(const std::vector<TStepDef>& steps, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmMain>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window);
    QPalette title = ui->pnlTitle->palette();
    title.setColor(QPalette::Window, title.color(QPalette::Base));
    ui->pnlTitle->setPalette(title);
    ui->btnHome->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    ui->btnSettings->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Home and settings of one width keep the Back/Next pair in the middle.
    const int side = qMax(ui->btnHome->sizeHint().width(), ui->btnSettings->sizeHint().width());
    ui->btnHome->setFixedWidth(side);
    ui->btnSettings->setFixedWidth(side);

    connect(ui->btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(ui->btnPrev, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    connect(ui->btnHome, &QPushButton::clicked, this, [this] { btnHomeClick(); });
    connect(ui->btnSettings, &QPushButton::clicked, this, [this] { btnSettingsClick(); });

    // The controller reaches the window through this pointer; the destructor clears it only while
    // it still points here.
    Controller().SetWindow(this);
    // X5Mode is fixed for the window's life by whether X5.ini sits beside the executable.
    // DefCaption reads it, so it must be set before the title.
    Controller().X5Mode = X5MarkerPresent();
    setWindowTitle(DefCaption());

    // Steps are created by their definitions' factories and added in definition order. The first
    // one added is the step shown at start and the fallback for any lookup that fails.
    for (const TStepDef& def : steps)
        AddPage(def.create());
    // The panel takes the size of the largest step, and the window never
    // gets smaller than that (capped to the screen): a step never gets
    // squeezed, its title and the buttons are never cut.
    adjustSize();
    // Example: content laid out at 900x700 on a screen with 1366x680 available gives a minimum
    // size of 900x680.
    QSize least = size();
    if (const QScreen* s = screen())
        least = least.boundedTo(s->availableGeometry().size());
    setMinimumSize(least);
    if (FPages.Count() > 0)
        Controller().CurrentPage = FPages.Items(0);
}

TfmMain::~TfmMain() {
    // Another window may have registered since this one did. The controller's window and current
    // step are cleared only if it still refers to this window.
    if (Controller().Window() == this) {
        Controller().SetWindow(nullptr);
        Controller().CurrentPage = nullptr;
    }
    FreeDriverObject();
    // The steps are the window's widgets; they go now, the last first, while
    // the window they report to still stands.
    const QList<TParamPage*> steps =
        ui->pnlPage->findChildren<TParamPage*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        delete *it;
}

bool TfmMain::X5MarkerPresent() {
    return QFileInfo::exists(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("X5.ini")));
}

QString TfmMain::DefCaption() const {
    // The last argument is the pointer width in bits: 64 on a 64-bit build, 32 on a 32-bit one.
    QString caption = QStringLiteral("Мастер фискализации %1.%2.%3.%4 (%5-bit)")
                          .arg(VEXA_VERSION_MAJOR)
                          .arg(VEXA_VERSION_MINOR)
                          .arg(VEXA_VERSION_PATCH)
                          .arg(VEXA_VERSION_TWEAK)
                          .arg(sizeof(void*) * 8);
    if (Controller().X5Mode)
        caption += QStringLiteral(" [X5]");
    return caption;
}

void TfmMain::AddPage(TParamPage* page) {
    // SetOwner inserts the page into FPages, so the frame's index and class lookups find it.
    // Qt::Widget lets the form sit inside the stacked panel.
    page->SetOwner(&FPages);
    page->setWindowFlags(Qt::Widget);
    ui->pnlPage->addWidget(page);
}

// All four buttons are re-enabled on every call, so switches a step made do not carry over to the
// next step. Calling with the index already shown only resets the buttons.
void TfmMain::ShowPage(int index) {
    ui->btnNext->setEnabled(true);
    ui->btnPrev->setEnabled(true);
    ui->btnHome->setEnabled(true);
    ui->btnSettings->setEnabled(true);
    TParamPage* page = FPages.Items(index);
    if (page && index != FIndex) {
        ui->pnlPage->setCurrentWidget(page);
        ui->lblTitle->setText(page->windowTitle());
        FIndex = index;
        // OnShow runs after the page is current, titled and recorded in FIndex. An error it raises
        // is shown, but the wizard stays on the new step.
        RunHandler(this, [page] { page->OnShow(); });
    }
    // A step that switched Back off while it works keeps it off.
    if (index == 0)
        ui->btnPrev->setEnabled(false);
}

void TfmMain::btnNextClick() {
    TController& c = Controller();
    TParamPage* old = c.CurrentPage;
    if (!old)
        return;
    if (!RunHandler(this, [old] { old->Next(); }))
        return;
    // The step class named by the leaving step is looked up. An unknown or empty name gives -1,
    // which falls back to the first step.
    int index = FPages.IndexByClass(c.NextPageClass.constData());
    if (index < 0)
        index = 0;
    TParamPage* page = FPages.Items(index);
    c.CurrentPage = page;
    // A step that leaves the wizard where it is must not become its own way back.
    if (page != old)
        page->PrevPage = old;
    ShowPage(index);
}

void TfmMain::btnPrevClick() {
    TController& c = Controller();
    TParamPage* current = c.CurrentPage;
    if (!current)
        return;
    if (!RunHandler(this, [current] { current->Prev(); }))
        return;
    // A PrevPage that is null or no longer in the list gives -1. This happens, for example, on a
    // step reached only through ShowFirstPage, and Back then returns to the first step.
    int index = FPages.IndexOf(current->PrevPage);
    if (index < 0)
        index = 0;
    c.CurrentPage = FPages.Items(index);
    ShowPage(index);
}

void TfmMain::btnHomeClick() {
    TParamPage* current = Controller().CurrentPage;
    // Without a current step, the controller's Home runs directly. With one, a failing Home
    // handler cancels it.
    if (current && !RunHandler(this, [current] { current->Home(); }))
        return;
    Controller().Home();
}

void TfmMain::ShowFirstPage() {
    if (FPages.Count() == 0)
        return;
    Controller().CurrentPage = FPages.Items(0);
    ShowPage(0);
}

void TfmMain::btnSettingsClick() {
    // The driver is disconnected before its properties dialog opens. An error from either call is
    // shown by RunHandler.
    RunHandler(this, [] {
        TLedgra& d = WizardDriver();
        d.Disconnect();
        d.ShowProperties();
    });
}

bool TfmMain::NextEnabled() const {
    return ui->btnNext->isEnabled();
}

bool TfmMain::PrevEnabled() const {
    return ui->btnPrev->isEnabled();
}

void TfmMain::SetNextEnabled(bool value) {
    ui->btnNext->setEnabled(value);
}

void TfmMain::SetPrevEnabled(bool value) {
    ui->btnPrev->setEnabled(value);
}

void TfmMain::SetHomeEnabled(bool value) {
    ui->btnHome->setEnabled(value);
}

void TfmMain::SetSettingsEnabled(bool value) {
    ui->btnSettings->setEnabled(value);
}

TParamPage* TfmMain::PageByClass(const char* className) const {
    return FPages.PageByClass(className);
}

void TfmMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent can come again whenever the window is shown again; FShown limits the start-up to
    // the first time.
    if (FShown)
        return;
    FShown = true;
    // NextPageClass is preset to the job-selection class before the first step appears.
    Controller().NextPageClass = kSelectWorkTypeClass;
    ShowFirstPage();
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Every step's CloseEvent runs before the window itself closes.
    FPages.CloseEvent();
    // Not QDialog's: that would reject instead of closing.
    QWidget::closeEvent(event);
}

void TfmMain::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the wizard behind the operator's back.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
