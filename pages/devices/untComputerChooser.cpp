/*
 * Offers this computer's host name and "localhost" in an editable combo, with the edit's current
 * text first when it is neither. On OK it writes the choice back, cut to the edit's maximum
 * length.
 */
#include "pages/devices/untComputerChooser.h"

#include "platform/Translation.h"

#include <QHostInfo>
#include <QInputDialog>
#include <QLineEdit>

void ChooseComputer(QWidget* parent, QLineEdit* edit) {
    QStringList names{QHostInfo::localHostName(), QStringLiteral("localhost")};
    if (!edit->text().isEmpty() && !names.contains(edit->text()))
        names.prepend(edit->text());
    QInputDialog dlg(parent);
    dlg.setWindowTitle(Tr("Укажите имя компьютера"));
    dlg.setLabelText(Tr("Компьютер:"));
    dlg.setComboBoxItems(names);
    dlg.setComboBoxEditable(true);
    dlg.setTextValue(edit->text().isEmpty() ? names.front() : edit->text());
    if (dlg.exec() == QDialog::Accepted)
        edit->setText(dlg.textValue().left(edit->maxLength()));
}
