/*
 * Drives two exports from the fiscal storage. For the document archive, the chosen number range is
 * read item by item with FNReadArchiveItem, then FNSaveArchive writes it to a file whose extension
 * follows the chosen filter. For notifications, ReadNotifications collects them into a
 * TFNNotificationArchive; the archive is saved to a file, and only then is each notification
 * confirmed with its number and CRC. FStopFlag, set by the Stop button or the destructor, ends the
 * archive and notification reading loops, which keep the window responsive through processEvents.
 * The dialogs and the success message are std::function members, so other code can replace them.
 */
#include "pages/fndocs/fmuFNArchive.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "pages/fndocs/untFNNotificationArchive.h"
#include "pages/marking/untNotificationRead.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuFNArchive.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <limits>

namespace {

// Where the fiscal data format version lives: the model with its own
// table, the other models of type 2, all others.
constexpr int kModelWithOwnVersion = 19;
constexpr int kVersionTable = 10, kVersionField = 4, kVersionFieldType2 = 29;
constexpr int kFFDTable = 17, kFFDField = 17;
// The FN table (the wrapper translates it to the model's own).
constexpr int kFnTable = 18, kFnSerialField = 4, kRnmField = 3;

// Indexed by the filter, which btnSaveArchiveClick narrows to 0 or 1 before use.
const char* const kArchiveExtensions[] = {".crpt", ".txt"};

QString Num(qint64 value) {
    return QString::number(value);
}

} // namespace

TfmFNArchive::TfmFNArchive(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmFNArchive>()) {
    ui->setupUi(this);
    // The filter returned is the selected filter's position in this list. If it is not found,
    // indexOf gives -1, which the caller maps to 0.
    SaveArchiveDialog = [this](const QString& proposed, QString& fileName, int& filter) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const QStringList filters{Tr("Отчет о считывании ФД (*.crpt)"),
                                  Tr("Отчет о считывании ФД (*.txt)")};
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
        dialog.selectFile(proposed);
        fileName = ExecFileDialog(dialog, QStringLiteral("FNArchive"));
        filter = int(filters.indexOf(dialog.selectedNameFilter()));
        return !fileName.isEmpty();
    };
    // Without an extension typed by the user, the dialog adds "crpt2".
    SaveNotificationsDialog = [this](const QString& proposed) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("crpt2"));
        dialog.setNameFilters({QStringLiteral("*")});
        dialog.selectFile(proposed);
        return ExecFileDialog(dialog, QStringLiteral("FNNotifications"));
    };
    ShowMessage = [this](const QString& text) {
        QMessageBox::information(this, ProgramCaption(), text);
    };

    ConnectButton(ui->btnReadLastDocNumber, [this] { btnReadLastDocNumberClick(); });
    ConnectButton(ui->btnSaveArchive, [this] { btnSaveArchiveClick(); });
    // Outside the page protocol: it must work while the export runs.
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { FStopFlag = true; });
    ConnectButton(ui->btnBeginReadNotifications, [this] { btnBeginReadNotificationsClick(); });
    ConnectButton(ui->btnSaveNotifications, [this] { btnSaveNotificationsClick(); });
    // Ticking "all" locks the first-number and count fields, since ReadNotifications ignores them
    // then.
    connect(ui->chbAllNotifications, &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

TfmFNArchive::~TfmFNArchive() {
    FStopFlag = true;
}

void TfmFNArchive::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    UpdateEnabled();
}

// Stop follows FReadingArchive rather than `value`, so it stays usable while the page protocol has
// switched the other buttons off.
void TfmFNArchive::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    ui->btnStop->setEnabled(FReadingArchive);
}

void TfmFNArchive::UpdateEnabled() {
    const bool some = !ui->chbAllNotifications->isChecked();
    ui->edtFirstNotification->setEnabled(some);
    ui->edtNotificationCount->setEnabled(some);
}

QString TfmFNArchive::ArchiveFileName(qint64 serial, int first, int last) {
    // Widths are minimums. Example: serial 123, first 1, last 5 give "Arc_0000000000000123_01_05";
    // a number of 100 or more keeps all its digits.
    return QStringLiteral("Arc_%1_%2_%3")
        .arg(serial, 16, 10, QLatin1Char('0'))
        .arg(first, 2, 10, QLatin1Char('0'))
        .arg(last, 2, 10, QLatin1Char('0'));
}

