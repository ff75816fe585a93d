/*
 * Shows dumped bytes as a table, with an offset column and one column per byte of a line, and lets
 * the user save them or compare them with a reference file. File choice and messages go through
 * three replaceable function members set in the constructor. The buttons call these members under
 * RunHandler, and both work on FData.
 */
#include "pages/service2/fmuDump.h"

#include "common/RunHandler.h"
#include "pages/service2/untDumpFormat.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuDump.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

namespace {
constexpr int kOffsetColumnWidth = 60;
const char kPurpose[] = "Dump";

QString AllFilesFilter() {
    return Tr("Все файлы(*.*)");
}
} // namespace

void SaveDumpFile(const QString& fileName, const QByteArray& data) {
    QSaveFile f(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any existing file as it was. A short write is caught by comparing the byte count.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EError(Tr("Не удалось записать файл \"%1\": %2").arg(fileName, f.errorString()));
}

QString AskDumpFileName(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({AllFilesFilter()});
    return ExecFileDialog(dialog, QLatin1String(kPurpose));
}

TfmDump::TfmDump(const QByteArray& data, const TDeviceRec& device, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmDump>()), FData(data) {
    ui->setupUi(this);
    ui->lblDevice->setText(device.Description);

    const TDumpGrid g = DumpGrid(data);
    auto* t = ui->grdDump;
    // There is one column more than the bytes per line: column 0 holds the row's offset under an
    // empty header.
    t->setColumnCount(kDumpBytesPerLine + 1);
    t->setHorizontalHeaderLabels(QStringList{QString()} + DumpColumnHeaders());
    t->setRowCount(int(g.offsets.size()));
    // Each row is read for kDumpBytesPerLine cells, so DumpGrid must give every row that many.
    for (int r = 0; r < g.offsets.size(); ++r) {
        t->setItem(r, 0, new QTableWidgetItem(g.offsets[r]));
        for (int c = 0; c < kDumpBytesPerLine; ++c)
            t->setItem(r, c + 1, new QTableWidgetItem(g.cells[r][c]));
    }
    t->resizeColumnsToContents();
    // After fitting, the offset column is widened to at least 60 pixels.
    t->setColumnWidth(0, qMax(kOffsetColumnWidth, t->columnWidth(0)));

    // These are defaults only; tests may replace them after construction, because the handlers
    // read them at click time.
    SaveFileName = [this] { return AskDumpFileName(this); };
    ReferenceFileName = [this] {
        QFileDialog dialog(this, Tr("Выбрать эталонный файл"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({AllFilesFilter()});
        return ExecFileDialog(dialog, QLatin1String(kPurpose));
    };
    ShowMessage = [this](const QString& text) {
        QMessageBox::information(this, ProgramCaption(), text, QMessageBox::Ok);
    };
    connect(ui->btnSave, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnSaveClick(); }); });
    connect(ui->btnCompare, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnCompareClick(); }); });
}

TfmDump::~TfmDump() = default;

void TfmDump::btnSaveClick() {
    const QString name = SaveFileName();
    if (!name.isEmpty())
        SaveDumpFile(name, FData);
}

void TfmDump::btnCompareClick() {
    const QString name = ReferenceFileName();
    // A cancelled dialog compares nothing.
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw EError(Tr("Не удалось открыть файл \"%1\": %2").arg(name, f.errorString()));
    // A file of another size differs without being read whole.
    const bool same = f.size() == FData.size() && f.readAll() == FData;
    ShowMessage(same ? Tr("Прошивка совпадает с эталонной.")
                     : Tr("Прошивка не совпадает с эталонной."));
}
