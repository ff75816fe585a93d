// The X5 exchange files: the three files the wizard writes against files made
// from their published line lists, the registration parameter file read from
// the customer's real encodings, and the files it refuses without touching the
// registration data.

#include "platform/LedgraErrors.h"
#include "wizard/registration/untX5Files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray Fixture(const char* name) {
    // X5_DATA_DIR is supplied at build time; a missing fixture aborts the whole run through qFatal
    // instead of failing one test.
    QFile file(QStringLiteral(X5_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so refusedWrites can compare a file
    // that was never created with QByteArray().
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // On failure QVERIFY records it and returns from this helper only; the calling test then goes
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The text of the error the call raised; empty when it raised none.
template <class F> QString ErrorOf(F&& call) {
    // Only EError is caught; any other exception leaves the test function.
    try {
        call();
    } catch (const EError& e) {
        return e.Message();
    }
    return QString();
}

// The same timestamp is written into every record, so the written files can match the fixtures
// byte for byte.
const QDateTime kStamp(QDate(2025, 3, 5), QTime(9, 7, 3));

// The record behind reg_report.txt: a re-registration with a new fiscal
// storage.
TRegParams ReportRecord() {
    TRegParams r;
    r.FirstTime = false;
    r.NewFN = true;
    r.User = U("ООО \"Ромашка\"");
    r.Address = U("127000, г. Москва, ул. Лесная, д. 5");
    r.INN = U("1234567894");
    r.RNM = U("0000000001002345");
    r.KKTSerial = U("0001");
    // 4 | 16 is 20; the report keeps only the lowest set bit, so reading it back gives 4, as
    // writtenFiles checks.
    r.TaxSystem = 4 | 16; // the lowest bit is written
    r.GameSign = true;
    r.Agent = 0b0101;
    r.PayTerminalSign = true;
    r.ExciseSign = true;
    r.DocType = 2;
    r.WorkMode = 0b100101;
    r.AutomatNumber = U("А-7");
    r.OFDINN = U("7701234567");
    r.ReasonCode = 1;
    r.PayPlace = U("Магазин №12");
    r.TaxOfficeURL = U("www.nalog.gov.ru");
    r.SenderEmail = U("kassa@example.org");
    r.OFDName = U("ООО \"Оператор данных\"");
    r.FFD = 2;
    r.FNSerial = U("9999078900012345");
    r.DateTime = kStamp;
    r.DocNumber = 321;
    r.FiscalSign = U("1234567890");
    r.Cashier = U("Старший кассир Иванова Ё.");
    return r;
}

// Every field a refused file must leave as it was.
QStringList Snapshot(const TRegParams& r) {
    // Built as a list of strings so QCOMPARE reports the first entry that differs; the numeric
    // masks and the OFD server and port are added as entries of their own next to both line lists.
    return X5RegReportLines(r) + X5RegParamsLines(r) +
           QStringList{QString::number(r.TaxSystem),
                       QString::number(r.Agent),
                       QString::number(r.WorkMode),
                       QString::number(r.WorkModeEx),
                       r.OFDServer,
                       QString::number(r.OFDPort)};
}

// A record as a run leaves it before the file is read.
TRegParams Before() {
    // The OFD server and port hold values a refused file must keep; KKTSerial has no key in the
    // parameter file, so regParamsEncodings expects it unchanged.
    TRegParams r;
    r.User = U("прежний пользователь");
    r.OFDServer = U("old.example");
    r.OFDPort = 1;
    r.KKTSerial = U("0001");
    return r;
}

QByteArray ToUtf16Le(const QString& text) {
    // Writes the FF FE byte-order mark, then each UTF-16 unit low byte first, e.g. U+0410 becomes
    // 10 04.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The 1251 fixture with one line replaced (found by its beginning), or
// removed when the replacement is null.
QByteArray Edited(const QByteArray& from, const QByteArray& to) {
    QByteArray bytes = Fixture("reg_params_1251.txt");
    // The line is searched for after a "\r\n", so it must start a line and cannot be the first
    // one; when nothing matches, indexOf gives -1 and at becomes 1, which the check below rejects.
    const qsizetype at = bytes.indexOf("\r\n" + from) + 2;
    const qsizetype end = bytes.indexOf("\r\n", at);
    if (at < 2 || end < 0)
        qFatal("no such line");
    if (to.isNull())
        bytes.remove(at, end + 2 - at);
    else
        bytes.replace(at, end - at, to);
    return bytes;
}

QByteArray Cp1251(const char* utf8) {
    // Encodes a single line and drops its two-byte line end, leaving just the line's bytes to
    // search for or insert into the fixture.
    return EncodeX5Text({U(utf8)}).chopped(2);
}

} // namespace

class TestX5Files : public QObject {
    Q_OBJECT

private slots:
    void writtenFiles_data();
    void writtenFiles();
    void reasonLine_data();
    void reasonLine();
    void regParamsEncodings_data();
    void regParamsEncodings();
    void valueRules_data();
    void valueRules();
    void refusedFiles_data();
    void refusedFiles();
    void refusedWrites_data();
    void refusedWrites();
    void fileName_data();
    void fileName();
    void regStep_data();
    void regStep();
};

// Each file the wizard writes, byte for byte against a file made from the
// published line list, and read back into what was written.
void TestX5Files::writtenFiles_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("register parameters") << 0 << "kkt_params.txt";
    QTest::newRow("archive closing") << 1 << "close_fn.txt";
    QTest::newRow("registration report") << 2 << "reg_report.txt";
}

void TestX5Files::writtenFiles() {
    QFETCH(int, kind);
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    // Pre-fills the target with 4000 bytes so the byte comparison at the end fails if a save only
    // overwrote the start of an older file.
    WriteBytes(path, QByteArray(4000, 'x')); // a longer old file is replaced whole

    if (kind == 0) {
        const TX5KKTParamsRec rec{U("12"),      U("0001"), U("ККТ-Ф 01"), U("9999078900012345"),
                                  X5FNModel(2), U("45"),   U("А-7")};
        SaveX5KKTParams(path, rec);
        // The file must read back into a record equal to the one saved.
        QCOMPARE(ParseX5KKTParams(ReadX5File(path)), rec);
    } else if (kind == 1) {
        TX5CloseFNRec rec;
        rec.UserName = U("ООО \"Ромашка\"");
        rec.Address = U("127000, г. Москва, ул. Лесная, д. 5");
        rec.PayPlace = U("Магазин №12");
        rec.INN = U("1234567894");
        rec.RNM = U("0000000001002345");
        rec.KKTSerial = U("0001");
        rec.FFD = 2;
        rec.SessionNumber = 17;
        rec.Cashier = U("Старший кассир Иванова Ё.");
        rec.FNSerial = U("9999078900012345");
        rec.DateTime = kStamp;
        rec.DocNumber = 321;
        rec.FiscalSign = U("1234567890");
        SaveX5CloseFN(path, rec);
        QCOMPARE(ParseX5CloseFN(ReadX5File(path)), rec);
    } else {
        const TRegParams rec = ReportRecord();
        SaveX5RegReport(path, rec);
        TRegParams back;
        // The report lines depend on these two flags, as reasonLine shows, so they are copied into
        // back before the two line lists are compared.
        back.FirstTime = rec.FirstTime;
        back.NewFN = rec.NewFN;
        ParseX5RegReport(ReadX5File(path), back);
        QCOMPARE(X5RegReportLines(back), X5RegReportLines(rec));
        QCOMPARE(back.DateTime, kStamp);
        QCOMPARE(back.ReasonCode, 1);
        QCOMPARE(back.TaxSystem, quint8(4)); // the report names one system
    }
    // The saved bytes must equal the fixture for every kind.
    QCOMPARE(ReadBytes(path), Fixture(qPrintable(fixture)));
}

// The reason line belongs to re-registrations only; the report falls back to
// the default addresses when the record has none.
void TestX5Files::reasonLine_data() {
    QTest::addColumn<bool>("firstTime");
    QTest::addColumn<bool>("newFN");
    QTest::addColumn<QString>("reasonLine"); // empty: no such line
    QTest::newRow("first registration") << true << false << QString();
    QTest::newRow("new fiscal storage") << false << true << U("Код причины перерегистрации: 1");
    QTest::newRow("change of details") << false << false << U("Код причины перерегистрации: 3");
}

void TestX5Files::reasonLine() {
    QFETCH(bool, firstTime);
    QFETCH(bool, newFN);
    QFETCH(QString, reasonLine);
    TRegParams r = ReportRecord();
    r.FirstTime = firstTime;
    r.NewFN = newFN;
    r.ReasonCode = newFN ? 1 : 3;
    // With both cleared, the lines must still name the tax office site and kX5SenderEmail as
    // defaults.
    r.TaxOfficeURL.clear();
    r.SenderEmail.clear();
    const QStringList lines = X5RegReportLines(r);
    const QStringList reason = lines.filter(QRegularExpression(QStringLiteral("^Код причины")));
    QCOMPARE(reason, reasonLine.isEmpty() ? QStringList() : QStringList{reasonLine});
    // 39 lines without the reason line and 40 with it.
    QCOMPARE(lines.size(), reasonLine.isEmpty() ? 39 : 40);
    QVERIFY(lines.contains(U("адрес сайта ФНС: www.nalog.gov.ru")));
    QVERIFY(lines.contains(U("адрес электронной почты отправителя чека: ") +
                           QLatin1String(kX5SenderEmail)));
}

// One registration parameter file in the encodings the customer's systems
// produce reads the same.
void TestX5Files::regParamsEncodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray cp1251 = Fixture("reg_params_1251.txt");
    const QByteArray utf8 = Fixture("reg_params_utf8_bom.txt");
    QTest::newRow("1251, no byte-order mark") << cp1251;
    QTest::newRow("UTF-8 with a byte-order mark") << utf8;
    // The UTF-16 row is built from the UTF-8 fixture minus its three-byte byte-order mark, so all
    // four rows carry the same text.
    QTest::newRow("UTF-16 with a byte-order mark") << ToUtf16Le(QString::fromUtf8(utf8.mid(3)));
    QTest::newRow("1251 with bare line feeds") << QByteArray(cp1251).replace("\r\n", "\n");
}

