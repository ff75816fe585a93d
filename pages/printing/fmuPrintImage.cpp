/*
 * Works on one picture, FPicture, which SetPicture shows along with its size. Opening a file or
 * running either black-and-white conversion replaces it. Four load handlers turn its rows into
 * line data through GetLineData or GetLinesData and send them to the graphics memory, and each
 * does nothing when no picture is set. Four print handlers send the line range, and for some of
 * them the ribbons and scale, before a draw command. The row-by-row loaders show progress that
 * ProgressGuard hides on any exit, and on a failed command ContinueExecution asks whether to go
 * on.
 */
#include "pages/printing/fmuPrintImage.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/printing/untGraphicsSteps.h"
#include "pages/printing/untImageRows.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuPrintImage.h"

#include <QFileDialog>
#include <QPixmap>

namespace {

using GraphicsSteps::ContinueExecution;
using GraphicsSteps::Latin1;

// Hides the progress bar when a loading loop ends, normally or not.
struct ProgressGuard {
    QProgressBar* bar;
    // Runs on break, on return and when an exception leaves the handler, so the bar never stays
    // visible.
    ~ProgressGuard() { bar->hide(); }
};

} // namespace

TfmPrintImage::TfmPrintImage(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintImage>()) {
    ui->setupUi(this);
    ui->ProgressBar->hide();
    ConnectButton(ui->btnOpen, [this] { btnOpenClick(); });
    ConnectButton(ui->btnMonochrome1, [this] { btnMonochrome1Click(); });
    ConnectButton(ui->btnMonochrome2, [this] { btnMonochrome2Click(); });
    ConnectButton(ui->btnLoadImage, [this] { btnLoadImageClick(); });
    ConnectButton(ui->btnLoadImageEx, [this] { btnLoadImageExClick(); });
    ConnectButton(ui->btnWideLoad, [this] { btnWideLoadClick(); });
    ConnectButton(ui->btnLoad512, [this] { btnLoad512Click(); });
    ConnectButton(ui->btnDraw, [this] { btnDrawClick(); });
    ConnectButton(ui->btnDrawEx, [this] { btnDrawExClick(); });
    ConnectButton(ui->btnDrawScale, [this] { btnDrawScaleClick(); });
    ConnectButton(ui->btnPrint512, [this] { btnPrint512Click(); });
}

TfmPrintImage::~TfmPrintImage() = default;

void TfmPrintImage::SetPicture(const QImage& picture) {
    FPicture = picture;
    ui->imgPicture->setPixmap(QPixmap::fromImage(picture));
    // The label shows width by height, for example "384x120".
    ui->lblSize->setText(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()));
}

int TfmPrintImage::BufferType() const {
    // This index is the buffer type handed to GetLineData, GetLinesData and SetGraphBufferType.
    return ui->cbGraphicsBuffer->currentIndex();
}

void TfmPrintImage::SetLines() {
    TDriver& d = Driver();
    d.SetFirstLineNumber(ui->seFirstLine->value());
    d.SetLastLineNumber(ui->seLastLine->value());
}

void TfmPrintImage::SetScale() {
    TDriver& d = Driver();
    d.SetVertScale(ui->seVertScale->value());
    d.SetHorizScale(ui->seHorizScale->value());
}

void TfmPrintImage::StartProgress(int maximum) {
    ui->ProgressBar->setMaximum(maximum);
    ui->ProgressBar->setValue(0);
    ui->ProgressBar->show();
}

void TfmPrintImage::btnOpenClick() {
    QFileDialog dlgOpen(this);
    dlgOpen.setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen.setFileMode(QFileDialog::ExistingFile);
    dlgOpen.setNameFilters({QStringLiteral("Bitmaps (*.bmp)"), Tr("Все файлы (*)")});
    const QString file = ExecFileDialog(dlgOpen, QStringLiteral("Image"));
    if (!file.isEmpty())
        OpenFile(file);
}

void TfmPrintImage::OpenFile(const QString& fileName) {
    // The picture is replaced before the model parameter is read, so a failed read still leaves
    // the new picture in place with the old line fields.
    SetPicture(LoadPicture(fileName));
    TDriver& d = Driver();
    d.SetModelParamNumber(int(Ledgra::ModelParam::FirstDrawLine));
    if (d.ReadModelParamValue() != 0)
        return;
    const int first = d.ModelParamValue().toInt();
    ui->seFirstLine->setValue(first);
    // The last line covers the picture's height from the first line: first 1 and height 120 give
    // 120.
    ui->seLastLine->setValue(FPicture.height() + first - 1);
}

void TfmPrintImage::btnMonochrome1Click() {
    if (!FPicture.isNull())
        SetPicture(MonochromeByMean(FPicture));
}

void TfmPrintImage::btnMonochrome2Click() {
    if (!FPicture.isNull())
        SetPicture(MonochromeByNeighbours(FPicture));
}

