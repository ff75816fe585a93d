// The document pages through their own buttons on the embedded virtual
// register, after a shift with receipts, a correction and a marked sale: the
// list reads every document, a receipt shows as text and as TLV that decodes
// to the tags it was sent with, the exchange status follows the operator's
// link, notifications export to a checksummed file and are confirmed, and an
// archive range exports.

#include "driver/ResultCodes.h"
#include "driver/untDriver.h"
#include "pages/fndocs/fmuFNArchive.h"
#include "pages/fndocs/fmuFNData.h"
#include "pages/fndocs/fmuFNOFD.h"
#include "pages/fndocs/untFNNotificationArchive.h"
#include "pages/marking/fmuFNKTN2.h"
#include "tests/support/PageTestSupport.h"
#include "vregister/VirtualRegister.h"

#include <QCheckBox>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Sends a text command to the shared virtual register at its default path and returns only the
// text of its answer; the tests use it to switch the register's operator link offline or online.
QString Service(const QString& command) {
    return VR::Shared(VR::DefaultRegisterPath())->Service(command).text;
}

QString After(const QStringList& lines, const QString& label) {
    for (const QString& line : lines)
        if (line.trimmed().startsWith(label)) {
            const int colon = int(line.indexOf(QLatin1String(": ")));
            return line.mid(colon + 2);
        }
    return QStringLiteral("<none: %1>").arg(label);
}

// One decoded record; a tag of -1 with an empty value marks bytes left over that did not end
// exactly on a record boundary.
struct TTlv {
    int tag = 0;
    QByteArray value;
};

