/*
 * Lists the fiscal storage's documents and works on single documents. The list is read on a worker
 * thread: btnRefreshClick asks for a range, empties FDocuments and starts a TNotifyThread running
 * ReadDocuments. ReadDocuments appends records and posts each number on an event channel; a timer
 * shows the latest number, and ReadingDone refills TDocumentsModel and selects the first row.
 * During a reading the same button only requests a stop, and selection changes are ignored. Other
 * buttons show a document as text, read it as TLV hex, print it, send TLV data, or save the text
 * area to a file.
 */
#include "pages/fndocs/fmuFNData.h"

#include "common/RunHandler.h"
#include "driver/BinUtils.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "pages/fndocs/fmuSelectFNDocumentRange.h"
#include "pages/fndocs/untSaveLines.h"
#include "pages/report/untStatusReport.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuFNData.h"

#include <QAbstractTableModel>
#include <QFileDialog>
#include <QLocale>
#include <QScopeGuard>

namespace {

namespace FNDocument = Ledgra::FNDocument;

// Only these four types carry a sum and a settlement sign; other types show "-" and no sign.
bool HasSum(int docType) {
    return docType == FNDocument::Receipt || docType == FNDocument::StrictForm ||
           docType == FNDocument::CorrectionReceipt || docType == FNDocument::CorrectionStrictForm;
}

struct TTypeText {
    int type;
    const char* text;
};
// Types not listed here are shown as "неизв.".
constexpr TTypeText kTypeTexts[] = {
    {FNDocument::Registration, TrNoop("регистрация ФН")},
    {FNDocument::OpenShift, TrNoop("откр. смены")},
    {FNDocument::Receipt, TrNoop("чек")},
    {FNDocument::StrictForm, TrNoop("БСО")},
    {FNDocument::CloseShift, TrNoop("закр. смены")},
    {FNDocument::CloseFiscalMode, TrNoop("закр. фн")},
    {FNDocument::OperatorConfirmation, TrNoop("подтв. оператора")},
    {FNDocument::Reregistration, TrNoop("изм. парам. регистрации")},
    {FNDocument::CalculationState, TrNoop("отч. о тек. сост. расч.")},
    {FNDocument::CorrectionReceipt, TrNoop("чек корр.")},
    {FNDocument::CorrectionStrictForm, TrNoop("БСО корр.")},
};
// Settlement signs 1..4.
constexpr const char* kCheckTypes[] = {TrNoop(" прихода"), TrNoop(" возвр. прихода"),
                                       TrNoop(" расхода"), TrNoop(" возвр. расхода")};

// How often the label shows the reading's progress.
constexpr int kProgressIntervalMs = 100;

QString Num(qint64 value) {
    return QString::number(value);
}

} // namespace

// The document list over the page's records: texts made for the rows shown
// only, so a list of thousands is built at once. Its row count changes only
// at a reset, while no worker writes the records.
class TDocumentsModel : public QAbstractTableModel {
public:
    // Holds a reference to the page's vector, so the vector must outlive the model; the page owns
    // both.
    TDocumentsModel(const std::vector<TDocumentRec>& records, QObject* parent)
        : QAbstractTableModel(parent), FRecords(records) {}

    // Shows the records as they are now (none while a reading runs).
    void Reset(bool empty) {
        // Reset(true) hides every row before the worker starts appending, so the view never reads
        // the vector during a reading.
        beginResetModel();
        FCount = empty ? 0 : int(FRecords.size());
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: child indexes have no rows.
        return parent.isValid() ? 0 : FCount;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(std::size(kColumns));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= int(std::size(kColumns)))
            return {};
        return Tr(kColumns[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= FCount)
            return {};
        const TDocumentRec& r = FRecords[size_t(index.row())];
        // UserRole gives the document number that DocumentSelected puts into the number field.
        if (role == Qt::UserRole)
            return r.DocNumber;
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return Num(r.DocNumber);
        case 1:
            return r.DocDate.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        case 2:
            return TfmFNData::FNDocumentTypeToStr(r.DocType, r.CheckType, r.SessionNumber);
        case 3:
            // Two decimals with the current locale's separator.
            return HasSum(r.DocType) ? QLocale().toString(r.DocSum.ToDouble(), 'f', 2)
                                     : QStringLiteral("-");
        default:
            // Column 4 shows the fiscal sign.
            return r.DocFS;
        }
    }