void TestX5Files::regParamsEncodings() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("params.txt"));
    WriteBytes(path, bytes);
    TRegParams r = Before();
    // Starting from 255 proves the file's value replaces the field rather than being OR-ed into
    // it; OR-ing would leave 255 instead of 0b0101.
    r.WorkModeEx = 255; // as the work-type step leaves it
    LoadX5RegParams(path, r);

    QCOMPARE(r.User, U("ООО \"Ромашка\""));
    // "АДРЕС" matches in any case; neither the site's line before it nor a
    // second address line after it.
    QCOMPARE(r.Address, U("127000, г. Москва, ул. Лесная, д. 5"));
    QCOMPARE(r.INN, U("1234567894"));
    QCOMPARE(r.RNM, U("0000000001002345"));
    QCOMPARE(r.TaxSystem, quint8(32));
    QCOMPARE(r.Agent, quint8(0b1010));
    QCOMPARE(r.WorkMode, quint8(0b110001));
    QCOMPARE(r.WorkModeEx, quint8(0b0101)); // excise goods, lottery
    QVERIFY(r.LotterySign && r.ExciseSign && r.PayTerminalSign);
    QVERIFY(!r.GameSign && !r.DeliveryTradeSign && !r.PrinterInAutomat);
    QCOMPARE(r.PayPlace, U("Магазин №12, зал «Всё для дома»"));
    QCOMPARE(r.OFDName, U("ООО \"Оператор данных\""));
    QCOMPARE(r.OFDINN, U("7701234567"));
    QCOMPARE(r.OFDServer, U("ofd.example.net"));
    QCOMPARE(r.OFDPort, 7777);
    QCOMPARE(r.KKTSerial, U("0001")); // not in the file: kept

    // Written back and read again, the file gives the same record.
    TRegParams again = Before();
    // Encoding and decoding the written lines in memory must give a record whose snapshot matches
    // the one read from the file.
    ParseX5RegParams(DecodeX5Text(EncodeX5Text(X5RegParamsLines(r))), again);
    QCOMPARE(Snapshot(again), Snapshot(r));
}

