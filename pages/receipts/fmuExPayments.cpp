#include "pages/receipts/fmuExPayments.h"

#include "common/RunHandler.h"
#include "driver/untUtil.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untSettings.h"
#include "ui_fmuExPayments.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

namespace {
// The saved settings' tag that keeps a control out of its container's walk.
constexpr int kOwnSettingsTag = 1000;

QPointer<TfmExPayments> gExPayments;

QString PropertyName(int n) {
    return QStringLiteral("Summ%1").arg(n);
}
} // namespace

TExPaymentsForm::TExPaymentsForm(QWidget* parent) : TBaseForm(parent, Qt::Dialog) {
    setWindowModality(Qt::ApplicationModal);
}

TExPaymentsForm::~TExPaymentsForm() {
    // The edits are still there: the base widget deletes its children later.
    if (!FFormName.isEmpty()) {
        auto key = OpenSettings();
        SaveControlParams(FFormName, this, *key);
    }
}

void TExPaymentsForm::Setup(const QString& formName, int first, QList<QLineEdit*> edits,
                            QPushButton* btnOK) {
    FFormName = formName;
    FFirst = first;
    FEdits = std::move(edits);
    FSumms.assign(FEdits.size(), Currency());
    setObjectName(formName);
    // The dialog keeps its fields itself, under its own name: the main
    // window, which owns it, leaves it out of its own walk.
    SetControlTag(this, kOwnSettingsTag);
    auto key = OpenSettings();
    LoadControlParams(FFormName, this, *key);
    ParseLenient();
    connect(btnOK, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnOKClick(); }); });
}

void TExPaymentsForm::ParseLenient() {
    // A stored text the parser refuses must not stop the program from
    // starting: its sum is 0 until "OK" accepts the field, and the text stays
    // visible for the operator to mend.
    for (int i = 0; i < FEdits.size(); ++i) {
        try {
            FSumms[i] = GetSumm(FEdits[i]->text(), PropertyName(FFirst + i));
        } catch (const EError&) {
            FSumms[i] = Currency();
        }
    }
}

Currency TExPaymentsForm::Summ(int n) const {
    const int i = n - FFirst;
    return i >= 0 && i < int(FSumms.size()) ? FSumms[i] : Currency();
}

QLineEdit* TExPaymentsForm::SummEdit(int n) const {
    const int i = n - FFirst;
    return i >= 0 && i < FEdits.size() ? FEdits[i] : nullptr;
}

void TExPaymentsForm::btnOKClick() {
    std::vector<Currency> summs(FEdits.size());
    for (int i = 0; i < FEdits.size(); ++i)
        summs[i] = GetSumm(FEdits[i]->text(), PropertyName(FFirst + i));
    FSumms = std::move(summs);
    FAccepted = true;
    close();
}

int TExPaymentsForm::exec() {
    FAccepted = false;
    // Over the window that owns it.
    if (QWidget* owner = parentWidget()) {
        adjustSize();
        QRect r = frameGeometry();
        r.moveCenter(owner->window()->frameGeometry().center());
        move(r.topLeft());
    }
    RunModalLoop();
    return FAccepted ? 1 : 0;
}

void TExPaymentsForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

TfmExPayments::TfmExPayments(QWidget* parent)
    : TExPaymentsForm(parent), ui(std::make_unique<Ui::TfmExPayments>()) {
    ui->setupUi(this);
    Setup(QStringLiteral("fmExPayments"), 3,
          {ui->edtSumm3, ui->edtSumm4, ui->edtSumm5, ui->edtSumm6, ui->edtSumm7, ui->edtSumm8,
           ui->edtSumm9, ui->edtSumm10, ui->edtSumm11, ui->edtSumm12, ui->edtSumm13},
          ui->btnOK);
}

TfmExPayments::~TfmExPayments() = default;

TfmExPayments* ExPaymentsDialog() {
    return gExPayments;
}

void CreateExPaymentsDialog(QWidget* parent) {
    if (!gExPayments)
        gExPayments = new TfmExPayments(parent);
}