private:
    static constexpr const char* kColumns[] = {TrNoop("№"), TrNoop("Дата"), TrNoop("Тип"),
                                               TrNoop("Сумма"), TrNoop("ФП")};
    const std::vector<TDocumentRec>& FRecords;
    int FCount = 0;
};

TfmFNData::TfmFNData(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmFNData>()) {
    ui->setupUi(this);
    StatusReport::SetReportFont(ui->Memo);
    ui->lblDocuments->setText(Tr("Документы ФН:"));
    ui->Splitter->setStretchFactor(0, 1);
    ui->Splitter->setStretchFactor(1, 1);

    // Returns false when the range dialog is cancelled.
    SelectRange = [this](int lastNumber, int& first, int& last) {
        return TfmSelectFNDocumentRange::Select(this, lastNumber, first, last);
    };
    SaveFileName = [this](const QString& proposed) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("hex"));
        dialog.setNameFilters({Tr("Hex files (*.hex)"), Tr("Все файлы (*)")});
        dialog.selectFile(proposed);
        return ExecFileDialog(dialog, QStringLiteral("FNData"));
    };

    // Progress comes on the worker's thread; the label is changed on the
    // window thread (a queued call dies with the page).
    FModel = new TDocumentsModel(FDocuments, this);
    ui->lvDocuments->setModel(FModel);
    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(kProgressIntervalMs);
    // Every 100 ms the label is updated on the window thread from the number the worker last
    // posted.
    connect(FProgressTimer, &QTimer::timeout, this, [this] { ProgressChanged(); });
    // Reports come on the worker's thread: only the number is kept there.
    FSubscription = TEventBus::Instance().Subscribe(
        kReadEventChannel, [this](const QString& number) { FProgressNumber = number.toInt(); });

    // The list button also interrupts: it stays out of the page protocol,
    // which would switch the buttons on again while the worker reads.
    connect(ui->btnRefresh, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnRefreshClick(); }); });
    // One handler for both buttons; the flag picks FNSendTLVOperation or FNSendTLV.
    ConnectButton(ui->btnFNSendTLV, [this] { btnFNSendTLVClick(false); });
    ConnectButton(ui->btnFNSendTLVOperation, [this] { btnFNSendTLVClick(true); });
    ConnectButton(ui->btnFNRequestFiscalDocumentTLV,
                  [this] { btnFNRequestFiscalDocumentTLVClick(); });
    ConnectButton(ui->btnFNReadFiscalDocumentTLV, [this] { btnFNReadFiscalDocumentTLVClick(); });
    ConnectButton(ui->btnFNGetDocumentAsString, [this] { ShowDocumentText(); });
    ConnectButton(ui->btnFNPrintDocument, [this] { btnFNPrintDocumentClick(); });
    ConnectButton(ui->btnReadLastDocument, [this] { btnReadLastDocumentClick(); });
    ConnectButton(ui->btnPrintLastDocument, [this] { btnPrintLastDocumentClick(); });
    connect(ui->btnSaveToFile, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { btnSaveToFileClick(); }); });
    connect(ui->lvDocuments->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Skips selections while a reading runs and invalid indexes, such as the one left
                // after a model reset.
                if (!FInReadingState && current.isValid())
                    RunProtected([this] { DocumentSelected(); });
            });
}

TfmFNData::~TfmFNData() {
    FStopFlag = true;
    FSubscription.reset();
    // Drops the pending end notice and joins: the worker stops before its
    // next document.
    FThread.reset();
}

// Examples: a receipt with check type 2 gives "чек возвр. прихода"; an opened shift with session 7
// gives "откр. смены №7". A check type outside 1..4 adds nothing.
QString TfmFNData::FNDocumentTypeToStr(int docType, int checkType, int sessionNumber) {
    QString text = Tr("неизв.");
    for (const TTypeText& t : kTypeTexts)
        if (t.type == docType)
            text = Tr(t.text);
    if (HasSum(docType) && checkType >= 1 && checkType <= int(std::size(kCheckTypes)))
        text += Tr(kCheckTypes[checkType - 1]);
    if (docType == FNDocument::OpenShift || docType == FNDocument::CloseShift)
        text += QStringLiteral(" №") + Num(sessionNumber);
    return text;
}

