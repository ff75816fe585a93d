/*
 * Turns fiscal-storage codes into translated texts for display. Error codes first pass a range
 * check and are then looked up in the result-code table shared with the register. Document types
 * come from one table with a column for each look-up, and a pointer to member picks the column. A
 * code outside its range or table gets a translated generic text.
 */
#include "driver/PrinterTypes.h"

#include "driver/DeviceFacts.h"
#include "platform/Translation.h"

namespace {
// The fiscal storage's error codes share the result code table with the
// register's codes; these ranges are the storage's own.
bool IsFNErrorCode(int code) {
    return (code >= 0x01 && code <= 0x30) || code == 0x79 || (code >= 0xA0 && code <= 0xAC);
}

// Each LEDGRA_RESULT entry of the .def file expands into a case that returns its untranslated
// text; a code without an entry gives nullptr.
const char* ResultSource(int code) {
    switch (code) {
#define LEDGRA_RESULT(Code, Name, Text)                                                            \
    case Code:                                                                                     \
        return Text;
#include "driver/LedgraResultCodes.def"
    default:
        return nullptr;
    }
}

// Both document-type look-ups read one table; -1 marks a type a look-up
// never reports.
struct DocumentType {
    int findCode;
    int statusCode;
    const char* text;
};
namespace Doc = Ledgra::FNDocument;
namespace Open = Ledgra::FNOpenDocument;
// Each row pairs the find code and the open-document status code of one kind of document; -1 fills
// the column where that kind has no code.
constexpr DocumentType kDocumentTypes[] = {
    {Doc::None, Open::None, TrNoop("Нет открытого документа")},
    {Doc::Registration, Open::Registration, TrNoop("Отчет о регистрации")},
    {Doc::OpenShift, Open::OpenShift, TrNoop("Отчет об открытии смены")},
    {Doc::Receipt, Open::Receipt, TrNoop("Кассовый чек")},
    {Doc::StrictForm, Open::StrictForm, TrNoop("Бланк строгой отчетности")},
    {Doc::CloseShift, Open::CloseShift, TrNoop("Отчет о закрытии смены")},
    {Doc::CloseFiscalMode, Open::CloseFiscalMode,
     TrNoop("Отчет о закрытии фискального накопителя")},
    {Doc::OperatorConfirmation, -1, TrNoop("Подтверждение оператора")},
    {Doc::Reregistration, Open::Reregistration,
     TrNoop("Отчет об изменении параметров регистрации")},
    {-1, Open::ReregistrationNewFn,
     TrNoop("Отчет об изменении параметров регистрации в связи с заменой ФН")},
    {Doc::CalculationState, Open::CalculationState, TrNoop("Отчет о текущем состоянии расчетов")},
    {Doc::CorrectionReceipt, Open::CorrectionReceipt, TrNoop("Кассовый чек коррекции")},
    {Doc::CorrectionStrictForm, Open::CorrectionStrictForm,
     TrNoop("Бланк строгой отчетности коррекции")},
};

// A negative code is refused before the scan, so the -1 placeholders never match. The first row
// whose selected column equals the code wins.
QString DocumentTypeText(int code, int DocumentType::*column) {
    if (code >= 0)
        for (const DocumentType& t : kDocumentTypes)
            if (t.*column == code)
                return Tr(t.text);
    return Tr("Неизвестный тип документа");
}
} // namespace

QString GetFNErrorDescription(int code) {
    // A code outside the storage's ranges gets the generic text even when the shared table has an
    // entry for it.
    const char* text = IsFNErrorCode(code) ? ResultSource(code) : nullptr;
    return Tr(text ? text : "Неизвестный код ошибки");
}

QString FNFindDocumentTypeToStr(int code) {
    return DocumentTypeText(code, &DocumentType::findCode);
}

QString FNStatusDocumentTypeToStr(int code) {
    return DocumentTypeText(code, &DocumentType::statusCode);
}