int TfmFNArchive::Percent(qint64 position, qint64 maximum) {
    if (maximum <= 0)
        return 0;
    // Rounded half up, in 64 bits: position * 100 never overflows here.
    return int((position * 200 + maximum) / (2 * maximum));
}

// The model ID picks the table and field: the one model with its own field, then type 2 models,
// then all others through the FFD table.
int TfmFNArchive::GetFFDVersion(TDriver& d) {
    const int model = d.GetModelID();
    if (model == kModelWithOwnVersion)
        return d.ReadTableInt(kVersionTable, 1, kVersionField);
    if (TDriver::IsModelType2(model))
        return d.ReadTableInt(kVersionTable, 1, kVersionFieldType2);
    return d.ReadTableInt(kFFDTable, 1, kFFDField);
}

void TfmFNArchive::SetProgress(qint64 position, qint64 maximum) {
    // The bar counts in int; the percentage is exact.
    const qint64 top = std::numeric_limits<int>::max();
    // Example: a maximum of 3,000,000,000 exceeds the int limit, so both values are scaled by
    // about 0.716 and the bar tops out near that limit. Smaller maximums are used unscaled.
    const double scale = maximum > top ? double(top) / double(maximum) : 1.0;
    ui->ProgressBar->setMaximum(int(double(maximum) * scale));
    ui->ProgressBar->setValue(int(double(position) * scale));
    ui->lblProgress->setText(Num(Percent(position, maximum)) + QStringLiteral("%"));
}

void TfmFNArchive::btnReadLastDocNumberClick() {
    TDriver& d = Driver();
    Check(d.FNGetStatus());
    ui->seLastDoc->setValue(d.DocumentNumber());
}

void TfmFNArchive::btnSaveArchiveClick() {
    TDriver& d = Driver();
    Check(d.FNGetStatus());
    const int first = ui->seFirstDoc->value();
    const int last = ui->seLastDoc->value();
    bool ok = false;
    const QString serialText = d.SerialNumber().trimmed();
    // The serial number must parse as a whole number for the proposed file name; otherwise an
    // error is raised before any dialog opens.
    const qint64 serial = serialText.toLongLong(&ok);
    if (!ok)
        throw EError(Text(TText::NotInteger, serialText));
    QString fileName;
    int filter = 0;
    // Cancelling returns quietly; the range is checked only once a file has been chosen.
    if (!SaveArchiveDialog(ArchiveFileName(serial, first, last), fileName, filter))
        return;
    if (last < first)
        throw EError(
            Tr("Номер последнего документа не может быть меньше номера первого документа"));
    // Any filter other than 1, including -1 from the dialog, becomes 0, keeping
    // kArchiveExtensions' index in range.
    filter = filter == 1 ? 1 : 0;

    // Counted in 64 bits: first 1 and last 10 give 10 documents.
    const qint64 total = qint64(last) - first + 1;
    ui->ProgressBar->setMinimum(0);
    SetProgress(0, total);
    ui->lblProgress->setText(QStringLiteral("0%"));
    // Order matters: reset the device, begin the archive read, read each item by number, then
    // save.
    Check(d.ResetECR());
    Check(d.FNBeginReadArchive());
    FStopFlag = false;
    FReadingArchive = true;
    ui->btnStop->setEnabled(true);
    // On every way out (stop, a Check that raises, or the normal end) the reading state is cleared
    // and Stop is disabled.
    const auto done = qScopeGuard([this] {
        FReadingArchive = false;
        ui->btnStop->setEnabled(false);
    });
    for (qint64 n = first; n <= last; ++n) {
        // A stop returns without writing a file or showing a message.
        if (FStopFlag)
            return;
        d.SetDocumentNumber(int(n));
        Check(d.FNReadArchiveItem());
        SetProgress(n - first + 1, total);
        // Lets a Stop click run between two documents; without this, FStopFlag could not change
        // during the loop.
        QCoreApplication::processEvents();
    }
    // A stop pressed during the last document's read ends it quietly too.
    if (FStopFlag)
        return;
    const QString extension = QLatin1String(kArchiveExtensions[filter]);
    // Compared case-insensitively, so "a.TXT" with filter 1 is kept as is, while "a" becomes
    // "a.txt".
    if (!fileName.endsWith(extension, Qt::CaseInsensitive))
        fileName += extension;
    d.SetFileName(fileName);
    // The archive type passed to the driver is the same 0 or 1 filter index.
    d.SetFNArchiveType(filter);
    d.SetMarkingOnly(ui->chbMarkingOnly->isChecked());
    Check(d.FNSaveArchive());
    ShowMessage(Tr("Файл успешно сохранен"));
}