void TfmFNData::ReadDocuments(TDriver& d, int first, int last, const std::atomic<bool>& stop,
                              std::vector<TDocumentRec>& out) {
    // Stops at a stop request or at the first number FNFindDocument does not find, without
    // raising. Example: range 1..100 with document 60 not found yields 59 records.
    for (qint64 n = first; n <= last; ++n) {
        if (stop)
            break;
        d.SetDocumentNumber(int(n));
        if (d.FNFindDocument() != 0)
            break;
        TDocumentRec r;
        r.DocNumber = int(n);
        // The date part comes from Date() and the time part from Time().
        r.DocDate = QDateTime(d.Date().date(), d.Time().time());
        r.DocType = d.DocumentType();
        r.CheckType = d.OperationType();
        r.SessionNumber = d.SessionNumber();
        if (HasSum(r.DocType))
            r.DocSum = d.Summ1();
        r.DocFS = d.FiscalSignAsString();
        r.HasOFDTicket = d.OFDTicketReceived();
        out.push_back(std::move(r));
        // The number is posted only after its record is stored, so the label never runs ahead of
        // the list.
        TEventBus::Instance().Post(kReadEventChannel, Num(n));
    }
}

int TfmFNData::DocNumber() const {
    return StrToIntChecked(ui->edtDocNumber->text());
}

void TfmFNData::ProgressChanged() {
    // The label changes only while reading and after the first number has arrived; until then it
    // keeps the "Чтение /last" text set at the start.
    if (FInReadingState && FProgressNumber > 0)
        ui->lblDocuments->setText(Tr("Чтение ") + Num(FProgressNumber) + QStringLiteral("/") +
                                  Num(FLastDocumentNumber));
}

void TfmFNData::btnRefreshClick() {
    // A second click during a reading only requests a stop; ReadingDone restores the page.
    if (FInReadingState) {
        FStopFlag = true;
        return;
    }
    TDriver& d = Driver();
    EnableButtons(false);
    bool started = false;
    // Until the worker has started, any return or raised error switches the buttons back on; after
    // that, ReadingDone does it.
    const auto restore = qScopeGuard([&] {
        if (!started)
            EnableButtons(true);
    });
    Check(d.FNGetStatus());
    const int lastNumber = d.DocumentNumber();
    int first = 1, last = lastNumber;
    if (!SelectRange(lastNumber, first, last))
        return;
    if (last < first)
        throw EError(
            Tr("Номер последнего документа не может быть меньше номера первого документа"));
    FFirstDocumentNumber = first;
    FLastDocumentNumber = last;

    // Rows are hidden before the vector is cleared, so the view drops them first.
    FModel->Reset(true);
    FDocuments.clear();
    FInReadingState = true;
    FStopFlag = false;
    ui->btnRefresh->setText(Tr("Прервать"));
    ui->lblDocuments->setText(Tr("Чтение ") + QStringLiteral("/") + Num(last));
    // Any earlier worker is released before a new one is created.
    FThread.reset();
    // The worker holds its own reference to the driver object.
    FThread =
        std::make_unique<TNotifyThread>([this, driver = DriverRef(), first, last](TNotifyThread*) {
            ReadDocuments(*driver, first, last, FStopFlag, FDocuments);
        });
    FThread->OnTerminate = [this](TNotifyThread*) { ReadingDone(); };
    FProgressNumber = 0;
    // The timer starts before the thread, so no posted number is missed between them.
    FProgressTimer->start();
    FThread->Start();
    started = true;
    // Switched on again after EnableButtons(false) so the reading can be interrupted.
    ui->btnRefresh->setEnabled(true);
}

void TfmFNData::ReadingDone() {
    // Order: stop the timer, leave the reading state, show the records, enable the buttons, report
    // any worker error, then select the first row.
    FProgressTimer->stop();
    FInReadingState = false;
    FStopFlag = false;
    ui->btnRefresh->setText(Tr("Обновить список"));
    ui->lblDocuments->setText(Tr("Документы ФН:"));
    FillList();
    EnableButtons(true);
    if (FThread && !FThread->Error().isEmpty())
        ShowError(this, FThread->Error());
    if (FModel->rowCount() > 0)
        ui->lvDocuments->setCurrentIndex(FModel->index(0, 0));
}

