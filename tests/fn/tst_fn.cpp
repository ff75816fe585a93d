// The page "Состояние ФН": its reports line by line against a scripted
// driver, the confirmation and the input checks, and a run on the embedded
// virtual register.

#include "common/RunHandler.h"
#include "driver/ComponentFactory.h"
#include "driver/untDriver.h"
#include "ledgra/LedgraComponent.h"
#include "pages/fn/fmuFN.h"
#include "tests/support/PageTestSupport.h"
#include "tests/support/ReportLines.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Class identifier handed to the scripted driver F; in this file it is used only as that
// constructor argument.
const char kFakeClass[] = "{TEST-FAKE-FN}";

using Outputs = FakeLedgra::Outputs;

// The FN pages' columns: flags indented under their heading.
QString Separator() {
    // Same separator row as the other report pages, so expected lists compare line for line with
    // the page's Memo.
    return ReportLines::ReportSeparator();
}

// Label column defaults to 24, the width of the status and query rows; status_data also uses L for
// its life-state flags, indenting them by hand with two spaces.
QString L(const QString& label, const QString& value, int width = 24) {
    return ReportLines::ReportLine(label, value, width);
}

// Flag rows in the found-document report are indented two spaces and padded to 40 rather than 24,
// so they must be built here and not with L.
QString B(const QString& label, bool flag) {
    return ReportLines::ReportFlag(QStringLiteral("  ") + label, flag, 40);
}

// Only the date part of kDate and the time part of kTime reach the report: status expects
// "01.02.2025 10:20:30" from the pair, so neither value alone carries both halves.
const QDateTime kDate(QDate(2025, 2, 1), QTime(0, 0));
const QDateTime kTime(QDate(1899, 12, 30), QTime(10, 20, 30));

} // namespace

// Each data-driven slot reads the columns its _data twin declares. The page and the fake are
// rebuilt around every run by init and cleanup, so scripted answers and logs never leak between
// rows.
class TestFN : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void status_data();
    void status();
    void findDocument_data();
    void findDocument();
    void uncheckedQueriesStayEmptyOnFailure_data();
    void uncheckedQueriesStayEmptyOnFailure();
    void queries_data();
    void queries();
    void failedCheckEndsHandler();
    void updateKeysText_data();
    void updateKeysText();
    void openSessionShowsKeyState();
    void keyUpdateCommand_data();
    void keyUpdateCommand();
    void closeFiscalMode_data();
    void closeFiscalMode();
    void badNumberStopsBeforeCall_data();
    void badNumberStopsBeforeCall();
    void barcodeReplacesMemo();
    void countersSyncKeepsMemo();
    void saveWritesUtf8();
    void virtualRegister();

private:
    // Reads the page's report back as lines for comparison with the expected lists.
    QStringList Lines() const;
    // Presses a page button by object name and checks it is enabled again afterwards, so handlers
    // must re-enable their button even on failure paths.
    void Click(const char* button);
    // Scripted driver: F.Fake takes answers per method and records Log (property sets and calls)
    // and Calls, while F.Shown collects the messages the page shows the user.
    TFakeDriver<FakeLedgra> F{kFakeClass};
    // Rebuilt in init after F.Init, so each run starts with an empty Memo bound to the freshly
    // reset fake.
    std::unique_ptr<TfmFN> FPage;
};

void TestFN::initTestCase() {
    // Set once, before any page exists, so every page built later formats with the Russian locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    F.RegisterWithVirtualRegister();
}

void TestFN::init() {
    F.Init();
    FPage = std::make_unique<TfmFN>();
}

void TestFN::cleanup() {
    // The page goes first, so it never outlives the driver state F.Cleanup tears down.
    FPage.reset();
    F.Cleanup();
}

QStringList TestFN::Lines() const {
    const QString text = FPage->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->toPlainText();
    // Splitting an empty string would yield one empty element, so an empty Memo maps to an empty
    // list; tests rely on this to assert that nothing was printed.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TestFN::Click(const char* button) {
    auto* b = FPage->findChild<QPushButton*>(QLatin1String(button));
    QVERIFY2(b, button);
    b->click();
    QVERIFY(b->isEnabled());
}

