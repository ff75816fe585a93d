#pragma once
// The page "Расширенное": ready-made settings written into the register's
// tables, extended commands sent as raw bytes, the modernisation board's
// firmware version and the fiscal storage's support of the simplified mode.

#include "pages/service2/untServiceWrites.h"
#include "shell/untPages.h"

#include <QByteArray>
#include <memory>

namespace Ui {
class TfmExtendedService;
}

class TfmExtendedService : public TPage {
    Q_OBJECT
public:
    explicit TfmExtendedService(QWidget* parent = nullptr);
    ~TfmExtendedService() override;

    // The text of an ОСУ support status.
    static QString OSUSupportText(int status);
    // The board's version out of the command's answer: the bytes after the
    // two-byte header, blanks and control characters trimmed at both ends.
    static QString BoardVersionOf(const QByteArray& answer);

private:
    void SetTableValue(int table, int field, int value);
    void SetServiceTableValue(int table, int field, int value);
    void SendExtended(const QByteArray& command);
    void BoardVersionClick();
    void OSUSupportClick();

    std::unique_ptr<Ui::TfmExtendedService> ui;
};
