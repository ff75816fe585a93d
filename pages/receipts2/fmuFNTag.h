#pragma once
// The page "Теги ОФД": one fiscal tag of any type, sent to the open receipt's
// document or bound to its last item, and the register's description of a
// tag (its type, length and name).

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmFNTag;
}

class TfmFNTag : public TPage {
    Q_OBJECT
public:
    explicit TfmFNTag(QWidget* parent = nullptr);
    ~TfmFNTag() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Enables the value fields the tag type uses; a type of no row leaves
    // them as they are.
    void UpdateValueFields(int type);
    int ChosenType() const;
    // The tag's properties from the enabled fields.
    void AssignTag();

    void btnSendTagClick();
    void btnSendTagOperationClick();
    void btnGetTagDescriptionClick();
    void btnCurrentDateTimeClick();

    std::unique_ptr<Ui::TfmFNTag> ui;
};
