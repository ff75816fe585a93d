/*
 * Switches a form's push and tool buttons off around work and back on, keeping focus where it was,
 * and provides a base widget that can run its own modal event loop. The page variant turns every
 * button back on; the dialog variant marks the buttons it disabled with tag 1 and turns only those
 * back on. RunModalLoop, closeEvent and the destructor share FModalLoop, which is set only while
 * the loop runs.
 */
#include "common/untBaseForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QToolButton>
#include <QVariant>

namespace {
bool IsPushButton(const QWidget* w) {
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}
QList<QWidget*> ChildWidgets(QWidget* w) {
    return w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}
} // namespace

int ControlTag(const QWidget* w) {
    // A control without the property reads as 0.
    return w->property("tag").toInt();
}
void SetControlTag(QWidget* w, int tag) {
    w->setProperty("tag", tag);
}

void EnableControlButtons(QWidget* control, bool value, QPointer<QWidget>& focusedButton) {
    for (QWidget* child : ChildWidgets(control))
        EnableControlButtons(child, value, focusedButton);
    if (!IsPushButton(control))
        return;
    if (value) {
        control->setEnabled(true);
        if (control == focusedButton)
            control->setFocus();
    } else {
        // The focused button is recorded before disabling, because a disabled widget loses focus.
        if (control->hasFocus())
            focusedButton = control;
        control->setEnabled(false);
    }
}

void EnableWinControl(QWidget* control, bool value) {
    if (!value) {
        // Controls that are already disabled are left untagged, so switching on later leaves them
        // off.
        if (control->isEnabled()) {
            SetControlTag(control, 1);
            control->setEnabled(false);
        }
    } else if (ControlTag(control) == 1) {
        control->setEnabled(true);
        SetControlTag(control, 0);
    }
}

void EnableControlsFocused(QWidget* control, bool value, QPointer<QWidget>& focusedControl) {
    for (QWidget* child : ChildWidgets(control))
        EnableControlsFocused(child, value, focusedControl);
    if (!IsPushButton(control))
        return;
    if (!value && control->hasFocus())
        focusedControl = control;
    EnableWinControl(control, value);
    if (value && control == focusedControl && control->isEnabled() &&
        control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

TBaseForm::TBaseForm(QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f) {}

void TBaseForm::EnableButtons(bool value) {
    EnableControlsFocused(this, value, FActiveControl);
}

TBaseForm::~TBaseForm() {
    // A form destroyed while its loop runs ends that loop, so RunModalLoop returns instead of
    // waiting.
    if (FModalLoop)
        FModalLoop->quit();
}

void TBaseForm::RunModalLoop() {
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    FModalLoop = &loop;
    // If show() did not make the form visible, exec would wait with nothing to close it.
    if (isVisible())
        loop.exec();
    FModalLoop = nullptr;
}

void TBaseForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A refused close leaves the loop running.
    if (event->isAccepted() && FModalLoop)
        FModalLoop->quit();
}
