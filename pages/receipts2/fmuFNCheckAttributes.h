#pragma once
// The page "Атрибуты чека": receipt-level attributes sent to the receipt
// open in the register: the customer's and the sender's e-mail, a user
// attribute, the correction data, and the structures of the customer's data,
// the operational attribute, the industry attribute (of the receipt or of
// the last item) and the cashless payment.

#include "shell/untPages.h"

#include <QList>
#include <memory>

namespace Ui {
class TfmFNCheckAttributes;
}
class QCheckBox;
class QString;

class TfmFNCheckAttributes : public TPage {
    Q_OBJECT
public:
    explicit TfmFNCheckAttributes(QWidget* parent = nullptr);
    ~TfmFNCheckAttributes() override;

protected:
    // The wheel over the groups moves them by a tenth of its turn.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A string member of a structure: its tag, its box and its text.
    struct TMember {
        int tag;
        const QCheckBox* box;
        QString text;
    };
    // The checked industry-attribute fields, 1262 to 1265 in order.
    QList<TMember> IndustryMembers() const;
    void SendStringStructure(int tag, const QList<TMember>& members);
    void UpdateCorrection();

    void btnSendCustomerEmailClick();
    void btnSendSenderEmailClick();
    void btnSendUserAttributeClick();
    void btnSendCorrectionClick();
    void btnSendCustomerDataClick();
    void btnSendOperationalClick();
    void btnSendReceiptIndustryClick();
    void btnSendItemIndustryClick();
    void btnSendCashlessClick();

    std::unique_ptr<Ui::TfmFNCheckAttributes> ui;
};