void TestFN::status_data() {
    QTest::addColumn<int>("lifeState");
    QTest::addColumn<int>("document");
    QTest::addColumn<QStringList>("expected");
    // Life state 3 has bits 0 and 1 set, so only the first two flags read [да]; document 0x14 is
    // printed as "14h" and named, while session state 2 has no name and falls to the unknown-value
    // text.
    QTest::newRow("life 3, correction receipt")
        << 3 << 0x14
        << QStringList{Separator(),
                       L("Состояние фазы жизни", "03h, 3"),
                       Separator(),
                       L("  Проведена настройка ФН", "[да]"),
                       L("  Открыт фискальный режим", "[да]"),
                       L("  Закрыт фискальный режим", "[нет]"),
                       L("  Закончена передача фискальных данных в ОФД", "[нет]"),
                       Separator(),
                       L("Текущий документ", "14h, Кассовый чек коррекции"),
                       L("Данные документа", "01h, Получены данные документа"),
                       L("Состояние смены", "02h, Неизвестное значение"),
                       L("Флаги предупреждения", "0Ah, 10"),
                       L("Дата и время ФН", "01.02.2025 10:20:30"),
                       L("Номер ФН", "9999078900001234"),
                       L("Номер последнего ФД", "42")};
    // Life state 15 (0Fh) sets all four low bits, so every flag reads [да]; document code 3 has no
    // name on the page and gets the unknown-document text.
    QTest::newRow("life 15, status code 3 unknown")
        << 15 << 3
        << QStringList{Separator(),
                       L("Состояние фазы жизни", "0Fh, 15"),
                       Separator(),
                       L("  Проведена настройка ФН", "[да]"),
                       L("  Открыт фискальный режим", "[да]"),
                       L("  Закрыт фискальный режим", "[да]"),
                       L("  Закончена передача фискальных данных в ОФД", "[да]"),
                       Separator(),
                       L("Текущий документ", "03h, Неизвестный тип документа"),
                       L("Данные документа", "01h, Получены данные документа"),
                       L("Состояние смены", "02h, Неизвестное значение"),
                       L("Флаги предупреждения", "0Ah, 10"),
                       L("Дата и время ФН", "01.02.2025 10:20:30"),
                       L("Номер ФН", "9999078900001234"),
                       L("Номер последнего ФД", "42")};
}

void TestFN::status() {
    QFETCH(int, lifeState);
    QFETCH(int, document);
    QFETCH(QStringList, expected);
    // Result code 0 marks success; data, session and warning values stay fixed across rows, so
    // only the life-state and document lines differ between them. Warning flags 10 show as "0Ah,
    // 10".
    F.Fake->Answer(MethodId::FNGetStatus, 0,
                   {{PropertyId::FNLifeState, lifeState},
                    {PropertyId::FNCurrentDocument, document},
                    {PropertyId::FNDocumentData, 1},
                    {PropertyId::FNSessionState, 2},
                    {PropertyId::FNWarningFlags, 10},
                    {PropertyId::Date, kDate},
                    {PropertyId::Time, kTime},
                    {PropertyId::SerialNumber, QStringLiteral("9999078900001234")},
                    {PropertyId::DocumentNumber, 42}});
    Click("btnFNGetStatus");
    QCOMPARE(Lines(), expected);
}

