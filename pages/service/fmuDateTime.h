#pragma once
// The page "Дата и время": the register's date and time, and the computer's.

#include "shell/untPages.h"
#include <QTimer>
#include <memory>

namespace Ui {
class TfmDateTime;
}

class TfmDateTime : public TPage {
    Q_OBJECT
public:
    explicit TfmDateTime(QWidget* parent = nullptr);
    ~TfmDateTime() override;

private:
    std::unique_ptr<Ui::TfmDateTime> ui;
    void ShowNow();
    void SetCurrentDateTime();
    QTimer FTimer;
};
