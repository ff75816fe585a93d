/*
 * Keeps each page and the list that owns it in step. SetOwner moves a page from one list to
 * another, and the destructor takes the page out of its list. The list's bulk methods pass
 * UpdatePage, UpdateObject and CloseEvent to every page in turn.
 */
#include "wizard/frame/ParamPage.h"

TParamPage::TParamPage(QWidget* parent) : TBaseForm(parent) {}

TParamPage::~TParamPage() {
    if (FOwner)
        FOwner->Remove(this);
}

void TParamPage::SetOwner(TParamPages* owner) {
    // Setting the same owner again returns early, so the page is not removed from the list and
    // inserted again.
    if (FOwner == owner)
        return;
    if (FOwner)
        FOwner->Remove(this);
    FOwner = owner;
    if (FOwner)
        FOwner->Insert(this);
}

int TParamPage::Index() const {
    return FOwner ? FOwner->IndexOf(this) : -1;
}

int TParamPages::PageIndexByTag(int tag) const {
    for (int i = 0; i < FList.size(); ++i)
        if (ControlTag(FList[i]) == tag)
            return i;
    return -1;
}

void TParamPages::UpdatePage() {
    for (TParamPage* p : FList)
        p->UpdatePage();
}

void TParamPages::UpdateObject() {
    for (TParamPage* p : FList)
        p->UpdateObject();
}

void TParamPages::CloseEvent() {
    for (TParamPage* p : FList)
        p->CloseEvent();
}
