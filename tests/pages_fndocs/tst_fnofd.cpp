// The page "ОФД": the exchange status block, the extended status with the
// exchange log and the network settings read from the tables, the ticket,
// and the notification transfer lines.

#include "pages/fndocs/fmuFNOFD.h"
#include "tests/support/PageTestSupport.h"

#include <QLocale>

namespace {

using P = PropertyId;

// Model parameters by number: the cash-core flag a boolean, the rest 0 (the
// FN and OFD tables keep their numbers).
class TModelFake : public FakeLedgra {
public:
    // Intercepts ReadModelParamValue only: before the base handling it presets the value the page
    // will read, CashCore for the cash-core parameter and "0" for the rest.
    int Invoke(MethodId id) override {
        if (id == MethodId::ReadModelParamValue) {
            const bool cashCore =
                Get(P::ModelParamNumber).toInt() == Ledgra::ModelParam::CapCashCore;
            Preset(P::ModelParamValue,
                   cashCore ? QVariant(CashCore) : QVariant(QStringLiteral("0")));
        }
        // The base Invoke still runs for every method, so queued answers and the call log work as
        // usual.
        return FakeLedgra::Invoke(id);
    }
    bool CashCore = false;
};

// The text after "label" on a line (labels are padded).
QString After(const QStringList& lines, const QString& label) {
    for (const QString& line : lines)
        if (line.trimmed().startsWith(label.trimmed())) {
            const int colon = int(line.indexOf(QLatin1String(": ")));
            return line.mid(colon + 2);
        }
    return QStringLiteral("<none: %1>").arg(label);
}

} // namespace

class TestFNOFD : public QObject {
    Q_OBJECT
    TFakeDriver<TModelFake> F{"{TEST-FAKE-FNOFD}"};

    // Queues one answer for the status request; only the day of Date and the clock of Time reach
    // the output, as 02.03.2024 09:08:07.
    void AnswerStatus(int status) {
        F.Fake->Answer(MethodId::FNGetInfoExchangeStatus, 0,
                       {{P::InfoExchangeStatus, status},
                        {P::MessageState, 1},
                        {P::MessageCount, 4},
                        {P::DocumentNumber, 17},
                        {P::Date, QDateTime(QDate(2024, 3, 2), QTime(0, 0))},
                        {P::Time, QDateTime(QDate(1899, 12, 30), QTime(9, 8, 7))}});
    }

private slots:
    void initTestCase() {
        // Fixes the default locale, so date texts do not depend on the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        F.Register();
    }
    void init() { F.Init(); }
    void cleanup() { F.Cleanup(); }

    void exchangeStatus() {
        TfmFNOFD page;
        // 3 has bits 0 and 1 set, so the transport connection and the message for the operator
        // read [да], and the other four flags read [нет].
        AnswerStatus(3);
        Click(page, "btnFNGetInfoExchangeStatus");
        const QStringList lines = MemoLines(page);
        const QString sep = QStringLiteral(" ") + QString(40, QLatin1Char('-'));
        // Separators, the status line and the flag and queue lines make 14 lines.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[0], sep);
        QCOMPARE(lines[1], QStringLiteral(" Статус инф. обмена      : 3h"));
        QCOMPARE(lines[2], sep);
        QCOMPARE(lines[3], QStringLiteral(" Транспортное соединение установлено     : [да]"));
        QCOMPARE(After(lines, "Есть сообщение для передачи в ОФД"), QStringLiteral("[да]"));
        for (const char* label :
             {"Ожидание ответного сообщения от ОФД", "Есть команда от ОФД",
              "Изменились настройки соединения с ОФД", "Ожидание ответа на команду от ОФД"})
            QCOMPARE(After(lines, label), QStringLiteral("[нет]"));
        QCOMPARE(After(lines, "Состояние чтения сообщения"), QStringLiteral("[да]"));
        QCOMPARE(After(lines, "Количество сообщений для ОФД"), QStringLiteral("4"));
        QCOMPARE(After(lines, "Номер документа для ОФД первого в очереди"), QStringLiteral("17"));
        QCOMPARE(After(lines, "Дата и время документа для ОФД первого в очереди"),
                 QStringLiteral("02.03.2024 09:08:07"));
        // Two hexadecimal digits when needed, upper case.
        AnswerStatus(0x2C);
        Click(page, "btnFNGetInfoExchangeStatus");
        QCOMPARE(MemoLines(page)[1], QStringLiteral(" Статус инф. обмена      : 2Ch"));
    }

    void cashCoreShowsOnlyTheBlock() {
        TfmFNOFD page;
        F.Fake->CashCore = true;
        AnswerStatus(0);
        Click(page, "btnFNGetInfoExchangeStatusEx");
        // With the cash-core flag set, the extended button shows only the 14-line block and reads
        // no tables.
        QCOMPARE(MemoLines(page).size(), 14);
        QCOMPARE(F.Fake->CallCount(MethodId::ReadTable), 0);
    }