void TestFN::findDocument_data() {
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<QStringList>("expected");
    // FiscalSign 4000000000 exceeds the signed 32-bit range, and the expected "4000000000" shows
    // it printed as unsigned.
    const Outputs common{{PropertyId::OFDTicketReceived, true},
                         {PropertyId::Date, kDate},
                         {PropertyId::Time, kTime},
                         {PropertyId::DocumentNumber, 7},
                         {PropertyId::FiscalSign, quint32(4000000000u)}};
    const QStringList commonLines{L("Получена ли квитанция из ОФД", "[да]"),
                                  L("Дата", "01.02.2025 10:20:30"), L("Номер ФД", "7"),
                                  L("Фискальный признак", "4000000000")};
    // Copies the shared outputs and appends the row's own pairs, so every row answers with the
    // date, number, ticket and sign fields.
    auto with = [&](std::initializer_list<std::pair<PropertyId, QVariant>> more) {
        Outputs o = common;
        o.insert(o.end(), more);
        return o;
    };
    // Date, number and sign are in the answer but absent from the expected list: for type 41 the
    // report ends right after the ticket line.
    QTest::newRow("41: named, nothing after the ticket")
        << with({{PropertyId::DocumentType, 41}})
        << QStringList{L("Тип фиск. документа", "41, Бланк строгой отчетности коррекции"),
                       L("Получена ли квитанция из ОФД", "[да]")};
    // Raw currency 1234500 prints as 123.45, four implied decimals, with a dot despite the Russian
    // default locale.
    QTest::newRow("3: receipt sum")
        << with({{PropertyId::DocumentType, 3},
                 {PropertyId::OperationType, 1},
                 {PropertyId::Summ1, QVariant::fromValue(Currency::FromRaw(1234500))}})
        << QStringList{L("Тип фиск. документа", "3, Кассовый чек")} + commonLines +
               QStringList{L("Тип операции", "1"), L("Сумма операции", "123.45")};
    QTest::newRow("5: shift number")
        << with({{PropertyId::DocumentType, 5}, {PropertyId::SessionNumber, 12}})
        << QStringList{L("Тип фиск. документа", "5, Отчет о закрытии смены")} + commonLines +
               QStringList{L("Номер смены", "12")};
    // The gambling, lottery and automat lines follow WorkModeEx, not WorkMode.
    const QStringList registration{L("ИНН", "7701234567"),
                                   L("ИНН ОФД", "7704211201"),
                                   L("Рег. номер ККТ", "0000000001012345"),
                                   L("Код сист. налогообложения", "33"),
                                   B("ОСН", true),
                                   B("УСН доход", false),
                                   B("УСН доход минус расход", false),
                                   B("ЕНВД", false),
                                   B("ЕСХН", false),
                                   B("Патент", true),
                                   L("Режим работы", "1"),
                                   B("Шифрование", true),
                                   B("Автономный режим", false),
                                   B("Автоматический режим", false),
                                   B("Применение в сфере услуг", false),
                                   B("Режим БСО", false),
                                   B("Применение в Интернет", false),
                                   L("Расширенные признаки работы ККТ", "10"),
                                   B("Продажа подакцизного товара", false),
                                   B("Признак проведения азартных игр", true),
                                   B("Признак проведения лотереи", false),
                                   B("Признак установки принтера в автомате", true)};
    // The first element is typed explicitly so auto deduces an initializer_list of pairs that both
    // with() and the rows below can take.
    const auto registrationOutputs = {
        std::pair<PropertyId, QVariant>{PropertyId::INN, QStringLiteral("7701234567")},
        {PropertyId::INNOFD, QStringLiteral("7704211201")},
        {PropertyId::KKTRegistrationNumber, QStringLiteral("0000000001012345")},
        {PropertyId::TaxType, 33},
        {PropertyId::WorkMode, 1},
        {PropertyId::WorkModeEx, 10},
        {PropertyId::RegistrationReasonCode, 4},
        {PropertyId::RegistrationReasonCodeEx, int(0x80200001u)}};
    // The reason codes are in these outputs, yet the type 1 report prints no reason lines; only
    // type 11 prints them.
    Outputs reg = with(registrationOutputs);
    reg.push_back({PropertyId::DocumentType, 1});
    QTest::newRow("1: registration")
        << reg
        << QStringList{L("Тип фиск. документа", "1, Отчет о регистрации")} + commonLines +
               registration;
    Outputs change = with(registrationOutputs);
    change.push_back({PropertyId::DocumentType, 11});
    // 0x80200001 is cast to int and so arrives negative, yet it must print as 2149580801 unsigned.
    // It has exactly three bits set (0, 21, 31), matching the three [да] flags, so the top bit
    // must not be lost through the sign.
    QTest::newRow("11: change with reasons, bit 31 too")
        << change
        << QStringList{L("Тип фиск. документа", "11, Отчет об изменении параметров регистрации")} +
               commonLines + registration +
               QStringList{L("Код причины перерегистрации", "4"),
                           L("Код причины изменения сведений о ККТ", "2149580801"),
                           B("Замена фискального накопителя", true),
                           B("Изменение версии ФФД", true), B("Иные причины", true)};
    // Date2 and Time2 are supplied, but the first-unconfirmed line shows only "05.01.2025", with
    // no time part.
    QTest::newRow("21: settlements")
        << with({{PropertyId::DocumentType, 21},
                 {PropertyId::DocumentCount, 3},
                 {PropertyId::Date2, QDateTime(QDate(2025, 1, 5), QTime(0, 0))},
                 {PropertyId::Time2, QDateTime(QDate(1899, 12, 30), QTime(0, 0))}})
        << QStringList{L("Тип фиск. документа", "21, Отчет о текущем состоянии расчетов")} +
               commonLines +
               QStringList{L("Кол-во неподтвержд. документов", "3"),
                           L("Дата 1-го неподтвержд. документа", "05.01.2025")};
}