void TfmFNArchive::btnBeginReadNotificationsClick() {
    TDriver& d = Driver();
    Check(d.FNBeginReadNotifications());
    // Shows the storage's first available number and count as starting values for the two fields.
    ui->edtFirstNotification->setText(Num(d.NotificationNumber()));
    ui->edtNotificationCount->setText(Num(d.NotificationCount()));
}

void TfmFNArchive::ReadNotifications(TDriver& d, TFNNotificationArchive& archive) {
    ui->lblProgress->setText(QStringLiteral("0%"));
    ui->ProgressBar->setValue(0);
    FStopFlag = false;
    const bool all = ui->chbAllNotifications->isChecked();
    // The operator's numbers are read before the storage is asked.
    const qint64 wantedFirst = all ? 0 : StrToIntChecked(ui->edtFirstNotification->text());
    const qint64 wantedCount = all ? 0 : StrToIntChecked(ui->edtNotificationCount->text());
    Check(d.FNBeginReadNotifications());
    // Notifications before the storage's first available one can no longer be read, so they are
    // taken off the count. Example: first 5, count 10 and first available 8 give wanted = 10 - 3 =
    // 7. A first at or after the available one keeps the count.
    qint64 wanted = wantedCount;
    if (all) {
        wanted = d.NotificationCount();
    } else {
        const qint64 available = d.NotificationNumber();
        if (wantedFirst < available)
            wanted -= available - wantedFirst;
    }
    // Nothing wanted: nothing is read (and so nothing written or confirmed).
    if (wanted <= 0)
        return;
    // Reading fills the first half of the bar and confirming, in btnSaveNotificationsClick, fills
    // the second: 7 wanted give a bar of 14.
    const qint64 maximum = 2 * wanted;
    SetProgress(0, maximum);
    qint64 position = 0;
    // Ends when the archive holds the wanted number, a stop is requested, or the storage returns
    // an empty notification.
    while (archive.FNotifications.Count() < wanted && !FStopFlag) {
        const TReadNotification n = ReadWholeNotification(d);
        if (n.data.isEmpty())
            break;
        // Skipped notifications neither count toward `wanted` nor move the bar.
        if (!all && n.number < wantedFirst)
            continue;
        archive.Add(n.number, n.data);
        SetProgress(++position, maximum);
    }
}

void TfmFNArchive::btnSaveNotificationsClick() {
    TDriver& d = Driver();
    TFNNotificationArchive archive;
    // Header values come from row 1 of the FN table, trimmed.
    archive.FFNSerial = d.ReadTableStr(kFnTable, 1, kFnSerialField).trimmed();
    archive.FFFDVersion = GetFFDVersion(d);
    archive.FRNM = d.ReadTableStr(kFnTable, 1, kRnmField).trimmed();
    archive.FProgName = TFNNotificationArchive::DefaultProgName();

    ReadNotifications(d, archive);
    const int count = archive.FNotifications.Count();
    // Nothing read means no dialog, no file and no confirmation.
    if (count == 0)
        return;
    // The proposed name is the serial number with the first and last notification numbers read,
    // such as "<serial>_8_14".
    const QString fileName = SaveNotificationsDialog(
        archive.FFNSerial + QStringLiteral("_") + Num(archive.FNotifications.Items(0).Number()) +
        QStringLiteral("_") + Num(archive.FNotifications.Items(count - 1).Number()));
    if (fileName.isEmpty())
        return;
    // Written and flushed before anything is confirmed: a failed write
    // raises and confirms nothing.
    archive.SaveToFile(fileName);

    // The bar continues from `count` to `2 * count`. Each notification is confirmed by its number
    // and CRC; a Check that raises stops the remaining confirmations after the file is already
    // written.
    const qint64 maximum = 2 * qint64(count);
    qint64 position = count;
    for (int i = 0; i < count; ++i) {
        const TNotification& n = archive.FNotifications.Items(i);
        d.SetNotificationNumber(n.Number());
        d.SetCheckSum(n.GetCRC());
        Check(d.FNConfirmNotificationRead());
        SetProgress(++position, maximum);
        QCoreApplication::processEvents();
    }
    ShowMessage(Tr("Файл успешно сохранен"));
}
