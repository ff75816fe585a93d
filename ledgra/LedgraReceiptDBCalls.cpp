// The component's receipt database methods and the keeping of each printed
// document in it.
#include "driver/Currency.h"
#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "ledgra/LedgraReceiptDB.h"
#include "platform/Translation.h"

#include <algorithm>

using namespace LedgraProtocol;
using P = PropertyId;
namespace DB = LedgraReceiptDB;

namespace {

// The methods after which the register has printed a fiscal document.
constexpr MethodId kDocumentMethods[] = {
    MethodId::FNCloseFiscalMode,
    MethodId::FNBuildRegistrationReport,
    MethodId::FNBuildReregistrationReport,
    MethodId::OpenSession,
    MethodId::PrintReportWithCleaning,
    MethodId::PrintZReportInBuffer,
    MethodId::FNBuildCalculationStateReport,
    MethodId::FNCloseCheckEx,
    MethodId::FNBuildCorrectionReceipt,
    MethodId::FNBuildCorrectionReceipt2,
    MethodId::CloseCheck,
    MethodId::CloseCheckWithKPK,
    MethodId::CloseCheckEx,
    MethodId::CloseCheckBel,
};

// Scans the pairs in order and returns the value of the first one whose property is id. A property
// the answer lacks gives an invalid QVariant, so the callers' toInt and toString turn a missing
// output into 0 or an empty string rather than an error.
QVariant Output(const Values& values, PropertyId id) {
    for (const auto& [p, v] : values)
        if (p == id)
            return v;
    return {};
}

} // namespace

// Connects first when there is no transport or it is closed, and reads the point position before
// every request. The method goes out with the object's Password. An answer frame of any other kind
// gives BadAnswer. When outputs is given it receives the answer's outputs whatever code the
// register returned.
int TLedgraComponent::InnerCall(MethodId id, const Values& inputs, Values* outputs) {
    if (!FTransport || !FTransport->IsOpen()) {
        if (const int code = Connect(); code != 0)
            return code;
    }
    if (const int code = ReadPointPosition(); code != 0)
        return code;
    Request req;
    req.kind = FrameKind::MethodRequest;
    req.method = id;
    req.password = Value(P::Password).toInt();
    req.inputs = inputs;
    Answer ans;
    if (const int code = Exchange(Encode(req), ans, false); code != 0)
        return code;
    if (ans.kind != FrameKind::MethodAnswer)
        return int(RC::BadAnswer);
    if (outputs)
        *outputs = std::move(ans.outputs);
    return ans.code;
}

// The serial is asked once and kept in FFnSerial. When the register answers with an empty serial,
// the cache stays empty and the next call asks again.
int TLedgraComponent::FnSerial(QString* serial) {
    if (FFnSerial.isEmpty()) {
        Values out;
        if (const int code = InnerCall(MethodId::FNGetSerial, {}, &out); code != 0)
            return code;
        FFnSerial = Output(out, P::SerialNumber).toString().trimmed();
    }
    *serial = FFnSerial;
    return 0;
}

// Runs after each method but acts only for those in kDocumentMethods, taking the number the method
// left in DocumentNumber. The three calls are chained with &&, so the first that fails skips the
// copy without any error; Record's own result is dropped as well.
void TLedgraComponent::RecordDocument(const MethodInfo& m) {
    if (std::ranges::find(kDocumentMethods, m.id) == std::end(kDocumentMethods))
        return;
    const int number = Value(P::DocumentNumber).toInt();
    Values found, text;
    QString serial;
    if (FnSerial(&serial) == 0 &&
        InnerCall(MethodId::FNFindDocument, {{P::DocumentNumber, number}}, &found) == 0 &&
        InnerCall(MethodId::FNGetDocumentAsString,
                  {{P::RequestDocumentType, Ledgra::DocumentRequest::ByDocumentNumber},
                   {P::ShowTagNumber, false},
                   {P::RegistrationNumber, 0},
                   {P::DocumentNumber, number}},
                  &text) == 0) {
        DB::Document d;
        d.number = number;
        d.session = Output(found, P::SessionNumber).toInt();
        const int type = Output(found, P::DocumentType).toInt();
        // A document of type 6, for example, is stored as 106, so it can never be confused with a
        // receipt's operation types 1 to 4.
        d.docType = type == Ledgra::FNDocument::Receipt ? Output(found, P::OperationType).toInt()
                                                        : DB::kOtherDocument + type;
        // The date comes from the Date output and the time of day from the Time output.
        d.time = QDateTime(Output(found, P::Date).toDateTime().date(),
                           Output(found, P::Time).toDateTime().time());
        d.summ = Output(found, P::Summ1).value<Currency>().raw;
        // The fiscal sign is kept as the decimal text of its unsigned value.
        d.fiscalSign = QString::number(Output(found, P::FiscalSign).toUInt());
        d.text = Output(text, P::StringForPrinting).toString();
        // The document is printed whatever becomes of its copy: a database
        // that cannot take it is reported when it is read.
        DB::Record(DB::Folder({}, Value(P::DBDefaultFilePath).toString()), serial, d);
    }
}