void TestFN::findDocument() {
    QFETCH(Outputs, outputs);
    QFETCH(QStringList, expected);
    // The number comes from the edit; the first log entry proves it is set on the driver before
    // the call.
    FPage->findChild<QLineEdit*>(QStringLiteral("edtDocumentNumber"))->setText(QStringLiteral("7"));
    F.Fake->Answer(MethodId::FNFindDocument, 0, outputs);
    Click("btnFNFindDocument");
    QCOMPARE(F.Fake->Log().first(), QStringLiteral("Set DocumentNumber=7"));
    QCOMPARE(Lines(), expected);
}

void TestFN::uncheckedQueriesStayEmptyOnFailure_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("method");
    QTest::newRow("implementation")
        << "btnFNGetImplementation" << int(MethodId::FNGetImplementation);
    QTest::newRow("document size") << "btnFNGetDocumentSize" << int(MethodId::FNGetDocumentSize);
    QTest::newRow("OSU") << "btnFNGetOSUSupportStatus" << int(MethodId::FNGetOSUSupportStatus);
    QTest::newRow("free memory") << "btnFNGetFreeMemoryResource"
                                 << int(MethodId::FNGetFreeMemoryResource);
}

void TestFN::uncheckedQueriesStayEmptyOnFailure() {
    QFETCH(QString, button);
    QFETCH(int, method);
    // Seeded with "old" so the test can tell a cleared Memo from an untouched one.
    FPage->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->setPlainText(QStringLiteral("old"));
    // A failing result code 2 carrying an output: the page clears Memo, prints nothing from the
    // output and shows no message.
    F.Fake->Answer(MethodId(method), 2, {{PropertyId::FNImplementation, QStringLiteral("x")}});
    Click(button.toLatin1().constData());
    QCOMPARE(Lines(), QStringList());
    QCOMPARE(F.Shown, QStringList());
}

