#pragma once
// The viewer "Дамп": dumped bytes as a grid of sixteen a row, saved to a file
// or compared with a reference file.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TfmDump;
}

struct TDeviceRec {
    int Code_ = 0;
    QString Description;
};

class TfmDump : public QDialog {
    Q_OBJECT
public:
    TfmDump(const QByteArray& data, const TDeviceRec& device, QWidget* parent = nullptr);
    ~TfmDump() override;

    // Seams for tests: the files chosen and the message shown.
    std::function<QString()> SaveFileName;
    std::function<QString()> ReferenceFileName;
    std::function<void(const QString&)> ShowMessage;

private:
    void btnSaveClick();
    void btnCompareClick();

    std::unique_ptr<Ui::TfmDump> ui;
    QByteArray FData;
};

// Writes the bytes to a file created anew; raises EError when it cannot.
void SaveDumpFile(const QString& fileName, const QByteArray& data);
// A save dialog for a dump; empty when cancelled.
QString AskDumpFileName(QWidget* parent);