// How one line's value is taken.
void TestX5Files::valueRules_data() {
    // Each row replaces the fixture's line that begins with "АДРЕС:" in exactly those bytes; only
    // the address is checked.
    QTest::addColumn<QByteArray>("line"); // replaces the address line
    QTest::addColumn<QString>("address");
    // One blank after the first colon is dropped if present, and everything after it is kept as it
    // stands, e.g. "Адрес:  ул. Лесная" gives " ул. Лесная", including later colons and trailing
    // blanks.
    QTest::newRow("no blank after the colon") << Cp1251("Адрес:ул. Лесная") << U("ул. Лесная");
    QTest::newRow("two blanks keep one") << Cp1251("Адрес:  ул. Лесная") << U(" ул. Лесная");
    QTest::newRow("a second colon is kept")
        << Cp1251("адрес: корп. 2: кв. 5") << U("корп. 2: кв. 5");
    QTest::newRow("trailing blanks are kept") << Cp1251("адрес: д. 5  ") << U("д. 5  ");
}

void TestX5Files::valueRules() {
    QFETCH(QByteArray, line);
    QFETCH(QString, address);
    TRegParams r;
    ParseX5RegParams(DecodeX5Text(Edited(Cp1251("АДРЕС:"), line)), r);
    QCOMPARE(r.Address, address);
}