void TestFN::queries_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("method");
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<QStringList>("expected");
    // A negative marking percentage drops its line entirely, while 0 in the next row is still
    // printed as "0 %".
    QTest::newRow("free memory, no percentage")
        << "btnFNGetFreeMemoryResource" << int(MethodId::FNGetFreeMemoryResource)
        << Outputs{{PropertyId::FN5YearResource, 250000},
                   {PropertyId::FN30DayResource, 512},
                   {PropertyId::FNMarkingFillPercentage, -1}}
        << QStringList{L("Ресурс данных 5 летнего хранения", "250000 документов"),
                       L("Ресурс данных 30 дневного хранения", "512 Кб")};
    QTest::newRow("free memory, 0 percent")
        << "btnFNGetFreeMemoryResource" << int(MethodId::FNGetFreeMemoryResource)
        << Outputs{{PropertyId::FN5YearResource, 1},
                   {PropertyId::FN30DayResource, 2},
                   {PropertyId::FNMarkingFillPercentage, 0}}
        << QStringList{
               L("Ресурс данных 5 летнего хранения", "1 документов"),
               L("Ресурс данных 30 дневного хранения", "2 Кб"),
               L("Процент заполнения оласти хранения увед. о реализации маркир. товара", "0 %")};
    // 255 has its own text; 7 in the next row falls to the unknown-code text.
    QTest::newRow("OSU 255") << "btnFNGetOSUSupportStatus" << int(MethodId::FNGetOSUSupportStatus)
                             << Outputs{{PropertyId::FNOSUSupportStatus, 255}}
                             << QStringList{
                                    L("Статус поддержки ОСУ:", "255, ФН не поддерживает ОСУ")};
    QTest::newRow("OSU 7") << "btnFNGetOSUSupportStatus" << int(MethodId::FNGetOSUSupportStatus)
                           << Outputs{{PropertyId::FNOSUSupportStatus, 7}}
                           << QStringList{L("Статус поддержки ОСУ:", "7, Неизвестный код ответа")};
    QTest::newRow("version") << "btnFNGetVersion" << int(MethodId::FNGetVersion)
                             << Outputs{{PropertyId::FNSoftVersion, QStringLiteral("fn v 2.1")},
                                        {PropertyId::FNSoftType, 1}}
                             << QStringList{L("Версия ПО ФН", "fn v 2.1"),
                                            L("Тип ПО ФН", "01h, Серийная версия")};
    // Only the date part of Date is shown for the expiration line.
    QTest::newRow("expiration") << "btnFNGetExpirationTime" << int(MethodId::FNGetExpirationTime)
                                << Outputs{{PropertyId::Date, kDate},
                                           {PropertyId::FreeRegistration, 11},
                                           {PropertyId::RegistrationNumber, 1}}
                                << QStringList{
                                       L("Срок действия ФН", "01.02.2025"),
                                       L("Кол-во оставшихся отчетов о перерегистрации", "11"),
                                       L("Выполнено отчетов о перерегистрации", "1")};
    // Here Date and Time are combined into one line, unlike expiration.
    QTest::newRow("settlements") << "btnFNBuildCalculationStateReport"
                                 << int(MethodId::FNBuildCalculationStateReport)
                                 << Outputs{{PropertyId::DocumentNumber, 9},
                                            {PropertyId::FiscalSign, quint32(123)},
                                            {PropertyId::DocumentCount, 0},
                                            {PropertyId::Date, kDate},
                                            {PropertyId::Time, kTime}}
                                 << QStringList{L("Номер ФД", "9"), L("Фискальный признак", "123"),
                                                L("Кол-во неподтвержденных документов", "0"),
                                                L("Дата первого неподтвержденного документа",
                                                  "01.02.2025 10:20:30")};
}

void TestFN::queries() {
    QFETCH(QString, button);
    QFETCH(int, method);
    QFETCH(Outputs, outputs);
    QFETCH(QStringList, expected);
    // Every row answers with code 0, so the queries differ only in which outputs the page reads
    // and how it formats them.
    F.Fake->Answer(MethodId(method), 0, outputs);
    Click(button.toLatin1().constData());
    QCOMPARE(Lines(), expected);
}

void TestFN::failedCheckEndsHandler() {
    FPage->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->setPlainText(QStringLiteral("old"));
    // OpenSession succeeds, then the status query fails with 80. The handler must stop there:
    // exactly two calls are made, and the cleared Memo gets no key-state text.
    F.Fake->Answer(MethodId::OpenSession, 0);
    F.Fake->Answer(MethodId::GetShortECRStatus, 80);
    Click("btnOpenSession");
    QCOMPARE(F.Fake->Calls(), QStringList({"OpenSession", "GetShortECRStatus"}));
    QCOMPARE(Lines(), QStringList());
}

void TestFN::updateKeysText_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // Status 8 and 10 both report two keys with code 0; 10 adds bit 1, which appends the support
    // sentence on its own line.
    QTest::newRow("two keys") << 0 << 8 << "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ";
    QTest::newRow("two keys, bit 1")
        << 0 << 10
        << "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ\nОбновление ключей проверки не выполнено. Обратитесь "
           "в службу технической поддержки";
    // Status 1 (bit 0) appends the shorter sentence without the support advice; with status 0,
    // only the text for the code is returned.
    QTest::newRow("bit 0") << 254 << 1
                           << "Обновление не требуется\nОбновление ключей проверки не выполнено.";
    QTest::newRow("no link") << 255 << 0 << "НЕТ СВЯЗИ";
    QTest::newRow("FN error") << 3 << 0 << "Отказ ФН";
}

void TestFN::updateKeysText() {
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // Static, so the text is checked without a page or driver.
    QCOMPARE(TfmFN::UpdateKeysText(code, status), expected);
}

