#pragma once
// The page "Принтер IBM": the status of a register that emulates the older
// fiscal printer, long and short form, decoded bit by bit.

#include "shell/untPages.h"

#include <QStringList>
#include <array>
#include <memory>

namespace Ui {
class TfmIBMPrinter;
}

// The status report's line builders, also for tests.
namespace IBMStatusLines {
QString Value(const QString& value, const QString& label);
QString Byte(int number, int value);
QString BitLine(int byte, int bit, bool set, const QString& text);
QString Flag(bool set, const QString& text);
QString Separator();
// The separator, the byte lines of bytes 1..8, the separator.
QStringList BytesBlock(const std::array<int, 8>& bytes);
// Each byte with its bit lines, closed by a separator.
QStringList BitsBlock(const std::array<int, 8>& bytes);
} // namespace IBMStatusLines

class TfmIBMPrinter : public TPage {
    Q_OBJECT
public:
    explicit TfmIBMPrinter(QWidget* parent = nullptr);
    ~TfmIBMPrinter() override;

private:
    std::array<int, 8> StatusBytes();
    void Show(const QStringList& lines);
    void btnLongStatusClick();
    void btnShortStatusClick();

    std::unique_ptr<Ui::TfmIBMPrinter> ui;
};
