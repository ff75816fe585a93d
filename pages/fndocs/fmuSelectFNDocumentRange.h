#pragma once
// The range of fiscal documents to list: two numbers from 1 to the last
// document, the first never above the last.

#include <QDialog>
#include <memory>

namespace Ui {
class TfmSelectFNDocumentRange;
}

class TfmSelectFNDocumentRange : public QDialog {
    Q_OBJECT
public:
    TfmSelectFNDocumentRange(int lastNumber, QWidget* parent = nullptr);
    ~TfmSelectFNDocumentRange() override;

    int First() const;
    int Last() const;
    void SetRange(int first, int last);

    // Shows the dialog; false on "Отмена", else the chosen range.
    static bool Select(QWidget* parent, int lastNumber, int& first, int& last);

private:
    std::unique_ptr<Ui::TfmSelectFNDocumentRange> ui;
};
