#pragma once
// The page "Агент": the agent attributes of the open receipt (the agent
// sign, the agent's and the supplier's data), sent either with the last item
// (item-level tags and structures) or with the whole document (receipt-level
// tags). The receipt operations page calls the item-level operations of this
// page for its item-with-agent button.

#include "shell/untPages.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class TfmFNAgent;
}
class QCheckBox;
class QLineEdit;

class TfmFNAgent : public TPage {
    Q_OBJECT
public:
    explicit TfmFNAgent(QWidget* parent = nullptr);
    ~TfmFNAgent() override;

    // Switching the buttons on keeps the supplier's taxpayer-number button
    // off in document mode.
    void EnableButtons(bool value) override;

    // The agent sign: one bit a checked box.
    int AgentSign() const;

    // The operations; a non-zero result ends the running handler.
    void SendAgentSignPosition();
    void SendAgentSignDocument();
    void SendAgentDataPosition();
    void SendAgentDataDocument();
    void SendSupplierINN();
    void SendSupplierDataPosition();
    void SendSupplierDataDocument();

    // The values of a field that may hold several: split at commas and
    // blanks, a double-quoted part kept whole (a doubled quote inside it is
    // one quote), each trimmed; empty pieces are dropped.
    static QStringList SplitValues(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A field of the agent's or the supplier's data: its edit, its box and
    // its tag; `several` when the edit may hold several values.
    struct TField {
        QLineEdit* edit;
        QCheckBox* box;
        int tag;
        bool several;
    };
    struct TTagValue {
        int tag;
        QString text;
    };
    // The tags the checked fields send, in the fields' order; an empty
    // field or piece sends none.
    static QList<TTagValue> Values(const QList<TField>& fields);
    static bool AnyChecked(const QList<TField>& fields);
    QList<TField> AgentData() const;
    TField SupplierPhone() const;
    TField SupplierName() const;
    bool ItemMode() const;
    void SendStructure(int tag, const QList<TTagValue>& values);
    void UpdateMode();

    void btnSendAgentSignClick();
    void btnSendAgentDataClick();
    void btnSendSupplierDataClick();

    std::unique_ptr<Ui::TfmFNAgent> ui;
};