void TfmFNData::FillList() {
    FModel->Reset(false);
}

void TfmFNData::DocumentSelected() {
    // The number comes from the row's UserRole value.
    ui->edtDocNumber->setText(Num(ui->lvDocuments->currentIndex().data(Qt::UserRole).toInt()));
    ShowDocumentText();
}

void TfmFNData::ShowDocumentText() {
    TDriver& d = Driver();
    ui->Memo->clear();
    d.SetRequestDocumentType(0);
    d.SetShowTagNumber(ui->chbShowTagNumber->isChecked());
    d.SetDocumentNumber(DocNumber());
    // The text shows whatever the driver gave; the result panel tells the rest.
    d.FNGetDocumentAsString();
    ui->Memo->setPlainText(d.StringForPrinting());
}

void TfmFNData::btnFNSendTLVClick(bool operation) {
    TDriver& d = Driver();
    // The text area is parsed as hex into bytes, which are handed to the driver as its TLV string.
    d.SetTLVData(BytesToString(HexToStr(ui->Memo->toPlainText())));
    Check(operation ? d.FNSendTLVOperation() : d.FNSendTLV());
}

void TfmFNData::btnFNRequestFiscalDocumentTLVClick() {
    TDriver& d = Driver();
    ui->Memo->clear();
    d.SetDocumentNumber(DocNumber());
    Check(d.FNRequestFiscalDocumentTLV());
    ui->Memo->appendPlainText(
        QStringLiteral("%1: %2").arg(Tr("Тип документа"), Num(d.DocumentType())));
    ui->Memo->appendPlainText(
        QStringLiteral("%1: %2").arg(Tr("Длина док-та"), Num(d.DataLength())));
}

void TfmFNData::btnFNReadFiscalDocumentTLVClick() {
    TDriver& d = Driver();
    ui->Memo->clear();
    const int number = DocNumber();
    d.SetDocumentNumber(number);
    QString text;
    // The blocks read so far are shown also when a read fails.
    const auto show = qScopeGuard([&] { ui->Memo->setPlainText(text); });
    for (;;) {
        // Blocks are read until FnNoData or an empty block. Any other failing code raises through
        // Check, and the guard still shows the blocks read so far.
        const int rc = d.FNReadFiscalDocumentTLV();
        if (rc == int(RC::FnNoData))
            break;
        Check(rc);
        const QByteArray block = StringToBytes(d.TLVData());
        if (block.isEmpty())
            break;
        text += StrToHex(block, true);
    }
}

void TfmFNData::btnFNPrintDocumentClick() {
    TDriver& d = Driver();
    ui->Memo->clear();
    d.SetRequestDocumentType(0);
    d.SetShowTagNumber(ui->chbShowTagNumber->isChecked());
    d.SetDocumentNumber(DocNumber());
    // The text is shown only for a zero result code.
    if (d.FNPrintDocument() == 0)
        ui->Memo->setPlainText(d.StringForPrinting());
}

void TfmFNData::btnReadLastDocumentClick() {
    TDriver& d = Driver();
    Check(d.FNGetStatus());
    d.SetRequestDocumentType(0);
    d.SetShowTagNumber(ui->chbShowTagNumber->isChecked());
    ui->edtDocNumber->setText(Num(d.DocumentNumber()));
    ShowDocumentText();
}

void TfmFNData::btnPrintLastDocumentClick() {
    TDriver& d = Driver();
    ui->Memo->clear();
    Check(d.FNGetStatus());
    d.SetRequestDocumentType(0);
    d.SetShowTagNumber(ui->chbShowTagNumber->isChecked());
    // The number of the last document comes from the status just read.
    d.SetDocumentNumber(d.DocumentNumber());
    if (d.FNPrintDocument() == 0)
        ui->Memo->setPlainText(d.StringForPrinting());
}

void TfmFNData::btnSaveToFileClick() {
    // Proposes "Doc<number>.hex", such as "Doc15.hex"; an empty name from a cancelled dialog
    // writes nothing.
    const QString fileName =
        SaveFileName(QStringLiteral("Doc") + ui->edtDocNumber->text() + QStringLiteral(".hex"));
    if (!fileName.isEmpty())
        SaveMemoLines(ui->Memo, fileName);
}
