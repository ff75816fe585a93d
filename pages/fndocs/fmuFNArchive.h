#pragma once
// The page "Архив ФН": the storage's documents of a number range exported
// by the driver as an archive file for the marking operator, and the sale
// notifications of marked goods written into a checksummed file of the
// page's own and then confirmed to the storage one by one.

#include "shell/untPages.h"

#include <functional>
#include <memory>

namespace Ui {
class TfmFNArchive;
}
class TDriver;
class TFNNotificationArchive;

class TfmFNArchive : public TPage {
    Q_OBJECT
public:
    explicit TfmFNArchive(QWidget* parent = nullptr);
    ~TfmFNArchive() override;

    void EnableButtons(bool value) override;

    // The archive's save dialog: false when cancelled, else the file name
    // and the chosen filter (0 ".crpt", 1 ".txt").
    std::function<bool(const QString& proposed, QString& fileName, int& filter)> SaveArchiveDialog;
    // The notification file's save dialog; empty when cancelled.
    std::function<QString(const QString& proposed)> SaveNotificationsDialog;
    // "Файл успешно сохранен".
    std::function<void(const QString& text)> ShowMessage;

    // The proposed archive name "Arc_%.16d_%.2d_%.2d".
    static QString ArchiveFileName(qint64 serial, int first, int last);
    // The percentage position * 100 / maximum, rounded; 0 for no maximum.
    static int Percent(qint64 position, qint64 maximum);
    // The fiscal data format version code of the model (GetFFDVersion).
    static int GetFFDVersion(TDriver& d);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateEnabled();
    void SetProgress(qint64 position, qint64 maximum);
    // Reads the wanted notifications into the archive.
    void ReadNotifications(TDriver& d, TFNNotificationArchive& archive);

    void btnReadLastDocNumberClick();
    void btnSaveArchiveClick();
    void btnBeginReadNotificationsClick();
    void btnSaveNotificationsClick();

    std::unique_ptr<Ui::TfmFNArchive> ui;
    bool FStopFlag = false;
    bool FReadingArchive = false;
};
