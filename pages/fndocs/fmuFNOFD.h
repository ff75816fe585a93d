#pragma once
// The page "ОФД": the state of the exchange between the fiscal storage and
// the fiscal data operator — status bits, the queue, the operator's ticket
// for a document, the unconfirmed documents, the notification transfer and,
// extended, the register's exchange log and its network settings; the
// operator's confirmation printed, the output printed or saved.

#include "pages/fn/untFNReport.h"
#include "pages/fndocs/untServiceState.h"
#include "shell/untPages.h"

#include <functional>
#include <memory>

namespace Ui {
class TfmFNOFD;
}
class TDriver;

class TfmFNOFD : public TPage {
    Q_OBJECT
public:
    explicit TfmFNOFD(QWidget* parent = nullptr);
    ~TfmFNOFD() override;

    // The file chosen in the save dialog; empty when cancelled.
    std::function<QString()> SaveFileName;
    // The state of the local service "enrolwiz".
    std::function<TServiceState()> ServiceState;

    // The operator ticket's error text (OFDErrorToStr).
    static QString OFDErrorToStr(int flag, int code);

private:
    void AddInfoExchangeStatus(TDriver& d);
    void btnFNGetInfoExchangeStatusClick();
    void btnFNGetInfoExchangeStatusExClick();
    void btnFNGetUnconfirmedDocCountClick();
    void btnFNGetOFDTicketByDocNumberClick();
    void btnFNPrintOperatorConfirmClick();
    void btnFNGetKMServerExchangeStatusClick();
    void btnPrintClick();
    void btnSaveClick();

    std::unique_ptr<Ui::TfmFNOFD> ui;
    TFNLines FLines;
};
