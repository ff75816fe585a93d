#pragma once
// The dialogs "Доп. типы оплаты": the extra payment sums a receipt closes
// with beyond the page's own. TfmExPayments holds the sums 3 to 13 (the FN
// receipt operations page), TfmExPayments2 the sums 5 to 16 (the legacy
// receipt page). Each is made once at start-up and lives until exit; its
// fields are saved under its form name.

#include "common/untBaseForm.h"
#include "driver/Currency.h"

#include <QList>
#include <memory>
#include <vector>

class QLineEdit;

namespace Ui {
class TfmExPayments;
}

// What both dialogs share: one edit a sum, the parsed sums, the saved fields
// and the modal run.
class TExPaymentsForm : public TBaseForm {
    Q_OBJECT
public:
    ~TExPaymentsForm() override;

    int First() const { return FFirst; }
    int Last() const { return FFirst + int(FEdits.size()) - 1; }
    // The parsed sum n (First()..Last()); 0 outside.
    Currency Summ(int n) const;
    QLineEdit* SummEdit(int n) const;

    // Shows the dialog modally: 1 when closed by "OK", 0 otherwise.
    int exec();
    // "OK": every field parsed strictly, each under its property name; on
    // success the sums are stored and the dialog closes with the OK result.
    // A refused field raises the parser's error and stores nothing.
    void btnOKClick();

protected:
    explicit TExPaymentsForm(QWidget* parent);
    // Called by the form once its layout exists: restores the saved fields
    // and parses them leniently.
    void Setup(const QString& formName, int first, QList<QLineEdit*> edits, QPushButton* btnOK);

    void keyPressEvent(QKeyEvent* event) override;

private:
    void ParseLenient();

    QString FFormName;
    int FFirst = 0;
    QList<QLineEdit*> FEdits;
    std::vector<Currency> FSumms;
    bool FAccepted = false;
};

class TfmExPayments : public TExPaymentsForm {
    Q_OBJECT
public:
    explicit TfmExPayments(QWidget* parent = nullptr);
    ~TfmExPayments() override;

private:
    std::unique_ptr<Ui::TfmExPayments> ui;
};

// The one dialog made at start-up; nullptr before.
TfmExPayments* ExPaymentsDialog();
// Start-up hook: makes the one dialog, owned by the main window.
void CreateExPaymentsDialog(QWidget* parent);
