#pragma once
// The page "CashControl": a network monitor. It listens on a TCP or UDP port
// of this computer and shows what arrives there, counting the lines. It does
// not use the driver.

#include "shell/untPages.h"

#include <memory>

namespace Ui {
class TfmCashControl;
}
class TCustomWSocket;
class TTCPServer;
class TUDPServer;

class TfmCashControl : public TPage {
    Q_OBJECT
public:
    // The memo keeps this many characters at most: a flood shows its latest
    // part while every line and byte is still counted.
    static constexpr int kMemoLimit = 256 * 1024;

    explicit TfmCashControl(QWidget* parent = nullptr);
    ~TfmCashControl() override;

    TTCPServer& TCPServer() { return *FTCPServer; }
    TUDPServer& UDPServer() { return *FUDPServer; }
    qint64 LineCount() const { return FLineCount; }
    qint64 ByteCount() const { return FByteCount; }

    // Lines of a received text: a break is CR, LF or CR LF; a last piece
    // without a break counts, an empty text counts none.
    static qint64 CountLines(const QString& text);
    // The received bytes as the operator reads them: one character per byte
    // in code page 1251, or code page 866 converted first.
    static QString DecodeBytes(const QByteArray& data, bool cp866);

private:
    void btnOpenPortClick();
    void btnClosePortClick();
    void btnSaveClick();
    void DataAvailable(TCustomWSocket* sender, QObject* socket);
    void AppendToMemo(const QString& text);
    void ShowCount();

    std::unique_ptr<Ui::TfmCashControl> ui;
    TTCPServer* FTCPServer;
    TUDPServer* FUDPServer;
    qint64 FLineCount = 0;
    qint64 FByteCount = 0;
};