// A refused file names the key or the line and leaves the record as it was.
void TestX5Files::refusedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray utf8 = Fixture("reg_params_utf8_bom.txt");
    const QByteArray cp1251 = Fixture("reg_params_1251.txt");

    // A missing key names the key; an empty file fails at the first key expected, and a file cut
    // short names the first key it lacks.
    QTest::newRow("missing key") << Edited(Cp1251("Порт:"), QByteArray())
                                 << U("Не найден атрибут файла: Порт");
    QTest::newRow("empty file") << QByteArray()
                                << U("Не найден атрибут файла: наименование пользователя");
    QTest::newRow("cut after a line") << cp1251.left(cp1251.indexOf(Cp1251("системы")))
                                      << U("Не найден атрибут файла: системы налогообложения");
    QTest::newRow("port not a number") << Edited(Cp1251("Порт:"), Cp1251("Порт: 77x"))
                                       << U("Некорректное значение атрибута файла\"Порт\": 77x");
    // 70000 is larger than a TCP port can be, so it is refused like text that is not a number.
    QTest::newRow("port out of range") << Edited(Cp1251("Порт:"), Cp1251("Порт: 70000"))
                                       << U("Некорректное значение атрибута файла\"Порт\": 70000");
    // Tax system values 6 and -1 are both refused with the value quoted.
    QTest::newRow("tax system 6") << Edited(Cp1251("системы"), Cp1251("системы налогообложения: 6"))
                                  << U("Некорректная система налогообложения: 6");
    QTest::newRow("tax system -1")
        << Edited(Cp1251("системы"), Cp1251("системы налогообложения: -1"))
        << U("Некорректная система налогообложения: -1");
    QTest::newRow("flag neither 0 nor 1")
        << Edited(Cp1251("признак шифрования"), Cp1251("признак шифрования: да"))
        << U("Некорректное значение атрибута файла\"признак шифрования\": да");
    QTest::newRow("UTF-8 without a byte-order mark")
        << utf8.mid(3)
        << U("Файл в кодировке UTF-8 без метки порядка байтов, а не "
             "Windows-1251, строка 1");
    QTest::newRow("UTF-16 without a byte-order mark")
        << ToUtf16Le(QString::fromUtf8(utf8.mid(3))).mid(2)
        << U("Файл не в кодировке Windows-1251, строка 1");
    QTest::newRow("byte 1251 leaves undefined")
        << Edited(Cp1251("Сервер ОФД:"), Cp1251("Сервер ОФД: ofd") + "\x98")
        << U("Файл не в кодировке Windows-1251, строка 28");
    QTest::newRow("1251 line in a UTF-8 file")
        << utf8 + Cp1251("место расчетов: склад") + "\r\n"
        << U("Файл повреждён: неверная последовательность байтов UTF-8, строка 31");
    QTest::newRow("UTF-8 file cut inside a letter")
        << utf8.left(utf8.indexOf("\r\n" + QByteArray("Порт")) + 2) + "\xD0"
        << U("Файл повреждён: неверная последовательность байтов UTF-8, строка 29");
    QTest::newRow("UTF-16 file cut inside a character")
        << ToUtf16Le(QString::fromUtf8(utf8.mid(3))).chopped(1)
        << U("Файл обрезан: нечётное число байтов UTF-16, строка 30");
}

