#pragma once
// Step "Закрытие архива ФН", second part: the archive is closed as the step
// shows; in X5 mode the closing document can be saved as the retail
// customer's archive-closing report.

#include "wizard/frame/ParamPage.h"
#include "wizard/registration/untX5Files.h"

#include <memory>

namespace Ui {
class TfmCloseFN;
}

class TfmCloseFN : public TParamPage {
    Q_OBJECT
public:
    explicit TfmCloseFN(QWidget* parent = nullptr);
    ~TfmCloseFN() override;

    void OnShow() override;
    void Next() override;

    const TX5CloseFNRec& X5Params() const { return FX5Params; }

private:
    void ReadX5Params();
    void ShowX5Controls(bool visible);
    void btnSaveX5Click();

    std::unique_ptr<Ui::TfmCloseFN> ui;
    TX5CloseFNRec FX5Params;
};