// One row a command, at most 200 rows, numbered from 1.
void TfmPrintImage::btnLoadImageClick() {
    if (FPicture.isNull())
        return;
    TDriver& d = Driver();
    // A taller picture loads only its top rows.
    const int rows = qMin(FPicture.height(), kMaxLoadLines);
    StartProgress(rows);
    ProgressGuard guard{ui->ProgressBar};
    int i = 0;
    while (i < rows) {
        ui->ProgressBar->setValue(i);
        d.SetLineNumber(i + 1);
        d.SetLineData(Latin1(GetLineData(FPicture, i, BufferType(), false)));
        // i advances only on success, so a failed row is sent again when the user chooses to
        // continue. Declining ends the load.
        if (d.LoadLineData() == 0)
            ++i;
        else if (!ContinueExecution(this))
            break;
    }
}

// Blocks of rows where the device loads several rows a command, else one row
// a command; 40-byte rows either way.
void TfmPrintImage::btnLoadImageExClick() {
    if (FPicture.isNull())
        return;
    TDriver& d = Driver();
    const int height = FPicture.height();
    StartProgress(height);
    ProgressGuard guard{ui->ProgressBar};
    if (d.CapLoadBlockGraphics()) {
        // Number of 40-byte rows that fit in one command within MaxCmdLength.
        const int perCommand = RowsPerCommand(d.MaxCmdLength(), kExtBlockOverhead, kExtRowBytes);
        // The block path starts at the device's FirstDrawLine, while the one-row fallback below
        // starts at seFirstLine.
        const int firstLine = d.FirstDrawLine();
        int i = 0;
        while (i < height) {
            ui->ProgressBar->setValue(i);
            d.SetLineNumber(firstLine + i);
            // LineData is cleared and then rows are appended, so a block carries perCommand rows,
            // or the remainder for the last one. Its line number is that of its first row.
            d.SetLineData(QString());
            for (int k = 0; k < perCommand && i < height; ++k, ++i)
                d.SetLineData(d.LineData() +
                              Latin1(GetLineData(FPicture, i, kExtGraphicsBuffer, false)));
            // A failed block is not sent again: Yes goes on with the next.
            if (d.LoadLineDataEx() != 0 && !ContinueExecution(this))
                break;
        }
        // Prevents the one-row path from running after the block path.
        return;
    }
    int i = 0;
    while (i < height) {
        ui->ProgressBar->setValue(i);
        // Rows are numbered from the first-line field here, and a failed row is retried in the
        // same way as in btnLoadImageClick.
        d.SetLineNumber(ui->seFirstLine->value() + i);
        d.SetLineData(Latin1(GetLineData(FPicture, i, kExtGraphicsBuffer, false)));
        if (d.LoadLineDataEx() == 0)
            ++i;
        else if (!ContinueExecution(this))
            break;
    }
}

void TfmPrintImage::btnWideLoadClick() {
    if (FPicture.isNull())
        return;
    TDriver& d = Driver();
    d.SetLineNumber(ui->seFirstLine->value());
    // The whole picture goes in one call starting at row 0, with no progress and no check of the
    // result.
    d.SetLineData(Latin1(GetLinesData(FPicture, 0, FPicture.height(), kExtGraphicsBuffer, false)));
    d.WideLoadLineData();
}

void TfmPrintImage::btnLoad512Click() {
    if (FPicture.isNull())
        return;
    TDriver& d = Driver();
    const int first = ui->seFirstLine->value();
    // Byte length of one row for this width and buffer type; it is the same for every block.
    const int length = LineDataLength(FPicture.width(), BufferType(), true);
    const auto blocks =
        SplitRows(FPicture.height(), RowsPerCommand(d.MaxCmdLength(), k512BlockOverhead, length));
    StartProgress(FPicture.height());
    ProgressGuard guard{ui->ProgressBar};
    int done = 0;
    for (qsizetype b = 0; b < blocks.size();) {
        const TRowBlock& block = blocks[b];
        // The device line is the field's first line plus the block's first row: first 10 and
        // block.first 24 give 34.
        d.SetFirstLineNumber(block.first + first);
        d.SetLineLength(length);
        d.SetLineData(Latin1(GetLinesData(FPicture, block.first, block.count, BufferType(), true)));
        // Empty data ends the whole load without a message.
        if (d.LineData().isEmpty())
            return;
        // For this command LineNumber carries the number of rows in the block, not a line number.
        d.SetLineNumber(block.count);
        d.SetGraphBufferType(BufferType());
        const int code = d.LoadGraphics512();
        // The last block ends the load whatever code it returns, so it is never offered for retry.
        if (block.last)
            return;
        // On success the progress moves on by the block's rows and b advances. On failure b stays
        // the same, so a Yes resends that block.
        if (code == 0) {
            done += block.count;
            ui->ProgressBar->setValue(done);
            ++b;
        } else if (!ContinueExecution(this)) {
            return;
        }
    }
}

void TfmPrintImage::btnDrawClick() {
    SetLines();
    Driver().Draw();
}

void TfmPrintImage::btnDrawExClick() {
    // DrawEx, DrawScale and PrintGraphics512 set the ribbons first, but plain Draw does not.
    GraphicsSteps::SetRibbons(*this);
    SetLines();
    Driver().DrawEx();
}

void TfmPrintImage::btnDrawScaleClick() {
    GraphicsSteps::SetRibbons(*this);
    SetLines();
    SetScale();
    Driver().DrawScale();
}

void TfmPrintImage::btnPrint512Click() {
    GraphicsSteps::SetRibbons(*this);
    SetLines();
    SetScale();
    Driver().PrintGraphics512();
}