void TestFN::openSessionShowsKeyState() {
    // OpenSession is not scripted here; the key state comes from GetShortECRStatus. The heading
    // comes first, then UpdateKeysText(0, 10) split at its newline.
    F.Fake->Answer(MethodId::GetShortECRStatus, 0,
                   {{PropertyId::UpdateKeysResultCode, 0}, {PropertyId::UpdateKeysStatus, 10}});
    Click("btnOpenSession");
    QCOMPARE(Lines(),
             QStringList({"Состояние обновления ключей:", "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ",
                          "Обновление ключей проверки не выполнено. Обратитесь в службу "
                          "технической поддержки"}));
}

void TestFN::keyUpdateCommand_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    // The reply is read from TransferBytes as hex text; "02" gives two keys, "FF" no server, and a
    // two-byte "05 00" the unknown text.
    QTest::newRow("two") << "02"
                         << QStringList{"Результат обновления ключей ОКП: ",
                                        "Успешно. 2 ключа обновлено"};
    QTest::newRow("no server") << "FF"
                               << QStringList{"Результат обновления ключей ОКП: ",
                                              "Нет связи с сервером ОКП"};
    QTest::newRow("unknown") << "05 00"
                             << QStringList{"Результат обновления ключей ОКП: ",
                                            "Неизвестный ответ"};
    // An empty reply prints nothing, not even the heading.
    QTest::newRow("empty") << "" << QStringList();
}

void TestFN::keyUpdateCommand() {
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    F.Fake->Answer(MethodId::ExchangeBytes, 0, {{PropertyId::TransferBytes, answer}});
    Click("btnUpdateKeys");
    // Checks the command bytes the page sends, whatever the reply is.
    QVERIFY(F.Fake->Log().contains(QStringLiteral("Set TransferBytes=FE E1 5A 3C 96 0F")));
    QCOMPARE(Lines(), expected);
}

void TestFN::closeFiscalMode_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
}

void TestFN::closeFiscalMode() {
    QFETCH(bool, confirmed);
    QStringList asked;
    // Replaces the confirmation dialog; it records the caption and text and returns the row's
    // answer.
    FPage->Confirm = [&](const QString& caption, const QString& text) {
        asked << caption << text;
        return confirmed;
    };
    FPage->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->setPlainText(QStringLiteral("old"));
    F.Fake->Answer(MethodId::FNCloseFiscalMode, 0,
                   {{PropertyId::DocumentNumber, 99}, {PropertyId::FiscalSign, quint32(5)}});
    Click("btnFNCloseFiscalMode");
    // Note the "\r\n" inside the text; the question is asked in both rows.
    QCOMPARE(asked, QStringList({"Закрытие фискального режима?",
                                 "Вы уверены, что хотите произвести закрытие фискального "
                                 "режима?\r\nДанное действие необратимо."}));
    if (confirmed) {
        QCOMPARE(F.Fake->Calls(), QStringList({"FNCloseFiscalMode"}));
        QCOMPARE(Lines(), QStringList({L("Номер ФД", "99"), L("Фискальный признак", "5")}));
    } else {
        // Cancelling makes no driver call and leaves Memo untouched, so the page clears it only
        // after confirmation.
        QCOMPARE(F.Fake->Calls(), QStringList());
        QCOMPARE(Lines(), QStringList({"old"}));
    }
}

void TestFN::badNumberStopsBeforeCall_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("button");
    // The find and barcode buttons both read edtDocumentNumber.
    QTest::newRow("request type") << "edtRequestType"
                                  << "btnFNResetState";
    QTest::newRow("find") << "edtDocumentNumber"
                          << "btnFNFindDocument";
    QTest::newRow("QR") << "edtDocumentNumber"
                        << "btnFNReadFiscalBarcode";
}

void TestFN::badNumberStopsBeforeCall() {
    QFETCH(QString, edit);
    QFETCH(QString, button);
    // Typed past the key filter, e.g. pasted with the dot the filter lets in.
    FPage->findChild<QLineEdit*>(edit)->setText(QStringLiteral("1.5"));
    FPage->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->setPlainText(QStringLiteral("old"));
    Click(button.toLatin1().constData());
    // No call is made and the message quotes the text as typed, yet Memo is already empty, so the
    // page clears it before checking the number.
    QCOMPARE(F.Fake->Calls(), QStringList());
    QCOMPARE(F.Shown, QStringList({"\"1.5\" не является целым числом"}));
    QCOMPARE(Lines(), QStringList());
}