void TestX5Files::refusedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("params.txt"));
    WriteBytes(path, bytes);
    TRegParams r = Before();
    // Taken before the load; the record must equal it afterwards, so a refused file changes no
    // field.
    const QStringList before = Snapshot(r);
    QCOMPARE(ErrorOf([&] { LoadX5RegParams(path, r); }), error);
    QCOMPARE(Snapshot(r), before);
}

// A value the file cannot hold refuses the write before the old file is
// touched; a folder that cannot take the file says so.
void TestX5Files::refusedWrites_data() {
    QTest::addColumn<QString>("cashier");
    QTest::addColumn<QString>("folder"); // below the temporary folder
    QTest::addColumn<QString>("error");
    QTest::newRow("letter outside 1251")
        << U("Кассир 中") << QString()
        << U("Символ \"中\" не представим в кодировке Windows-1251, строка 12");
    QTest::newRow("line break in a value") << U("Кассир\r\nТип документа: 1") << QString()
                                           << U("Недопустимый символ в значении, строка 12");
    QTest::newRow("missing folder") << U("Кассир") << U("no/such") << QString();
}

void TestX5Files::refusedWrites() {
    QFETCH(QString, cashier);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(folder.isEmpty() ? QStringLiteral("close.txt")
                                                       : folder + QStringLiteral("/close.txt"));
    const QByteArray old = Fixture("close_fn.txt");
    // The old file exists only in rows that write into the temporary folder itself.
    if (folder.isEmpty())
        WriteBytes(path, old);
    TX5CloseFNRec rec;
    rec.Cashier = cashier;
    const QString expected = error.isEmpty() ? U("Не удалось сохранить файл ") + path : error;
    QCOMPARE(ErrorOf([&] { SaveX5CloseFN(path, rec); }), expected);
    // A refused write leaves the old bytes intact; in the missing folder no file appears, and
    // ReadBytes gives an empty array.
    QCOMPARE(ReadBytes(path), folder.isEmpty() ? old : QByteArray());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
             folder.isEmpty() ? 1 : 0); // no temporary file left behind
}

void TestX5Files::fileName_data() {
    QTest::addColumn<int>("docType");
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    // The name joins the given day, the document type in two digits, the factory code and the
    // serial with "_", e.g. type 2 becomes "02"; '/' and '\\' in the factory code become '_', so
    // "../12\\x" gives ".._12_x".
    QTest::newRow("register parameters") << kX5DocKKTParams << "12"
                                         << "0001"
                                         << "20250305_04_12_0001.txt";
    QTest::newRow("archive closing") << kX5DocCloseFN << "7"
                                     << "0001"
                                     << "20250305_03_7_0001.txt";
    QTest::newRow("re-registration report") << 2 << "12"
                                            << "00000012345678"
                                            << "20250305_02_12_00000012345678.txt";
    QTest::newRow("separators in the factory code") << 1 << "../12\\x"
                                                    << "0001"
                                                    << "20250305_01_.._12_x_0001.txt";
}

