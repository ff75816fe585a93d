/*
 * Prints two-dimensional codes in two ways. Data opened from a file is kept in FData, loaded into
 * the register in 64-byte blocks, and printed by Print2DBarcode using the start block and length
 * the load filled in. A typed string goes to LoadAndPrint2DBarcode in one call. The parameter
 * labels follow the chosen code type, and SetParams sets type, start block, parameters, alignment
 * and delayed print before either print.
 */
#include "pages/printing/fmu2DBarcode.h"

#include "driver/untDriver.h"
#include "pages/printing/untGraphicsSteps.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmu2DBarcode.h"

namespace {

constexpr int kBlockSize = 64;

// One code type: the name shown, the code sent as the barcode type, and the labels of its five
// parameters.
struct T2DType {
    const char* text;
    int code;
    const char* labels[5]; // of parameters 1..5
};
// The combo keeps each code as item data, so ЕГАИС at index 4 sends 131.
const T2DType kTypes[] = {
    {TrNoop("PDF 417"),
     0,
     {TrNoop("Количество столбцов:"), TrNoop("Количество рядов:"), TrNoop("Ширина:"),
      TrNoop("Высота:"), TrNoop("Ур. коррекц. ошибок:")}},
    {TrNoop("DATAMATRIX"),
     1,
     {TrNoop("Схема кодирования:"), TrNoop("Поворот:"), TrNoop("Размер точки:"),
      TrNoop("Размер символа:"), TrNoop("Не используется")}},
    {TrNoop("AZTEC"),
     2,
     {TrNoop("Схема кодирования:"), TrNoop("Не используется"), TrNoop("Размер точки:"),
      TrNoop("Размер символа:"), TrNoop("Ур. коррекц. ошибок:")}},
    {TrNoop("QR Code"),
     3,
     {TrNoop("Версия, 0=авто:"), TrNoop("Маска, 0=авто:"), TrNoop("Размер точки, 3-8:"),
      TrNoop("Не используется"), TrNoop("Ур. коррекц. ошибок, 0-3:")}},
    {TrNoop("ЕГАИС"),
     131,
     {TrNoop("Версия, 0=авто:"), TrNoop("Маска, 0=авто:"), TrNoop("Размер точки, 3-8:"),
      TrNoop("Не используется"), TrNoop("Ур. коррекц. ошибок, 0-3:")}},
};

} // namespace

Tfm2DBarcode::Tfm2DBarcode(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::Tfm2DBarcode>()) {
    ui->setupUi(this);
    for (const T2DType& t : kTypes)
        ui->cbBarcodeType->addItem(Tr(t.text), t.code);
    ui->cbBarcodeType->setCurrentIndex(0);
    UpdateLabels();
    connect(ui->cbBarcodeType, &QComboBox::currentIndexChanged, this, [this] { UpdateLabels(); });
    ConnectButton(ui->btnOpenFile, [this] { btnOpenFileClick(); });
    ConnectButton(ui->btnLoadData, [this] { btnLoadDataClick(); });
    ConnectButton(ui->btnPrintFromFile, [this] { btnPrintFromFileClick(); });
    ConnectButton(ui->btnPrintFromString, [this] { btnPrintFromStringClick(); });
}

Tfm2DBarcode::~Tfm2DBarcode() = default;

void Tfm2DBarcode::UpdatePage() {
    UpdateLabels();
}

void Tfm2DBarcode::UpdateLabels() {
    const int index = ui->cbBarcodeType->currentIndex();
    // An empty combo gives index -1, which must not index kTypes.
    if (index < 0 || index >= int(std::size(kTypes)))
        return;
    QLabel* labels[] = {ui->lblParameter1, ui->lblParameter2, ui->lblParameter3, ui->lblParameter4,
                        ui->lblParameter5};
    for (int i = 0; i < 5; ++i)
        labels[i]->setText(Tr(kTypes[index].labels[i]));
}

void Tfm2DBarcode::SetParams() {
    TDriver& d = Driver();
    d.SetBarcodeType(ui->cbBarcodeType->currentData().toInt());
    d.SetBarcodeStartBlockNumber(ui->seStartBlock->value());
    d.SetBarcodeParameter1(ui->seParameter1->value());
    d.SetBarcodeParameter2(ui->seParameter2->value());
    d.SetBarcodeParameter3(ui->seParameter3->value());
    d.SetBarcodeParameter4(ui->seParameter4->value());
    d.SetBarcodeParameter5(ui->seParameter5->value());
    d.SetBarcodeAlignment(ui->cbBarcodeAlignment->currentIndex());
    d.SetDelayedPrint(ui->chbDelayedPrint->isChecked());
}

void Tfm2DBarcode::CutIfChecked() {
    if (ui->chbCutPaper->isChecked())
        GraphicsSteps::Cut(*this);
}

void Tfm2DBarcode::OpenFile(const QString& fileName) {
    GraphicsSteps::OpenCodeFile(fileName, FData, *ui->edtFileStatus);
}

void Tfm2DBarcode::btnOpenFileClick() {
    GraphicsSteps::ChooseCodeFile(this, FData, *ui->edtFileStatus);
}

// Blocks of 64 bytes, numbered from 0; the first failure ends the loading.
void Tfm2DBarcode::btnLoadDataClick() {
    TDriver& d = Driver();
    // The count is rounded up: 130 bytes give 3 blocks of 64, 64 and 2 bytes. An empty FData gives
    // 0 blocks, so nothing is sent and the length becomes 0.
    const qsizetype blocks = (FData.size() + kBlockSize - 1) / kBlockSize;
    for (qsizetype k = 0; k < blocks; ++k) {
        d.SetBlockType(0);
        d.SetBlockNumber(int(k));
        d.SetBlockDataHex(GraphicsSteps::BlockHex(FData.mid(k * kBlockSize, kBlockSize)));
        Check(d.LoadBlockData());
    }
    // Filled in only once every block has loaded, ready for printing from the file.
    ui->seStartBlock->setValue(0);
    ui->seBarcodeDataLength->setValue(int(FData.size()));
}

void Tfm2DBarcode::btnPrintFromFileClick() {
    TDriver& d = Driver();
    // The length comes from the spin box that the load filled in; SetParams sets the type a second
    // time.
    d.SetBarcodeType(ui->cbBarcodeType->currentData().toInt());
    d.SetBarcodeDataLength(ui->seBarcodeDataLength->value());
    SetParams();
    Check(d.Print2DBarcode());
    CutIfChecked();
}

void Tfm2DBarcode::btnPrintFromStringClick() {
    TDriver& d = Driver();
    d.SetBarCode(ui->edtBarcode->text());
    SetParams();
    d.LoadAndPrint2DBarcode(); // its result is left to the main window
    // The cut follows whatever the print returned.
    CutIfChecked();
}