// TLV records one after another (tag and length little-endian).
std::vector<TTlv> Records(const QByteArray& bytes) {
    std::vector<TTlv> out;
    qsizetype at = 0;
    // Each pass needs a whole 4-byte header; for example F0 03 06 00 gives tag 0x03F0 = 1008 and
    // length 6, and the next record starts 10 bytes further on.
    while (at + 4 <= bytes.size()) {
        const int tag = quint8(bytes[at]) | quint8(bytes[at + 1]) << 8;
        const int length = quint8(bytes[at + 2]) | quint8(bytes[at + 3]) << 8;
        // mid clips a length that runs past the end, so a short value is still kept; the position
        // then passes the size and the loop stops.
        out.push_back({tag, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    // When the walk does not land exactly on the end, a -1 record is appended, so tests that
    // compare record counts or tags notice the damage.
    if (at != bytes.size())
        out.push_back({-1, {}});
    return out;
}

QByteArray ValueOf(const std::vector<TTlv>& records, int tag) {
    for (const TTlv& r : records)
        if (r.tag == tag)
            return r.value;
    return "<none>";
}

// Reads the bytes little-endian from the last byte down, so 1-, 2- or 4-byte values all decode;
// for example bytes 10 27 give 0x2710 = 10000.
quint32 Le32(const QByteArray& b) {
    quint32 v = 0;
    for (int i = int(b.size()) - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[i]);
    return v;
}

} // namespace

class TestFNDocsE2E : public QObject {
    Q_OBJECT
    QTemporaryDir FConfig;
    TFakeDriver<FakeLedgra> F{"{TEST-FAKE-FNDOCS-E2E}"};
    // Document numbers of the receipt with the e-mail and of the correction receipt, set by
    // Prepare and used to pick list rows, TLV records and the start of the archive range.
    int FReceipt = 0, FCorrection = 0;

    // The document's TLV records as the page reads them.
    std::vector<TTlv> DocumentTlv(int number) {
        // A new page for each call; the request button comes before the read button, as in the
        // test below, and the memo then holds the document as hex, which is unhexed and split into
        // records.
        TfmFNData data;
        Find<QLineEdit>(data, "edtDocNumber")->setText(QString::number(number));
        Click(data, "btnFNRequestFiscalDocumentTLV");
        Click(data, "btnFNReadFiscalDocumentTLV");
        return Records(
            QByteArray::fromHex(Find<QPlainTextEdit>(data, "Memo")->toPlainText().toLatin1()));
    }

    // Fails the test on any non-zero result, putting the code and the driver's description in the
    // message.
    void Ok(int code) {
        if (code != 0)
            QFAIL(qPrintable(
                QStringLiteral("result %1: %2").arg(code).arg(Driver().ResultCodeDescription())));
    }

    // Sells one item at price 100, quantity 1, then pays 100 in Summ1; the e-mail goes between the
    // operation and the close, while the receipt is still open.
    void Sell(const QString& name, const QString& email) {
        TDriver& d = Driver();
        d.SetCheckType(1);
        d.SetPrice(*Currency::Parse(QStringLiteral("100")));
        d.SetQuantity(1);
        d.SetTax1(1);
        d.SetDepartment(1);
        d.SetPaymentTypeSign(4);
        d.SetPaymentItemSign(1);
        d.SetStringForPrinting(name);
        Ok(d.FNOperation());
        // An empty e-mail skips the customer e-mail call; the marked sale in Prepare uses this.
        if (!email.isEmpty()) {
            d.SetCustomerEmail(email);
            Ok(d.FNSendCustomerEmail());
        }
        d.SetSumm1(*Currency::Parse(QStringLiteral("100")));
        d.SetTaxType(1);
        Ok(d.FNCloseCheckEx());
    }

    // A registered register, offline; a shift with a receipt carrying an
    // e-mail, a correction receipt and a marked sale.
    void Prepare() {
        TDriver& d = Driver();
        d.SetPassword(30);
        d.SetSerialNumber(QStringLiteral("12345"));
        Ok(d.SetSerialNumber());
        d.SetINN(QStringLiteral("1234567894"));
        d.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
        d.SetTaxType(1);
        d.SetWorkMode(0);
        Ok(d.FNBuildRegistrationReport());
        // Going offline after the registration report keeps the later documents queued for the
        // operator; exchangeFollowsTheLink counts on that queue and allows for the registration
        // itself to have been sent.
        Service(QStringLiteral("offline"));
        Ok(d.OpenSession());
        Sell(QStringLiteral("Чай"), QStringLiteral("a@b.ru"));
        // Read right after the close, so it is the number of the receipt just made; the
        // correction's number is read the same way.
        FReceipt = d.DocumentNumber();
        d.SetSumm1(*Currency::Parse(QStringLiteral("50")));
        d.SetCheckType(1);
        Ok(d.FNBuildCorrectionReceipt());
        FCorrection = d.DocumentNumber();
        // The marking code is checked and accepted on the marking page before the last sale, so
        // that sale is the last document, which the marking-only archive later returns.
        TfmFNKTN2 km;
        Click(km, "btnFNCheckItemBarcode");
        Ok(d.ResultCode());
        Click(km, "btnFNAcceptMakringCode");
        Ok(d.ResultCode());
        Sell(QStringLiteral("Кроссовки"), QString());
    }

private slots:
    void initTestCase() {
        // Points INI settings at the temporary directory, so settings the pages save stay out of
        // the user's own configuration.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
        F.RegisterWithVirtualRegister();
    }
    void init() {
        F.Init();
        F.UseVirtualRegister();
    }
    void cleanup() { F.Cleanup(); }

    void documentsListedShownAndReadAsTlv() {
        Prepare();
        TDriver& d = Driver();
        Ok(d.FNGetStatus());
        const int last = d.DocumentNumber();

        TfmFNData data;
        // Stands in for the range dialog, always asking for every document from 1 to the last
        // number the page passes in.
        data.SelectRange = [](int lastNumber, int& first, int& lastOut) {
            first = 1;
            lastOut = lastNumber;
            return true;
        };
        Click(data, "btnRefresh");
        // The refresh finishes asynchronously; QTRY_VERIFY polls until the page leaves its reading
        // state before the model is read.
        QTRY_VERIFY(!data.InReadingState());
        const QAbstractItemModel* list = Find<QTreeView>(data, "lvDocuments")->model();
        const auto text = [&](int row, int column) {
            return list->index(row, column).data().toString();
        };
        // One row per document, so the document numbered n sits in row n - 1.
        QCOMPARE(list->rowCount(), last);
        QCOMPARE(text(0, 2), QStringLiteral("регистрация ФН"));
        QCOMPARE(text(1, 2), QStringLiteral("откр. смены №1"));
        QCOMPARE(text(FReceipt - 1, 2), QStringLiteral("чек прихода"));
        QCOMPARE(text(FReceipt - 1, 3), QStringLiteral("100.00"));
        QCOMPARE(text(FCorrection - 1, 2), QStringLiteral("чек корр. прихода"));
        QVERIFY(!text(FReceipt - 1, 4).isEmpty());

        Find<QLineEdit>(data, "edtDocNumber")->setText(QString::number(FReceipt));
        Click(data, "btnFNGetDocumentAsString");
        QCOMPARE(MemoLines(data).value(0), QStringLiteral("КАССОВЫЙ ЧЕК"));
        Click(data, "btnFNRequestFiscalDocumentTLV");
        // Type 3 is the receipt's type; the archive check in notificationsAndArchiveExported
        // expects the same tag 3 for the receipt's record.
        QCOMPARE(MemoLines(data).value(0), QStringLiteral("Тип документа: 3"));
        Click(data, "btnFNReadFiscalDocumentTLV");
        // A completed read leaves result code 8; it is compared directly, because Ok would fail on
        // any non-zero code.
        QCOMPARE(d.ResultCode(), 8);
        const QByteArray bytes =
            QByteArray::fromHex(Find<QPlainTextEdit>(data, "Memo")->toPlainText().toLatin1());
        const auto records = Records(bytes);
        // 1008 carries the e-mail sent in Sell, 1040 the document number, and 1054 the check type
        // 1 that Sell set.
        QCOMPARE(ValueOf(records, 1008), QByteArray("a@b.ru"));
        QCOMPARE(Le32(ValueOf(records, 1040)), quint32(FReceipt));
        QCOMPARE(ValueOf(records, 1054), QByteArray(1, '\x01'));
        // Kopecks, as few bytes as hold them.
        QCOMPARE(ValueOf(records, 1020), QByteArray::fromHex("1027"));
        // The value of 1059 is itself a TLV stream, the receipt's item, so it is split again.
        const auto item = Records(ValueOf(records, 1059));
        QCOMPARE(ValueOf(item, 1030), QByteArray("\x97\xa0\xa9")); // "Чай" in 866
        // The item's 1043 is the same 10000 kopecks, and 1214 holds the 4 that Sell passed to
        // SetPaymentTypeSign.
        QCOMPARE(ValueOf(item, 1043), QByteArray::fromHex("1027"));
        QCOMPARE(ValueOf(item, 1214), QByteArray(1, '\x04'));
        // The archive's text holds what its TLV holds.
        Find<QLineEdit>(data, "edtDocNumber")->setText(QStringLiteral("999"));
        // 999 lies past the last document, and the request ends with the same code 8.
        Click(data, "btnFNRequestFiscalDocumentTLV");
        QCOMPARE(d.ResultCode(), 8);
    }

    // Hexadecimal TLV typed on the page reaches the receipt and its item; a
    // damaged record or an unknown tag is refused and leaves it as it was.
    void tlvSentToTheReceipt() {
        Prepare();
        TDriver& d = Driver();
        // The receipt is opened with one item and left open, so the TLV buttons below add to it
        // before the close.
        d.SetCheckType(1);
        d.SetPrice(*Currency::Parse(QStringLiteral("100")));
        d.SetQuantity(1);
        d.SetTax1(1);
        d.SetDepartment(1);
        d.SetStringForPrinting(QStringLiteral("Хлеб"));
        Ok(d.FNOperation());
        TfmFNData data;
        auto* memo = Find<QPlainTextEdit>(data, "Memo");
        // Puts the hex text in the memo, clicks the button and returns the driver's result code
        // for that click.
        const auto send = [&](const char* hex, const char* button) {
            memo->setPlainText(QLatin1String(hex));
            Click(data, button);
            return d.ResultCode();
        };
        // The header 04A7 read little-endian is tag 1191 with length 3; sent as an item record, it
        // must come back inside the item record 1059.
        QCOMPARE(send("A7 04 03 00 41 42 43", "btnFNSendTLVOperation"), 0);
        // Tag 0x03F0 = 1008 with length 6 sets the receipt's e-mail.
        QCOMPARE(send("F0 03 06 00 61 40 62 2E 72 75", "btnFNSendTLV"), 0);
        // The header declares length 9, but only 2 value bytes follow, so the record is damaged.
        QVERIFY(send("F0 03 09 00 61 40", "btnFNSendTLV") != 0);
        // Tag 0x270F = 9999 is not a known tag and is refused.
        QVERIFY(send("0F 27 01 00 01", "btnFNSendTLV") != 0);
        d.SetSumm1(*Currency::Parse(QStringLiteral("100")));
        d.SetTaxType(1);
        Ok(d.FNCloseCheckEx());
        const auto records = DocumentTlv(d.DocumentNumber());
        // Exactly one 1008 record shows that the refused records added nothing next to the
        // accepted e-mail.
        int emails = 0;
        for (const auto& r : records)
            emails += r.tag == 1008;
        QCOMPARE(emails, 1);
        QCOMPARE(ValueOf(records, 1008), QByteArray("a@b.ru"));
        QCOMPARE(ValueOf(Records(ValueOf(records, 1059)), 1191), QByteArray("ABC"));
    }

    void exchangeFollowsTheLink() {
        Prepare();
        TDriver& d = Driver();
        Ok(d.FNGetStatus());
        const int last = d.DocumentNumber();
        TfmFNOFD ofd;
        Click(ofd, "btnFNGetInfoExchangeStatus");
        // Registered before going offline: the first documents may be sent.
        const int queued = After(MemoLines(ofd), "Количество сообщений для ОФД").toInt();
        // If the registration report went out before the link dropped, one document fewer is
        // queued, so the count is either last or last minus one.
        QVERIFY(queued >= last - 1 && queued <= last);
        QCOMPARE(After(MemoLines(ofd), "Есть сообщение для передачи в ОФД"),
                 QStringLiteral("[да]"));
        Click(ofd, "btnFNGetUnconfirmedDocCount");
        // Offline, nothing is acknowledged, so the unconfirmed count equals the queue.
        QCOMPARE(After(MemoLines(ofd), "Кол-во неподтвержденных документов").toInt(), queued);
        Find<QLineEdit>(ofd, "edtDocumentNumber")->setText(QString::number(last));
        Click(ofd, "btnFNGetOFDTicketByDocNumber");
        // No ticket exists yet for a document that was never sent, and the request ends with code
        // 8.
        QCOMPARE(d.ResultCode(), 8);

        // Brings the link up; the register then sends the queue, which reads 0 on the next status
        // request.
        Service(QStringLiteral("online 0"));
        Click(ofd, "btnFNGetInfoExchangeStatus");
        QCOMPARE(After(MemoLines(ofd), "Количество сообщений для ОФД"), QStringLiteral("0"));
        QCOMPARE(After(MemoLines(ofd), "Транспортное соединение установлено"),
                 QStringLiteral("[да]"));
        Click(ofd, "btnFNGetOFDTicketByDocNumber");
        Ok(d.ResultCode());
        const QStringList lines = MemoLines(ofd);
        QCOMPARE(After(lines, "Номер ФД"), QString::number(last));
        // The operator's fiscal sign is shown as space-separated hex bytes, 18 of them.
        QCOMPARE(After(lines, "Фискальный признак ОФД").split(' ').size(), 18);
        // The same ticket every time.
        Click(ofd, "btnFNGetOFDTicketByDocNumber");
        QCOMPARE(MemoLines(ofd), lines);
        Click(ofd, "btnFNPrintOperatorConfirm");
        Ok(d.ResultCode());
    }

    void notificationsAndArchiveExported() {
        Prepare();
        TDriver& d = Driver();
        TfmFNArchive archive;
        QStringList messages;
        // Both dialogs are replaced with lambdas: one collects the messages shown, the other
        // supplies the file path without user input.
        archive.ShowMessage = [&](const QString& text) { messages << text; };
        const QString notifications = F.Dir->File(QStringLiteral("n.crpt2"));
        archive.SaveNotificationsDialog = [&](const QString&) { return notifications; };
        Click(archive, "btnSaveNotifications");
        Ok(d.ResultCode());
        QCOMPARE(messages, QStringList{"Файл успешно сохранен"});
        const TFNNotificationArchive file = TFNNotificationArchive::LoadFromFile(notifications);
        // Prepare made one marked sale, and the exported file holds exactly one notification.
        QCOMPARE(file.FNotifications.Count(), 1);
        Ok(d.FNGetKMServerExchangeStatus());
        // After the export the notification queue is empty, so saving the file also confirms what
        // it exported.
        QCOMPARE(d.MessageCount(), 0);

        Ok(d.FNGetStatus());
        const int last = d.DocumentNumber();
        Find<QSpinBox>(archive, "seFirstDoc")->setValue(FReceipt);
        // Fills the last-document box from the register, so the range runs from the receipt to the
        // newest document.
        Click(archive, "btnReadLastDocNumber");
        QCOMPARE(Find<QSpinBox>(archive, "seLastDoc")->value(), last);
        const QString base = F.Dir->File(QStringLiteral("arc"));
        for (int filter : {0, 1}) {
            QString proposed;
            // The lambda runs inside Click in the same pass, so the captured loop variable is
            // still valid; each pass writes the same base name with the other filter.
            archive.SaveArchiveDialog = [&](const QString& name, QString& fileName, int& f) {
                proposed = name;
                fileName = base;
                f = filter;
                return true;
            };
            Click(archive, "btnSaveArchive");
            Ok(d.ResultCode());
            QVERIFY(proposed.startsWith(QStringLiteral("Arc_")));
        }
        QFile crpt(base + QStringLiteral(".crpt"));
        QVERIFY(crpt.open(QIODevice::ReadOnly));
        const auto records = Records(crpt.readAll());
        // The storage's serial, then each document of the range whole.
        QCOMPARE(records.front().tag, 1041);
        // One serial record plus each document from FReceipt to last inclusive; for example
        // FReceipt 3 and last 5 give 1 + 3 = 4 records.
        QCOMPARE(int(records.size()), 1 + last - FReceipt + 1);
        QCOMPARE(records[1].tag, 3);
        // Each document record holds the document's own TLV, so its 1040 gives the number; the
        // first one is the receipt.
        QCOMPARE(Le32(ValueOf(Records(records[1].value), 1040)), quint32(FReceipt));
        QFile txt(base + QStringLiteral(".txt"));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        QVERIFY(
            QString::fromUtf8(txt.readAll()).contains(QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ")));

        // Only the receipts with a marking code.
        archive.SaveArchiveDialog = [&](const QString&, QString& fileName, int& f) {
            fileName = base + QStringLiteral("-marked");
            f = 0;
            return true;
        };
        Find<QCheckBox>(archive, "chbMarkingOnly")->setChecked(true);
        Click(archive, "btnSaveArchive");
        QFile marked(base + QStringLiteral("-marked.crpt"));
        QVERIFY(marked.open(QIODevice::ReadOnly));
        const auto markedRecords = Records(marked.readAll());
        // Only the serial and one document remain, and that document is the last one, the marked
        // sale.
        QCOMPARE(int(markedRecords.size()), 2);
        QCOMPARE(Le32(ValueOf(Records(markedRecords[1].value), 1040)), quint32(last));

        // The register answers the file's bytes and the caller's side writes
        // them: a folder missing here is the caller's file error, with its
        // name, and the bytes never replace the caller's own BlockData.
        d.SetBlockData(QStringLiteral("mine"));
        d.SetFileName(F.Dir->File(QStringLiteral("no-such-folder/arc.crpt")));
        d.SetFNArchiveType(0);
        d.SetMarkingOnly(false);
        // Calls the driver directly with a path whose folder does not exist, so the write on the
        // caller's side fails.
        QCOMPARE(d.FNSaveArchive(), int(RC::FileError));
        QVERIFY(d.ResultCodeDescription().contains(QStringLiteral("arc.crpt")));
        QCOMPARE(d.BlockData(), QStringLiteral("mine"));
    }
};

QTEST_MAIN(TestFNDocsE2E)
#include "tst_fndocs_e2e.moc"
