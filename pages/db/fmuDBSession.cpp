/*
 * Walks one shift's documents in the receipt database. BeginWalk passes the shift number, folder
 * and FN number and starts the query. Each button then asks the driver for the next document until
 * it returns nonzero or the operator presses Stop. Printing feeds two lines after each document
 * and finishes the document once if any was printed. The sums walk appends a header, date and
 * receipt type, and total to the memo for receipt types 1 to 4.
 */
#include "pages/db/fmuDBSession.h"

#include "common/RunHandler.h"
#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "pages/db/untDBFields.h"
#include "platform/Translation.h"
#include "ui_fmuDBSession.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

// The receipt types of DBDocType and their texts.
constexpr const char* kReceiptTypes[] = {TrNoop("ПРИХОД"), TrNoop("РАСХОД"),
                                         TrNoop("ВОЗВРАТ ПРИХОДА"), TrNoop("ВОЗВРАТ РАСХОДА")};

} // namespace

TfmDBSession::TfmDBSession(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmDBSession>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnPrintSession, [this] { btnPrintSessionClick(); });
    ConnectButton(ui->btnSessionSums, [this] { btnSessionSumsClick(); });
    // Only sets the flag; the loops see it after ProcessMessages lets the click through.
    connect(ui->btnStop, &QAbstractButton::clicked, this, [this] { FStopFlag = true; });
}

TfmDBSession::~TfmDBSession() = default;

void TfmDBSession::BeginWalk() {
    // The number is read before the driver is touched.
    const int session = StrToIntChecked(ui->edtSessionNumber->text());
    ui->btnStop->setEnabled(true);
    // Reset before the query, so a Stop pressed in an earlier walk does not end this one after its
    // first document.
    FStopFlag = false;
    Driver().SetSessionNumber(session);
    DBFields::SetInputs(ui->edtDBFilePath->text(), ui->edtSerialNumber->text());
    Check(Driver().DBQueryDocumentsInSession());
}

void TfmDBSession::ProcessMessages() {
    // "Прервать" is read between documents.
    QCoreApplication::processEvents();
}

void TfmDBSession::ShowNothingFound() {
    QMessageBox::information(this, ProgramCaption(), Tr("Нет найденных документов"));
}

void TfmDBSession::btnPrintSessionClick() {
    BeginWalk();
    int count = 0;
    int r = 0;
    // At least one document is requested. The loop ends on the first nonzero result, or after a
    // document once Stop was pressed.
    do {
        r = Driver().DBPrintNextDocument();
        if (r == 0) {
            Driver().SetStringQuantity(2);
            Driver().FeedDocument();
            ++count;
        }
        ProcessMessages();
    } while (r == 0 && !FStopFlag);
    // The end-of-list code is the normal end of a walk, so the driver's result is cleared; any
    // other nonzero result is left in place.
    if (r == int(RC::DBNoMoreDocuments))
        Driver().ClearResult();
    // The document is finished only when at least one was printed; an empty walk tells the
    // operator instead.
    if (count > 0)
        Driver().FinishDocument();
    else
        ShowNothingFound();
}

void TfmDBSession::btnSessionSumsClick() {
    ui->Memo->clear();
    BeginWalk();
    int count = 0;
    int r = 0;
    do {
        r = Driver().DBGetNextDocument();
        if (r == 0) {
            ++count;
            const int type = Driver().DBDocType();
            // Other types are counted but not listed. Type 1 reads kReceiptTypes[0] and type 4
            // reads kReceiptTypes[3].
            if (type >= 1 && type <= 4) {
                ui->Memo->appendPlainText(Tr("СМЕНА %1/ФД %2")
                                              .arg(Driver().SessionNumber())
                                              .arg(Driver().DocumentNumber()));
                ui->Memo->appendPlainText(DBFields::DateTimeText() + Tr("  КАССОВЫЙ ЧЕК/") +
                                          Tr(kReceiptTypes[type - 1]));
                ui->Memo->appendPlainText(
                    Tr("ИТОГ =%1").arg(Driver().Summ1().ToDouble(), 0, 'f', 2));
                ui->Memo->appendPlainText(QString());
            }
        }
        ProcessMessages();
    } while (r == 0 && !FStopFlag);
    if (r == int(RC::DBNoMoreDocuments))
        Driver().ClearResult();
    if (count == 0)
        ShowNothingFound();
}
