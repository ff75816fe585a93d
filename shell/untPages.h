#pragma once
// Pages of the test bench: every screen that exercises the driver is a page,
// shown inside a tab of a group page. Every button that talks to the driver
// follows one protocol: EnableButtons(false); the driver calls; always
// EnableButtons(true) — which tells the main window to clear and then fill
// its result panel.

#include "common/untBaseForm.h"
#include "common/untPageList.h"

#include <QList>
#include <functional>
#include <memory>

class TPage;
// The test bench's pages, each group page directly before its own pages.
using TPages = TPageList<TPage>;

class TPage : public TBaseForm {
    Q_OBJECT
public:
    explicit TPage(QWidget* parent = nullptr);
    ~TPage() override;

    void EnableButtons(bool value) override;
    // Once, after every page exists: fill lists.
    virtual void Initialize() {}
    // Copy state into the page's controls.
    virtual void UpdatePage() {}
    // Copy the controls back into state; called when the page is left.
    virtual void UpdateObject() {}
    virtual void LoadDefaults() {}

    // A non-zero code ends the running handler by a silent abort.
    void Check(int resultCode);

    TPages* Owner() const { return FOwner; }
    void SetOwner(TPages* list);

    // Connects a button to a handler run by the page protocol, through the
    // error wrapper: no exception leaves it.
    void ConnectButton(QAbstractButton* button, std::function<void()> handler);
    // Runs a handler by the page protocol (also for tests).
    bool RunProtected(const std::function<void()>& handler);

private:
    QPointer<QWidget> FButton;
    TPages* FOwner = nullptr;
};

// Tells the main window that a driver call starts (false) and ends (true).
class TPageNotifier {
public:
    std::function<void(TPageNotifier* sender, bool value)> OnChange;
    void DoChange(bool value) {
        if (OnChange)
            OnChange(this, value);
    }
};
TPageNotifier& PageNotifier();
