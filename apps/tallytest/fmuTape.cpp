/*
 * Shows a virtual register's paper tape in its own top-level window and keeps it current by
 * polling the register's database. Poll compares the highest tape record id with FLastId, and only
 * a change leads to Redraw, which reads the newest records and their font metrics and renders them
 * into FImage. The timer runs only while the window is visible. AddTapeWindowMenu puts a menu
 * entry on a main window that creates the window once and raises it on later clicks.
 */
#include "apps/tallytest/fmuTape.h"

#include "common/RunHandler.h"
#include "platform/Translation.h"
#include "ui_fmuTape.h"
#include "vregister/VRModelProfile.h"
#include "vregister/VRPrinter.h"
#include "vregister/VRStore.h"
#include "vregister/VRTapeImage.h"
#include "vregister/VirtualRegister.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <map>

TfmTape::TfmTape(const QString& dbPath, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfmTape>()),
      FStore(std::make_unique<VRStore>(dbPath)), FTimer(new QTimer(this)) {
    ui->setupUi(this);
    // The paper is white whatever the style's colours.
    ui->saTape->setBackgroundRole(QPalette::Dark);
    FTimer->setInterval(kPollMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Poll(); });
    // The first poll draws the tape before the window is ever shown, so Image() already holds a
    // picture.
    Poll();
}

TfmTape::~TfmTape() = default;

void TfmTape::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Polling at once avoids waiting up to kPollMs for anything printed while the window was
    // hidden.
    Poll();
    FTimer->start();
    ScrollToEnd();
}

void TfmTape::hideEvent(QHideEvent* event) {
    // A hidden window stops querying the shared database.
    FTimer->stop();
    QWidget::hideEvent(event);
}

void TfmTape::Poll() {
    qint64 last;
    try {
        // coalesce turns an empty table into 0. That differs from the initial FLastId of -1, so
        // the first poll always redraws, even an empty tape.
        last = FStore->Scalar("SELECT coalesce(max(id), 0) FROM tape")->toLongLong();
    } catch (const EStore&) {
        return; // another program holds the database: the next poll sees it
    }
    if (last == FLastId)
        return;
    FLastId = last;
    Redraw();
}

void TfmTape::Redraw() {
    std::vector<VRPrinter::TapeRecord> records;
    int width = 0;
    // Fonts by number, read once a drawing: records of one font are many.
    std::map<int, std::optional<VRPrinter::FontMetrics>> fonts;
    try {
        records = VRPrinter::Tape(*FStore, kShownRecords);
        width = VRProfile::Current(*FStore).maxLineWidth;
        for (const auto& r : records)
            if (!fonts.contains(r.font))
                fonts[r.font] = VRPrinter::Metrics(*FStore, r.font);
        // Font 1 is read even when no record uses it, so the lookup passed to Render can answer
        // for it on any tape, including an empty one.
        if (!fonts.contains(1))
            fonts[1] = VRPrinter::Metrics(*FStore, 1);
    } catch (const EStore&) {
        // Resetting FLastId to -1 makes the next Poll see a change and call Redraw again.
        FLastId = -1; // try again at the next poll
        return;
    }
    FImage = VRTapeImage::Render(records, width, [&fonts](int font) {
        const auto it = fonts.find(font);
        return it != fonts.end() ? it->second : std::nullopt;
    });
    ui->lblTape->setPixmap(QPixmap::fromImage(FImage));
    // When nothing was rendered, the label keeps the paper's width with a height of zero.
    ui->lblTape->resize(FImage.isNull() ? QSize(width, 0) : FImage.size());
    ui->lblInfo->setText(records.empty() ? Tr("Лента пуста")
                                         : Tr("Последние записи ленты: %1").arg(records.size()));
    ScrollToEnd();
}

void TfmTape::ScrollToEnd() {
    QScrollBar* bar = ui->saTape->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The range follows the new picture once the area has laid it out.
    QTimer::singleShot(0, this, [bar] { bar->setValue(bar->maximum()); });
}

void AddTapeWindowMenu(QWidget* mainWindow) {
    auto* file = mainWindow->findChild<QMenu*>(QStringLiteral("mnuFile"));
    if (!file)
        return;
    auto* action = new QAction(Tr("Лента виртуальной ККТ..."), file);
    action->setObjectName(QStringLiteral("miTape"));
    // Before the separator and "Выход".
    const QList<QAction*> actions = file->actions();
    // If the menu has no separator, before stays null and insertAction appends the entry at the
    // end.
    QAction* before = nullptr;
    for (QAction* a : actions)
        if (a->isSeparator()) {
            before = a;
            break;
        }
    file->insertAction(before, action);
    // The QPointer becomes null once the window, deleted on close, is destroyed. The next click
    // then builds a new window. The shared_ptr lets every copy of the lambda see the same pointer.
    auto window = std::make_shared<QPointer<TfmTape>>();
    QObject::connect(action, &QAction::triggered, mainWindow, [mainWindow, window] {
        RunHandler(mainWindow, [&] {
            if (!*window) {
                *window = new TfmTape(VR::DefaultRegisterPath(), mainWindow);
                (*window)->setAttribute(Qt::WA_DeleteOnClose);
            }
            (*window)->show();
            (*window)->raise();
            (*window)->activateWindow();
        });
    });
}
