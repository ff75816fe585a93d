#include "pages/printing/fmuPrintImage2.h"

#include "driver/untDriver.h"
#include "pages/printing/untGraphicsSteps.h"
#include "pages/printing/untImageRows.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuPrintImage2.h"

#include <QDir>
#include <QFileDialog>
#include <QPixmap>

TfmPrintImage2::TfmPrintImage2(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmPrintImage2>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnOpen, [this] { btnOpenClick(); });
    ConnectButton(ui->btnLoadImage, [this] { btnLoadImageClick(); });
    ConnectButton(ui->btnDraw, [this] { btnDrawClick(); });
    ConnectButton(ui->btnDrawEx, [this] { btnDrawExClick(); });
}

TfmPrintImage2::~TfmPrintImage2() = default;

void TfmPrintImage2::ShowPreview(const QString& fileName) {
    // The same safe loading as the image page: a bad or huge file gives a
    // message, never a crash.
    ui->imgPreview->setPixmap(QPixmap::fromImage(LoadPicture(fileName)));
}

void TfmPrintImage2::btnOpenClick() {
    QFileDialog dlgOpen(this);
    dlgOpen.setObjectName(QStringLiteral("dlgOpen"));
    dlgOpen.setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen.setFileMode(QFileDialog::ExistingFile);
    dlgOpen.setNameFilters({QStringLiteral("Bitmaps (*.bmp)"), Tr("Все файлы (*)")});
    const QString file = ExecFileDialog(dlgOpen, QStringLiteral("Image"),
                                        QDir::fromNativeSeparators(ui->edtFileName->text()));
    if (file.isEmpty())
        return;
    // The field keeps native separators, and btnLoadImageClick passes that text to the driver
    // unchanged.
    ui->edtFileName->setText(QDir::toNativeSeparators(file));
    ShowPreview(file);
}

void TfmPrintImage2::btnLoadImageClick() {
    TDriver& d = Driver();
    d.SetLineNumber(1);
    d.SetShowProgress(ui->chbShowProgress->isChecked());
    d.SetCenterImage(ui->chbCenterImage->isChecked());
    d.SetFileName(ui->edtFileName->text());
    d.LoadImage();
    // The line fields are refreshed from the driver whatever LoadImage returned.
    ui->seFirstLine->setValue(d.FirstLineNumber());
    ui->seLastLine->setValue(d.LastLineNumber());
}

void TfmPrintImage2::SetLines() {
    TDriver& d = Driver();
    d.SetFirstLineNumber(ui->seFirstLine->value());
    d.SetLastLineNumber(ui->seLastLine->value());
}

void TfmPrintImage2::btnDrawClick() {
    SetLines();
    Driver().Draw();
}

void TfmPrintImage2::btnDrawExClick() {
    // Only DrawEx sets the ribbons first.
    GraphicsSteps::SetRibbons(*this);
    SetLines();
    Driver().DrawEx();
}
