#pragma once
// What the service pages' tests share.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Answers every message box while it lives: records the text and presses
// OK / Yes, or Cancel / No for a text that holds `refuse`.
class TBoxes {
public:
    explicit TBoxes(QString refuse = {}) : FRefuse(std::move(refuse)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            Texts << box->text();
            Titles << box->windowTitle();
            const bool no = !FRefuse.isEmpty() && box->text().contains(FRefuse);
            QAbstractButton* b = box->button(no ? QMessageBox::Cancel : QMessageBox::Ok);
            if (!b)
                b = box->button(no ? QMessageBox::No : QMessageBox::Yes);
            b->click();
        });
        FTimer.start(10);
    }
    QStringList Texts, Titles;

private:
    QString FRefuse;
    QTimer FTimer;
};
