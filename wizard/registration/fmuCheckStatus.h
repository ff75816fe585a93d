#pragma once
// The pre-check "Проверка состояния" before a job that issues a fiscal
// document: the shift must be closed, every document sent to the operator
// and the register's clock right. The jobs' own checks derive from it and
// name the step that follows.

#include "wizard/frame/ParamPage.h"

#include <memory>

namespace Ui {
class TfmCheckStatus;
}

// "время совпадает", or the difference as the step shows it: whole minutes
// and " мин." when at least a minute, then a blank, the seconds and " сек.".
QString TimeDifferenceText(qint64 seconds);

class TfmCheckStatus : public TParamPage {
    Q_OBJECT
public:
    explicit TfmCheckStatus(QWidget* parent = nullptr);
    ~TfmCheckStatus() override;

    void OnShow() override;

protected:
    // Next of a derived check: the connection ends, the following step is named.
    void EndCheck(const char* nextClass);

private:
    void UpdateState();
    void CloseSession();
    void SyncDateTime();
    void SkipCheck();

    std::unique_ptr<Ui::TfmCheckStatus> ui;
};
