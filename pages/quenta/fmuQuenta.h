#pragma once
// The page "Quenta": payments by QR Code through the driver's payment
// manager (create, status, cancel, refund, cash-register links), the code
// shown on the page and printed on the register, and a running log.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmQuenta;
}

class TfmQuenta : public TPage {
    Q_OBJECT
public:
    explicit TfmQuenta(QWidget* parent = nullptr);
    ~TfmQuenta() override;

    void UpdatePage() override;
    void UpdateObject() override;

    static QString StatusCodeToStr(int code);
    static QString GetCenterAlignedString(const QString& text, int width);
    // The text of the code drawn last (for tests and printing).
    QString QRCode() const { return FQRCode; }

private:
    void AddLine(const QString& line);
    void AddStatusLine();
    void AddResponseLine(const QString& caption = QStringLiteral("Processing response: "));
    void DrawQr(const QString& text);
    int GetPrintWidth();

    void btnCreatePayDataClick();
    void btnCreatePayDataByCodeClick();
    void btnGetStatusClick();
    void btnCancelClick();
    void btnRefundClick();
    void btnCreateCashRegisterCodeClick();
    void btnShowCashRegisterCodeClick();
    void btnPrintQrClick();

    std::unique_ptr<Ui::TfmQuenta> ui;
    QString FQRCode;
    int FIndent = 0;
};