// Date carries only the day, at midnight, and Time carries only the time of day, on the fixed day
// 1899-12-30.
void TLedgraComponent::ShowDocument(const DB::Document& d) {
    Store(P::DocumentNumber, d.number);
    Store(P::SessionNumber, d.session);
    Store(P::Date, QDateTime(d.time.date(), QTime(0, 0)));
    Store(P::Time, QDateTime(QDate(1899, 12, 30), d.time.time()));
    Store(P::Summ1, QVariant::fromValue(Currency::FromRaw(d.summ)));
    Store(P::DBDocType, d.docType);
    Store(P::FiscalSignAsString, d.fiscalSign);
    Store(P::StringForPrinting, d.text);
}

// Prints one PrintString per '\n'-separated line on the receipt ribbon; an empty text still prints
// one empty line. The first line that fails stops the copy, and the lines already printed stay on
// paper.
int TLedgraComponent::PrintDocumentCopy(const DB::Document& d) {
    // The caller's StringForPrinting keeps the document's text.
    for (const QString& line : d.text.split(QLatin1Char('\n'))) {
        const int code = InnerCall(MethodId::PrintString, {{P::UseReceiptRibbon, true},
                                                           {P::UseJournalRibbon, false},
                                                           {P::CarryStrings, true},
                                                           {P::StringForPrinting, line}});
        if (code != 0)
            return code;
    }
    return 0;
}

// Each branch ends through finish, which reports the code and description through Finish and
// returns the code. The folder is DBFilePath when it is set, otherwise the setting.
int TLedgraComponent::ReceiptDBCall(MethodId id) {
    auto finish = [this](int code, const QString& description = {}) {
        Finish(code, description);
        return code;
    };
    auto finishDB = [&](const DB::Result& r) { return finish(r.code, r.description); };
    // The caller's SerialNumber is used when it is not blank, trimmed; otherwise the register's
    // own serial.
    auto readSerial = [this](QString* serial) {
        *serial = Value(P::SerialNumber).toString().trimmed();
        return serial->isEmpty() ? FnSerial(serial) : 0;
    };
    const QString folder =
        DB::Folder(Value(P::DBFilePath).toString(), Value(P::DBDefaultFilePath).toString());

    switch (id) {
    case MethodId::DBFindDocument:
    // DBPrintDocument prints the copy and closes it with FinishDocument before the fields are
    // shown, so a failed print leaves the previous document's properties untouched.
    case MethodId::DBPrintDocument: {
        QString serial;
        if (const int code = readSerial(&serial); code != 0)
            return finish(code);
        DB::Document d;
        if (const DB::Result r = DB::Find(folder, serial, Value(P::DocumentNumber).toInt(), &d);
            r.code != 0)
            return finishDB(r);
        if (id == MethodId::DBPrintDocument) {
            if (const int code = PrintDocumentCopy(d); code != 0)
                return finish(code);
            if (const int code =
                    InnerCall(MethodId::FinishDocument,
                              {{P::FinishDocumentMode, Ledgra::TextPrint::WithoutTrailer}});
                code != 0)
                return finish(code);
        }
        ShowDocument(d);
        return finish(0);
    }
    case MethodId::DBQueryDocumentsInSession: {
        // The old walk is dropped before anything can fail, so after a failed query the next Get
        // or PrintNext gives DBNoQuery and not a stale document.
        FWalking = false;
        FWalk.clear();
        QString serial;
        if (const int code = readSerial(&serial); code != 0)
            return finish(code);
        if (const DB::Result r =
                DB::Session(folder, serial, Value(P::SessionNumber).toInt(), &FWalk);
            r.code != 0)
            return finishDB(r);
        FWalking = true;
        FWalkNext = 0;
        Store(P::DocumentCount, int(FWalk.size()));
        return finish(0);
    }
    case MethodId::DBPrintNextDocument:
    case MethodId::DBGetNextDocument: {
        // DBNoQuery comes before any successful query; DBNoMoreDocuments comes once every document
        // has been returned. For example, a shift of 3 documents gives indices 0, 1 and 2, and
        // then the fourth call fails.
        if (!FWalking)
            return finish(int(RC::DBNoQuery));
        if (FWalkNext >= FWalk.size())
            return finish(int(RC::DBNoMoreDocuments));
        const DB::Document& d = FWalk[FWalkNext];
        if (id == MethodId::DBPrintNextDocument)
            if (const int code = PrintDocumentCopy(d); code != 0)
                return finish(code);
        ShowDocument(d);
        // The index moves only after printing has succeeded, so a copy that fails to print is
        // offered again by the next call.
        ++FWalkNext;
        return finish(0);
    }
    default:
        // Every other method id gives VirtualNotSupported.
        return finish(int(RC::VirtualNotSupported));
    }
}
