#pragma once
// The page "КТ 2": the marking-code work of the fiscal data format 1.2 —
// send and recognise a code, check it in the fiscal storage and with the
// marking service, accept or decline it, clear the stored results, the
// marking and notification exchange states, and the sale notifications read
// block by block and confirmed.

#include "shell/untPages.h"

#include <QByteArray>
#include <memory>

namespace Ui {
class TfmFNKTN2;
}

class TfmFNKTN2 : public TPage {
    Q_OBJECT
public:
    explicit TfmFNKTN2(QWidget* parent = nullptr);
    ~TfmFNKTN2() override;

    // One whole notification as "Прочитать уведомление" reads it.
    struct TNotification {
        int number = 0;
        int checksum = 0;
        QByteArray data;
    };

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateEnabled();
    int ItemStatus() const;
    void ClearResult();
    void AddResult(const QString& line);
    void AddResults(const QStringList& lines);
    // The code field's text as the driver takes it, into BarCode or BarcodeHex.
    void PutCode();
    void AddCheckResult(const QString& reasonLabel);
    void AddServerStatus(int status);

    void btnFNSendItemBarcodeClick();
    void btnFNCheckItemBarcodeClick();
    void btnFNAcceptDeclineClick(bool accept);
    void btnFNGetMarkingCodeWorkStatusClick();
    void btnFNMarkingClearBufferClick();
    void btnFNGetKMServerExchangeStatusClick();
    void btnFNBeginReadNotificationsClick();
    void btnFNReadNotificationBlockClick();
    void btnReadNotificationClick();
    void btnFNConfirmNotificationReadClick();

    // The hex TLV records of the check's extra data (planned statuses 2, 4).
    QString CheckExtraData();
    TNotification ReadNotification();

    std::unique_ptr<Ui::TfmFNKTN2> ui;
};
