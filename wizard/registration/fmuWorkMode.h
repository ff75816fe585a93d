#pragma once
// The step "Тип налогообложения и режим работы ККТ": tax systems, work modes,
// agent kinds, reasons of a re-registration and the time zone (written to
// the register at once).

#include "wizard/frame/ParamPage.h"

#include <memory>

class QCheckBox;

namespace Ui {
class TfmWorkMode;
}

class TfmWorkMode : public TParamPage {
    Q_OBJECT
public:
    explicit TfmWorkMode(QWidget* parent = nullptr);
    ~TfmWorkMode() override;

    void OnShow() override;
    void Next() override;

private:
    QList<QCheckBox*> Boxes(const char* prefix, int count) const;
    void UpdateAutomat();
    void UpdateZoneHint();
    void btnReasonCodesClick();
    bool ConfirmOSU();
    std::unique_ptr<Ui::TfmWorkMode> ui;
};