    void extendedStatus() {
        TfmFNOFD page;
        // Replaces the service query, so the last line reports the service as running.
        page.ServiceState = [] { return TServiceState::Running; };
        AnswerStatus(1);
        // Table 20: flag 0 with code 3 is still no error; one log text.
        F.Fake->Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldInteger, 0}});
        F.Fake->Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldInteger, 3}});
        F.Fake->Answer(MethodId::ReadTable, 0, {{P::ValueOfFieldString, "Нет связи"}});
        F.Fake->DefaultAnswer(MethodId::ReadTable, 0,
                              {{P::ValueOfFieldInteger, 0}, {P::ValueOfFieldString, ""}});
        Click(page, "btnFNGetInfoExchangeStatusEx");
        const QStringList tail = MemoLines(page).mid(14);
        const QString sep = QStringLiteral(" ") + QString(40, QLatin1Char('-'));
        QCOMPARE(tail, (QStringList{sep,
                                    " Лог обмена с ОФД",
                                    sep,
                                    " Код ответа ОФД: 0, Нет ошибок",
                                    " Нет связи",
                                    sep,
                                    " Параметры обмена с ОФД",
                                    sep,
                                    " ИНН ОФД    : ",
                                    " Сервер ОФД : ",
                                    " Порт ОФД   : 0",
                                    "",
                                    " IP KKT     : Динамический",
                                    " IP ККТ     : 0.0.0.0",
                                    "",
                                    " Socks5 клиент: Выключен",
                                    " IP Socks5  : 0.0.0.0",
                                    " Порт Socks5: 0",
                                    "",
                                    " enrolwiz    : Служба запущена"}));
    }

    void ofdErrorTexts_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // With flag 0 the code is ignored; with flag 1 codes 1 to 6 have texts, and 0 or 7 read as
        // unknown.
        QTest::newRow("no flag") << 0 << 5 << "0, Нет ошибок";
        QTest::newRow("first") << 1 << 1 << "1, Неверный фискальный признак";
        QTest::newRow("last") << 1 << 6 << "6, Неверный ИНН ОФД";
        QTest::newRow("unknown") << 1 << 7 << "7, Неизвестный код ошибки";
        QTest::newRow("zero code") << 1 << 0 << "0, Неизвестный код ошибки";
    }
    void ofdErrorTexts() {
        QFETCH(int, flag);
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(TfmFNOFD::OFDErrorToStr(flag, code), text);
    }

    void ticket() {
        TfmFNOFD page;
        Find<QLineEdit>(page, "edtDocumentNumber")->setText("12");
        // The four-byte length keeps the zero byte inside the sign; the page shows the bytes as
        // upper-case hex separated by spaces.
        F.Fake->Answer(MethodId::FNGetOFDTicketByDocNumber, 0,
                       {{P::Date, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
                        {P::Time, QDateTime(QDate(1899, 12, 30), QTime(3, 4, 5))},
                        {P::FiscalSignOFD, QString::fromLatin1("\x01\xAB\x00\xFF", 4)},
                        {P::DocumentNumber, 12}});
        Click(page, "btnFNGetOFDTicketByDocNumber");
        const QStringList lines = MemoLines(page);
        // The page passes the number from the edit box to the driver before the request.
        QCOMPARE(F.Fake->Log().first(), QStringLiteral("Set DocumentNumber=12"));
        QCOMPARE(lines[1], QStringLiteral("Квитанция"));
        QCOMPARE(After(lines, "Дата и время"), QStringLiteral("02.01.2024 03:04:05"));
        QCOMPARE(After(lines, "Фискальный признак ОФД"), QStringLiteral("01 AB 00 FF"));
        QCOMPARE(After(lines, "Номер ФД"), QStringLiteral("12"));

        // A value that is not a number stops the page before any driver call, and exactly one
        // message is shown.
        Find<QLineEdit>(page, "edtDocumentNumber")->setText("x");
        F.Fake->ClearLog();
        Click(page, "btnFNGetOFDTicketByDocNumber");
        QVERIFY(F.Fake->Calls().isEmpty());
        QCOMPARE(F.Shown.size(), 1);
    }

    void notificationTransfer() {
        TfmFNOFD page;
        // State 2, three queued notifications, number 8, and 12 for the storage fill, which the
        // page shows as a percentage.
        F.Fake->Answer(MethodId::FNGetKMServerExchangeStatus, 0,
                       {{P::MessageState, 2},
                        {P::MessageCount, 3},
                        {P::MessageNumber, 8},
                        {P::FreeMemorySize, 12}});
        Click(page, "btnFNGetKMServerExchangeStatus");
        QCOMPARE(MemoLines(page),
                 (QStringList{
                     "Состояние передачи уведомлений   : 2, ожидание квитанции на уведомление",
                     "Количество уведомлений в очереди : 3", "Номер текущего уведомления       : 8",
                     "Дата и время текущего уведомления: на все уведомления получена квитанция",
                     "Заполн. обл. хранения уведомлений  : 12%"}));
    }
};

QTEST_MAIN(TestFNOFD)
#include "tst_fnofd.moc"
