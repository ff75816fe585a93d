#pragma once
// A page that edits one bit mask of table 17 as a row of check boxes, each
// carrying a bit number: "Прочитать" sets the boxes from the register's
// value, a click shows the mask of the boxes, "Записать" writes that mask.

#include "shell/untPages.h"

#include <QList>
#include <QString>

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

struct TMaskBit {
    int bit;
    QString caption;
    QString hint;
};

// The mask of the checked bits; bits without a box are 0.
qint64 MaskOfBits(const QList<QPair<int, bool>>& boxes);

class TBitMaskPage : public TPage {
    Q_OBJECT
public:
    TBitMaskPage(int field, const QString& valueCaption, const QList<TMaskBit>& bits,
                 QWidget* parent = nullptr);

    qint64 Mask() const;

private:
    void ReadClick();
    void WriteClick();
    void ShowMask();

    int FField;
    QList<QCheckBox*> FBoxes;
    QLineEdit* FValue = nullptr;
    bool FSettingBoxes = false;
};
