/*
 * Asks for a first and last document number between 1 and the last available one. Each spin box's
 * value becomes the other's bound, so the first can never exceed the last, and Select shows the
 * dialog modally and returns the chosen pair.
 */
#include "pages/fndocs/fmuSelectFNDocumentRange.h"

#include "platform/Translation.h"
#include "ui_fmuSelectFNDocumentRange.h"

TfmSelectFNDocumentRange::TfmSelectFNDocumentRange(int lastNumber, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmSelectFNDocumentRange>()) {
    ui->setupUi(this);
    ui->lblAvailable->setText(Tr("В ФН доступно ") + QString::number(lastNumber) +
                              Tr(" документов"));
    // Keeps the range valid when no documents exist: a lastNumber of 0 gives 1..1.
    const int top = qMax(1, lastNumber);
    ui->seFirst->setRange(1, top);
    ui->seLast->setRange(1, top);
    ui->seFirst->setValue(1);
    ui->seLast->setValue(top);
    // Each bound follows the other, so the first never passes the last.
    ui->seFirst->setMaximum(ui->seLast->value());
    ui->seLast->setMinimum(ui->seFirst->value());
    connect(ui->seFirst, &QSpinBox::valueChanged, this,
            [this](int v) { ui->seLast->setMinimum(v); });
    connect(ui->seLast, &QSpinBox::valueChanged, this,
            [this](int v) { ui->seFirst->setMaximum(v); });
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmSelectFNDocumentRange::~TfmSelectFNDocumentRange() = default;

int TfmSelectFNDocumentRange::First() const {
    return ui->seFirst->value();
}

int TfmSelectFNDocumentRange::Last() const {
    return ui->seLast->value();
}

// The last is set before the first so that the first's maximum is raised first: from 1..1,
// SetRange(5, 10) would otherwise clamp the first to 1.
void TfmSelectFNDocumentRange::SetRange(int first, int last) {
    ui->seLast->setValue(last);
    ui->seFirst->setValue(first);
}

// first and last are written only when the dialog is accepted.
bool TfmSelectFNDocumentRange::Select(QWidget* parent, int lastNumber, int& first, int& last) {
    TfmSelectFNDocumentRange dialog(lastNumber, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    first = dialog.First();
    last = dialog.Last();
    return true;
}
