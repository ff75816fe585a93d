/*
 * Lists the jobs the wizard can do on the connected register and starts the one chosen. Each
 * showing clears the registration data and offers the fixed jobs whose first step exists. The
 * operator-link job is offered only when the register reports an operator table, and that result
 * is recorded in OFDEnabled. Next sets the first-registration and new-storage flags and the
 * operator-link mode from the job's row in kJobs. It then goes to the job's first step, which is
 * the X5 variant in X5 mode when one is given.
 */
#include "wizard/registration/fmuSelectWorkType.h"

#include "common/RunHandler.h"
#include "driver/DeviceFacts.h"
#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/registration/fmuOFDParams.h"
#include "wizard/search/fmuConnectDevice.h"

#include "ui_fmuSelectWorkType.h"

#include <QScopeGuard>

namespace {

// Keep leaves a flag as it already is; Off and On force it to false or true.
enum class TFlag { Keep, Off, On };

// One job: its text, what it sets and the step that follows (the X5 variant
// when it differs).
struct TJob {
    const char* text;
    TFlag firstTime;
    TFlag newFN;
    bool ofdSetting;
    const char* next;
    const char* nextX5;
};

// Row order is the job number stored in each list item; the operator-link job must stay last, at
// index kAlwaysOffered.
const TJob kJobs[] = {
    {"Регистрация новой ККТ", TFlag::On, TFlag::Keep, false, "TFmCheckStatusBeforeRegistration",
     nullptr},
    {"Перерегистрация ККТ без замены ФН", TFlag::Off, TFlag::Off, false,
     "TFmCheckStatusBeforeReRegistration", "TfmKKTParamsX5"},
    {"Перерегистрация ККТ с заменой ФН", TFlag::Off, TFlag::On, false,
     "TFmCheckStatusBeforeReRegistration", "TfmKKTParamsX5"},
    {"Отчет о текущем состоянии расчетов", TFlag::Keep, TFlag::Keep, false,
     "TfmCalculationStateReport", nullptr},
    {"Закрытие архива ФН", TFlag::Keep, TFlag::Keep, false, "TFmCheckStatusBeforeCloseFN", nullptr},
    // Offered only when the register has an operator-connection table.
    {"Настройка связи с ОФД", TFlag::Keep, TFlag::Keep, true, "TfmOFDParams", nullptr},
};
// The first five rows are offered without the model parameter check.
constexpr int kAlwaysOffered = 5;

void Apply(TFlag flag, bool& target) {
    if (flag != TFlag::Keep)
        target = flag == TFlag::On;
}

const char* FirstStep(const TJob& job, bool x5) {
    // For example, a re-registration in X5 mode starts at TfmKKTParamsX5, while a new registration
    // has no X5 variant and keeps its usual first step.
    return x5 && job.nextX5 ? job.nextX5 : job.next;
}

// A job is offered only when the wizard has its first step: a job without
// one would lead back to the start without a word.
void Offer(QListWidget* list, int job) {
    if (!Controller().FindPageByClass(FirstStep(kJobs[job], Controller().X5Mode)))
        return;
    auto* item = new QListWidgetItem(QString::fromUtf8(kJobs[job].text), list);
    // The kJobs index is stored rather than the row number, because skipped jobs shift the rows.
    item->setData(Qt::UserRole, job);
}

} // namespace

TfmSelectWorkType::TfmSelectWorkType(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmSelectWorkType>()) {
    ui->setupUi(this);
    connect(ui->lbWorkType, &QListWidget::itemDoubleClicked, this,
            [this] { RunHandler(this, [] { Controller().Next(); }); });
}

TfmSelectWorkType::~TfmSelectWorkType() = default;

void TfmSelectWorkType::OnShow() {
    TController& c = Controller();
    // Back from the job list always leads to the start.
    PrevPage = c.FindPage<TfmConnectDevice>();
    c.ClearRegParams();
    ui->lblKKT->setText(c.KKTName + QString::fromUtf8(", зав. номер ") + c.KKTSN);

    ui->lbWorkType->clear();
    for (int i = 0; i < kAlwaysOffered; ++i)
        Offer(ui->lbWorkType, i);
    ui->lbWorkType->setCurrentRow(0);
    ui->lbWorkType->setFocus();

    TLedgra& d = WizardDriver();
    // Disconnect runs even if reading the model parameter throws, and the jobs already listed stay
    // in the list.
    auto endConnection = qScopeGuard([&d] { d.Disconnect(); });
    d.SetModelParamNumber(Ledgra::ModelParam::OfdTable);
    CheckResult(d.ReadModelParamValue());
    c.RegParams.OFDEnabled = false;
    // A value above zero adds the operator-link job; zero or less leaves it out and keeps
    // OFDEnabled false.
    if (d.ModelParamValue().toInt() > 0) {
        Offer(ui->lbWorkType, kAlwaysOffered);
        c.RegParams.OFDEnabled = true;
    }
    // If no job was offered, the list is empty and the row stays -1; Next then finds no item and
    // throws EAbort.
    if (ui->lbWorkType->currentRow() < 0)
        ui->lbWorkType->setCurrentRow(0);
}

void TfmSelectWorkType::Next() {
    const QListWidgetItem* item = ui->lbWorkType->currentItem();
    if (!item)
        throw EAbort();
    TController& c = Controller();
    const TJob& job = kJobs[item->data(Qt::UserRole).toInt()];
    c.IsOFDSettingMode = job.ofdSetting;
    Apply(job.firstTime, c.RegParams.FirstTime);
    Apply(job.newFN, c.RegParams.NewFN);
    c.SetNextPage(FirstStep(job, c.X5Mode));
}
