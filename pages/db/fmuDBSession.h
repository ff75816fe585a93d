#pragma once
// The page "Контрольная лента": every document of one shift from the
// driver's receipt database, printed again as a control tape or listed with
// its total. The walk runs on the window thread and can be stopped.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmDBSession;
}

class TfmDBSession : public TPage {
    Q_OBJECT
public:
    explicit TfmDBSession(QWidget* parent = nullptr);
    ~TfmDBSession() override;

private:
    // The common start of both walks.
    void BeginWalk();
    void ProcessMessages();
    void btnPrintSessionClick();
    void btnSessionSumsClick();
    void ShowNothingFound();

    std::unique_ptr<Ui::TfmDBSession> ui;
    bool FStopFlag = false;
};
