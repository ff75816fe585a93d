/*
 * Base page that edits one integer field of row 1 in the regional table as a set of check boxes,
 * one per TMaskBit. Each box stores its bit number in a dynamic property. Toggling a box
 * recomputes the mask from all boxes and shows it in the read-only edit. Read loads the field,
 * shows its low 32 bits and sets the boxes while FSettingBoxes is raised, so their toggles do not
 * overwrite the value shown. Write sends the mask built from the boxes, so a bit without a box is
 * written as 0.
 */
#include "pages/service2/untBitMaskPage.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char kBitProperty[] = "bit";
}

// Bits outside 0..62 are ignored, and a bit repeated in the list is set once. For example,
// {(0,true),(1,false),(2,true)} gives 5.
qint64 MaskOfBits(const QList<QPair<int, bool>>& boxes) {
    qint64 mask = 0;
    for (const auto& [bit, checked] : boxes)
        if (checked && bit >= 0 && bit < 63)
            mask |= qint64(1) << bit;
    return mask;
}

TBitMaskPage::TBitMaskPage(int field, const QString& valueCaption, const QList<TMaskBit>& bits,
                           QWidget* parent)
    : TPage(parent), FField(field) {
    auto* main = new QVBoxLayout(this);
    for (const TMaskBit& b : bits) {
        auto* box = new QCheckBox(b.caption, this);
        box->setObjectName(QStringLiteral("chbBit%1").arg(b.bit));
        // The bit number is kept on the box itself, so Mask and ReadClick do not depend on the
        // order of the boxes.
        box->setProperty(kBitProperty, b.bit);
        box->setToolTip(b.hint);
        connect(box, &QCheckBox::toggled, this, [this] {
            // While ReadClick sets the boxes, this check stops each toggle from replacing the
            // value that was read.
            if (!FSettingBoxes)
                ShowMask();
        });
        main->addWidget(box);
        FBoxes.append(box);
    }
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(valueCaption, this);
    label->setObjectName(QStringLiteral("lblValue"));
    FValue = new QLineEdit(this);
    FValue->setObjectName(QStringLiteral("edtValue"));
    FValue->setReadOnly(true);
    label->setBuddy(FValue);
    auto* read = new QPushButton(Tr("Прочитать"), this);
    read->setObjectName(QStringLiteral("btnRead"));
    auto* write = new QPushButton(Tr("Записать"), this);
    write->setObjectName(QStringLiteral("btnWrite"));
    row->addWidget(label);
    row->addWidget(FValue);
    row->addWidget(read);
    row->addWidget(write);
    row->addStretch();
    main->addLayout(row);
    main->addStretch();
    ConnectButton(read, [this] { ReadClick(); });
    ConnectButton(write, [this] { WriteClick(); });
}

qint64 TBitMaskPage::Mask() const {
    QList<QPair<int, bool>> boxes;
    for (const QCheckBox* box : FBoxes)
        boxes.append({box->property(kBitProperty).toInt(), box->isChecked()});
    return MaskOfBits(boxes);
}

void TBitMaskPage::ShowMask() {
    FValue->setText(QString::number(Mask()));
}

void TBitMaskPage::ReadClick() {
    const qint64 value =
        Driver().ReadTableInt(Ledgra::RegionalField::kTable, 1, FField) & 0xFFFFFFFFLL;
    FValue->setText(QString::number(value));
    FSettingBoxes = true;
    for (QCheckBox* box : FBoxes)
        box->setChecked(TestBit(value, box->property(kBitProperty).toInt()));
    // The edit keeps the value that was read, including bits that have no box. A later toggle
    // recomputes the value from the boxes only.
    FSettingBoxes = false;
}

void TBitMaskPage::WriteClick() {
    // The value written comes from the boxes, not from the edit's text.
    Driver().WriteTableInt(Ledgra::RegionalField::kTable, 1, FField, int(Mask()));
}
