/*
 * Implements the page protocol: a button's handler runs inside RunHandler with the page's buttons
 * disabled and the notifier told a call starts, and afterwards, also when the handler throws, the
 * buttons are enabled again and the notifier told the call ended.
 */
#include "shell/untPages.h"

#include "common/RunHandler.h"
#include "platform/LedgraErrors.h"
#include "shell/untLanguage.h"

#include <QAbstractButton>

TPage::TPage(QWidget* parent) : TBaseForm(parent) {
    // Before the page's layout is set up, so its texts come translated.
    UseLanguage(GetLanguage());
}

TPage::~TPage() {
    // Leaving the owner's list on destruction keeps the list from holding a destroyed page.
    SetOwner(nullptr);
}

void TPage::EnableButtons(bool value) {
    PageNotifier().DoChange(value);
    EnableControlButtons(this, value, FButton);
}

void TPage::Check(int resultCode) {
    if (resultCode != 0)
        throw EAbort();
}

void TPage::SetOwner(TPages* list) {
    // Setting the same list again does nothing, so a page is never inserted twice.
    if (FOwner == list)
        return;
    if (FOwner)
        FOwner->Remove(this);
    FOwner = list;
    if (list)
        list->Insert(this);
}

bool TPage::RunProtected(const std::function<void()>& handler) {
    return RunHandler(this, [&] {
        EnableButtons(false);
        // The guard's destructor runs also while an exception unwinds out of handler, so
        // EnableButtons(true) and its notice happen before the exception leaves this lambda.
        struct Guard {
            TPage* page;
            ~Guard() { page->EnableButtons(true); }
        } guard{this};
        handler();
    });
}

void TPage::ConnectButton(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this,
            [this, h = std::move(handler)] { RunProtected(h); });
}

TPageNotifier& PageNotifier() {
    static TPageNotifier notifier;
    return notifier;
}