void TestFN::barcodeReplacesMemo() {
    FPage->findChild<QLineEdit*>(QStringLiteral("edtDocumentNumber"))
        ->setText(QStringLiteral("12"));
    F.Fake->Answer(MethodId::FNReadFiscalBarcode, 0,
                   {{PropertyId::BarCode, QStringLiteral("t=20250201T1020&s=1.00")}});
    Click("btnFNReadFiscalBarcode");
    // The log holds exactly the number set and the one call, nothing else.
    QCOMPARE(F.Fake->Log(), QStringList({"Set DocumentNumber=12", "Call FNReadFiscalBarcode"}));
    // The barcode replaces the whole Memo as a single line.
    QCOMPARE(Lines(), QStringList({"t=20250201T1020&s=1.00"}));
}

void TestFN::countersSyncKeepsMemo() {
    FPage->findChild<QPlainTextEdit*>(QStringLiteral("Memo"))->setPlainText(QStringLiteral("old"));
    // Unlike the queries above, a failing counters sync leaves the old Memo text in place.
    F.Fake->Answer(MethodId::FNCountersSync, 80);
    Click("btnFNCountersSync");
    QCOMPARE(F.Fake->Calls(), QStringList({"FNCountersSync"}));
    QCOMPARE(Lines(), QStringList({"old"}));
}

void TestFN::saveWritesUtf8() {
    F.Fake->Answer(MethodId::FNGetSerial, 0,
                   {{PropertyId::SerialNumber, QStringLiteral("9999078900001234")}});
    // Fills Memo with one known line to save.
    Click("btnFNGetSerial");
    // The directory and file are removed when dir leaves scope at the end of the test.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fn.txt"));
    // Replaces the save dialog so the handler writes to the temporary path.
    FPage->SaveFileName = [&] { return file; };
    Click("btnSave");
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Expected bytes are UTF-8 and end with a newline after the last line.
    QCOMPARE(f.readAll(), (L("Номер ФН", "9999078900001234") + QLatin1Char('\n')).toUtf8());
}

// A fresh storage of the embedded register: set up, not fiscal, no shift,
// no document; its date is the clock's and its number the one the storage
// gives on its own request.
void TestFN::virtualRegister() {
    // Drops the scripted driver and the class override so the new page binds to the embedded
    // register instead of F.
    FreeDriver();
    qunsetenv("LEDGRA_CLASS");
    FPage = std::make_unique<TfmFN>();
    // Dates are sampled before and after the click so a run crossing midnight still passes.
    const QString before = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    Click("btnFNGetStatus");
    const QString after = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(F.Shown, QStringList());
    // The register is asked for its own number, which the report's "Номер ФН" line must match.
    QCOMPARE(Driver().FNGetSerial(), 0);
    const QString fnNumber = Driver().SerialNumber();
    QCOMPARE(fnNumber.size(), 16);
    QStringList lines = Lines();
    QCOMPARE(lines.size(), 15);
    const QString dateLine = lines.takeAt(12);
    QVERIFY2(dateLine.startsWith(L("Дата и время ФН", before)) ||
                 dateLine.startsWith(L("Дата и время ФН", after)),
             qPrintable(dateLine));
    // The remaining fourteen lines are the fresh-storage values: life state 1 sets only the first
    // flag, and document, data, session and warning values are all zero.
    QCOMPARE(lines, (QStringList{Separator(), L("Состояние фазы жизни", "01h, 1"), Separator(),
                                 L("  Проведена настройка ФН", "[да]"),
                                 L("  Открыт фискальный режим", "[нет]"),
                                 L("  Закрыт фискальный режим", "[нет]"),
                                 L("  Закончена передача фискальных данных в ОФД", "[нет]"),
                                 Separator(), L("Текущий документ", "00h, Нет открытого документа"),
                                 L("Данные документа", "00h, Нет данных документа"),
                                 L("Состояние смены", "00h, Смена закрыта"),
                                 L("Флаги предупреждения", "00h, 0"), L("Номер ФН", fnNumber),
                                 L("Номер последнего ФД", "0")}));
}

QTEST_MAIN(TestFN)
#include "tst_fn.moc"
