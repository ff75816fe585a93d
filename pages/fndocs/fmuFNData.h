#pragma once
// The page "Данные": the fiscal storage's documents listed on a worker
// thread (with progress, interruptible), one document as the driver's text or
// printed, read as raw TLV in hexadecimal, hexadecimal TLV sent to the open
// document or its last item, and the output saved to a file.

#include "common/untEventBus.h"
#include "common/untNotifyThread.h"
#include "driver/Currency.h"
#include "shell/untPages.h"

#include <QDateTime>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class TfmFNData;
}
class TDriver;

struct TDocumentRec {
    int DocNumber = 0;
    QDateTime DocDate;
    int DocType = 0;
    int CheckType = 0;
    Currency DocSum;
    int SessionNumber = 0;
    QString DocFS;
    bool HasOFDTicket = false;
};

class TDocumentsModel;

class TfmFNData : public TPage {
    Q_OBJECT
public:
    explicit TfmFNData(QWidget* parent = nullptr);
    // Stops a reading that runs, leaves the progress channel and drops the
    // pending end notice before joining the worker.
    ~TfmFNData() override;

    // The range to list, asked with the last document's number; false on
    // "Отмена". The range dialog by default.
    std::function<bool(int lastNumber, int& first, int& last)> SelectRange;
    // The file chosen in the save dialog for the proposed name; empty when
    // cancelled.
    std::function<QString(const QString& proposed)> SaveFileName;

    bool InReadingState() const { return FInReadingState; }
    const std::vector<TDocumentRec>& Documents() const { return FDocuments; }

    // The list's short type text (FNDocumentTypeToStr).
    static QString FNDocumentTypeToStr(int docType, int checkType, int sessionNumber);
    // Reads the documents first..last into `out` in increasing order, stopping
    // before the next one once `stop` is set and after a failed
    // FNFindDocument; posts each number read on the "ReadEvent" channel.
    static void ReadDocuments(TDriver& d, int first, int last, const std::atomic<bool>& stop,
                              std::vector<TDocumentRec>& out);

private:
    int DocNumber() const;
    void ShowDocumentText();
    void ReadingDone();
    void FillList();
    void ProgressChanged();

    void btnRefreshClick();
    void btnFNSendTLVClick(bool operation);
    void btnFNRequestFiscalDocumentTLVClick();
    void btnFNReadFiscalDocumentTLVClick();
    void btnFNPrintDocumentClick();
    void btnReadLastDocumentClick();
    void btnPrintLastDocumentClick();
    void btnSaveToFileClick();
    void DocumentSelected();

    std::unique_ptr<Ui::TfmFNData> ui;
    std::vector<TDocumentRec> FDocuments;
    std::unique_ptr<TNotifyThread> FThread;
    std::unique_ptr<TEventBus::TSubscription> FSubscription;
    TDocumentsModel* FModel = nullptr;
    // The last number the worker reported; the window shows it on a timer,
    // so a fast reading costs the window thread next to nothing.
    std::atomic<int> FProgressNumber{0};
    QTimer* FProgressTimer = nullptr;
    bool FInReadingState = false;
    std::atomic<bool> FStopFlag{false};
    int FFirstDocumentNumber = 0;
    int FLastDocumentNumber = 0;
};