void TestX5Files::fileName() {
    QFETCH(int, docType);
    QFETCH(QString, factory);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QCOMPARE(X5FileName(QDate(2025, 3, 5), docType, factory, serial), name);
}

// The X5 registration step's fields into the record.
void TestX5Files::regStep_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("inn");
    QTest::addColumn<bool>("newFN");
    QTest::addColumn<int>("ffdIndex");
    QTest::addColumn<int>("reasonIndex");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("ffd");
    QTest::addColumn<int>("reason");
    // The format list maps index 0 to 1, 1 to 0, and 2 and 3 to themselves; reason index 0, 1 and
    // 2 gives codes 2, 3 and 4, while a new fiscal storage always gives 1.
    QTest::newRow("change of settings, 1.05") << U("Иванова А.") << U("Кассир") << U("1234567894")
                                              << false << 2 << 2 << QString() << 2 << 4;
    QTest::newRow("new storage ignores the reason list")
        << U("Иванова А.") << U("Кассир") << QString() << true << 3 << 2 << QString() << 3 << 1;
    QTest::newRow("released 1.0 is code 1")
        << U("И.") << U("К") << QString() << false << 0 << 0 << QString() << 1 << 2;
    QTest::newRow("1.0 beta is code 0")
        << U("И.") << U("К") << QString() << false << 1 << 1 << QString() << 0 << 3;
    // A name of blanks counts as no name; a refused row expects FFD and ReasonCode to stay 255, as
    // the record built here holds them.
    QTest::newRow("no name") << U("  ") << U("Кассир") << QString() << false << 0 << 0
                             << U("Введите ФИО кассира!") << 255 << 255;
    QTest::newRow("no position") << U("Иванова А.") << QString() << QString() << false << 0 << 0
                                 << U("Введите должность кассира!") << 255 << 255;
    // "1234567890" is refused as the cashier's ИНН, while "1234567894" in the first row is
    // accepted.
    QTest::newRow("bad cashier ИНН") << U("Иванова А.") << U("Кассир") << U("1234567890") << false
                                     << 0 << 0 << U("Некорректный ИНН кассира!") << 255 << 255;
}

void TestX5Files::regStep() {
    QFETCH(QString, name);
    QFETCH(QString, position);
    QFETCH(QString, inn);
    QFETCH(bool, newFN);
    QFETCH(int, ffdIndex);
    QFETCH(int, reasonIndex);
    QFETCH(QString, error);
    QFETCH(int, ffd);
    QFETCH(int, reason);
    TRegParams r;
    r.NewFN = newFN;
    r.Cashier = U("прежний");
    const TX5RegStepInput input{name,       position, inn,        U("www.nalog.gov.ru"),
                                U("a@b.c"), ffdIndex, reasonIndex};
    QCOMPARE(ErrorOf([&] { ApplyX5RegStep(input, r); }), error);
    QCOMPARE(r.FFD, ffd);
    QCOMPARE(r.ReasonCode, reason);
    // On success the cashier becomes position, blank, name, e.g. "Кассир Иванова А."; a refusal
    // keeps the previous value and leaves the ИНН and email fields empty.
    QCOMPARE(r.Cashier, error.isEmpty() ? position + U(" ") + name : U("прежний"));
    QCOMPARE(r.CashierINN, error.isEmpty() ? inn : QString());
    QCOMPARE(r.SenderEmail, error.isEmpty() ? U("a@b.c") : QString());
}

// No widgets are created here, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestX5Files)
#include "tst_x5files.moc"
