// The page "Архив ФН": the archive export's sequence, name, stop and refused
// range; the notification export: the file written before anything is
// confirmed, confirmations with each checksum, nothing read or confirmed for
// a wanted count of zero or less, a bad checksum and a failed write.

#include "pages/fndocs/fmuFNArchive.h"
#include "pages/fndocs/untFNNotificationArchive.h"
#include "platform/Crc.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

namespace {

using P = PropertyId;

// Model parameters answer "0"; the confirmations look at the file.
class TArchiveFake : public FakeLedgra {
public:
    // Four behaviours wrap the base fake. ReadModelParamValue gets "0" through Preset before the
    // base answers. Each confirmation checks whether FileAtConfirm exists on disk. Each archive
    // read is counted, and when the count reaches StopAfter the Stop button's click is queued.
    // Because the click is queued, it runs only once the page's loop processes events.
    int Invoke(MethodId id) override {
        if (id == MethodId::ReadModelParamValue)
            Preset(P::ModelParamValue, QStringLiteral("0"));
        if (id == MethodId::FNConfirmNotificationRead && !FileAtConfirm.isEmpty())
            FileExistedAtConfirm = FileExistedAtConfirm && QFile::exists(FileAtConfirm);
        if (id == MethodId::FNReadArchiveItem && ++ArchiveReads == StopAfter && StopButton)
            QMetaObject::invokeMethod(StopButton, "click", Qt::QueuedConnection);
        return FakeLedgra::Invoke(id);
    }
    QString FileAtConfirm;
    // This flag is ANDed at every confirmation, so a single confirmation with the file missing
    // leaves it false for the rest of the test.
    bool FileExistedAtConfirm = true;
    // With StopAfter at 0 no click is ever queued, because the pre-increment makes the first read
    // count 1.
    int ArchiveReads = 0, StopAfter = 0;
    QPushButton* StopButton = nullptr;
};

// Builds size bytes of fill and stores CRCCITT16 of every byte except bytes 2 and 3 in those two
// bytes, low byte first. For size 10 the checksum covers bytes 0–1 and 4–9.
QByteArray Notification(int size, char fill) {
    QByteArray n(size, fill);
    const quint16 crc = CRCCITT16(n.left(2) + n.mid(4));
    n[2] = char(crc & 0xFF);
    n[3] = char(crc >> 8);
    return n;
}

} // namespace

class TestFNArchive : public QObject {
    Q_OBJECT
    TFakeDriver<TArchiveFake> F{"{TEST-FAKE-FNARCHIVE}"};
    // Texts passed to the page's ShowMessage hook, such as the success notice; init() clears them
    // before each test.
    QStringList FMessages;

    // Replaces the page's dialogs. The archive dialog hands back file and filter and counts as
    // accepted only when file is non-empty. The notifications dialog returns file whatever name is
    // proposed.
    void Hooks(TfmFNArchive& page, const QString& file, int filter = 0) {
        page.SaveArchiveDialog = [file, filter](const QString&, QString& name, int& f) {
            name = file;
            f = filter;
            return !file.isEmpty();
        };
        page.SaveNotificationsDialog = [file](const QString&) { return file; };
        page.ShowMessage = [this](const QString& text) { FMessages << text; };
    }
    // Notifications in one block each.
    void Notifications(int count, int firstNumber, const std::vector<QByteArray>& data) {
        // Each block answer has offset 0 and a size equal to its data length, so every
        // notification arrives in one block. Once the scripted answers are used up, further block
        // reads get 0x08. ReadTable answers with the serial and the integer 4.
        F.Fake->Answer(MethodId::FNBeginReadNotifications, 0,
                       {{P::NotificationCount, count}, {P::NotificationNumber, firstNumber}});
        for (size_t i = 0; i < data.size(); ++i)
            F.Fake->Answer(MethodId::FNReadNotificationBlock, 0,
                           {{P::NotificationNumber, firstNumber + int(i)},
                            {P::DataOffset, 0},
                            {P::NotificationSize, int(data[i].size())},
                            {P::DataBlock, QString::fromLatin1(data[i])}});
        F.Fake->DefaultAnswer(MethodId::FNReadNotificationBlock, 0x08);
        F.Fake->DefaultAnswer(MethodId::ReadTable, 0,
                              {{P::ValueOfFieldString, QStringLiteral("9999078900001234")},
                               {P::ValueOfFieldInteger, 4}});
    }
    static QString Progress(TfmFNArchive& page) {
        return Find<QLabel>(page, "lblProgress")->text();
    }

private slots:
    void initTestCase() { F.Register(); }
    void init() {
        F.Init();
        FMessages.clear();
    }
    void cleanup() { F.Cleanup(); }

    // The serial is zero-padded to 16 digits, and document numbers are padded to at least two
    // digits: 1 becomes "01", while 100 and 12345 keep their width.
    void archiveNames_data() {
        QTest::addColumn<qint64>("serial");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("name");
        QTest::newRow("16 digits")
            << qint64(9999078900001234) << 1 << 25 << "Arc_9999078900001234_01_25";
        QTest::newRow("short serial, long numbers")
            << qint64(123) << 100 << 12345 << "Arc_0000000000000123_100_12345";
    }
    void archiveNames() {
        QFETCH(qint64, serial);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, name);
        QCOMPARE(TfmFNArchive::ArchiveFileName(serial, first, last), name);
    }

    // Rounds to the nearest percent: 1/3 is 33.3, giving 33, and 2/3 is 66.7, giving 67. A total
    // of zero yields 0 instead of dividing by zero.
    void percents() {
        QCOMPARE(TfmFNArchive::Percent(1, 3), 33);
        QCOMPARE(TfmFNArchive::Percent(2, 3), 67);
        QCOMPARE(TfmFNArchive::Percent(3, 3), 100);
        QCOMPARE(TfmFNArchive::Percent(0, 0), 0);
        // No 32-bit overflow in position * 100.
        QCOMPARE(TfmFNArchive::Percent(2000000000, 4000000000), 50);
    }

    // Reads documents 2 to 4 and saves with filter 1 and "marking only" checked. The name "report"
    // is saved as "report.txt", so the filter adds the extension.
    void archiveExport() {
        TfmFNArchive page;
        Hooks(page, QStringLiteral("report"), 1);
        Find<QSpinBox>(page, "seFirstDoc")->setValue(2);
        Find<QSpinBox>(page, "seLastDoc")->setValue(4);
        Find<QCheckBox>(page, "chbMarkingOnly")->setChecked(true);
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{P::SerialNumber, " 9999078900001234 "}});
        Click(page, "btnSaveArchive");
        // Status, reset and begin come first. Each document number is set just before its read,
        // and the file name, type and marking flag are set only after the last read.
        QCOMPARE(
            F.Fake->Log(),
            (QStringList{"Call FNGetStatus", "Call ResetECR", "Call FNBeginReadArchive",
                         "Set DocumentNumber=2", "Call FNReadArchiveItem", "Set DocumentNumber=3",
                         "Call FNReadArchiveItem", "Set DocumentNumber=4", "Call FNReadArchiveItem",
                         "Set FileName=report.txt", "Set FNArchiveType=1", "Set MarkingOnly=1",
                         "Call FNSaveArchive"}));
        QCOMPARE(FMessages, QStringList{"Файл успешно сохранен"});
        QCOMPARE(Progress(page), QStringLiteral("100%"));
        QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());
        QVERIFY(Find<QPushButton>(page, "btnSaveArchive")->isEnabled());
    }

    // With the last number below the first, the refusal appears after FNGetStatus and no other
    // call is made, not even ResetECR.
    void archiveRefusedRange() {
        TfmFNArchive page;
        Hooks(page, QStringLiteral("a.crpt"));
        Find<QSpinBox>(page, "seFirstDoc")->setValue(5);
        Find<QSpinBox>(page, "seLastDoc")->setValue(4);
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{P::SerialNumber, "1"}});
        Click(page, "btnSaveArchive");
        QCOMPARE(F.Shown, QStringList{"Номер последнего документа не может быть меньше номера "
                                      "первого документа"});
        QCOMPARE(F.Fake->Calls(), QStringList{"FNGetStatus"});
    }

    // Documents 1 to 10 are wanted, and the Stop click is queued during the second read. Exactly
    // two reads happen, so the stop is seen before a third read. No save follows and no success
    // notice appears, yet the buttons are restored.
    void archiveStopped() {
        TfmFNArchive page;
        Hooks(page, QStringLiteral("a"));
        Find<QSpinBox>(page, "seLastDoc")->setValue(10);
        F.Fake->Answer(MethodId::FNGetStatus, 0, {{P::SerialNumber, "1"}});
        F.Fake->StopAfter = 2;
        F.Fake->StopButton = Find<QPushButton>(page, "btnStop");
        Click(page, "btnSaveArchive");
        QCOMPARE(F.Fake->CallCount(MethodId::FNReadArchiveItem), 2);
        QCOMPARE(F.Fake->CallCount(MethodId::FNSaveArchive), 0);
        QVERIFY(FMessages.isEmpty());
        QVERIFY(!Find<QPushButton>(page, "btnStop")->isEnabled());
        QVERIFY(Find<QPushButton>(page, "btnSaveArchive")->isEnabled());
    }

    // Written first, then confirmed one by one with each checksum.
    void notificationsExported() {
        TfmFNArchive page;
        const QString path = F.Dir->File(QStringLiteral("n.crpt2"));
        Hooks(page, path);
        // Makes every confirmation check that the exported file is already on disk.
        F.Fake->FileAtConfirm = path;
        const QByteArray a = Notification(100, 'a'), b = Notification(40, 'b');
        Notifications(2, 5, {a, b});
        QString proposed;
        page.SaveNotificationsDialog = [&](const QString& name) {
            proposed = name;
            return path;
        };
        Click(page, "btnSaveNotifications");
        // The proposed name is the serial from ReadTable followed by the first and last
        // notification numbers, 5 and 6.
        QCOMPARE(proposed, QStringLiteral("9999078900001234_5_6"));
        // Loading the file back proves both notifications were written, with the second one
        // (Items(1)) equal to b.
        const TFNNotificationArchive file = TFNNotificationArchive::LoadFromFile(path);
        QCOMPARE(file.FNotifications.Count(), 2);
        QCOMPARE(file.FNotifications.Items(1).Data(), b);
        QCOMPARE(file.FFNSerial, QStringLiteral("9999078900001234"));
        QVERIFY(F.Fake->FileExistedAtConfirm);
        const QStringList log = F.Fake->Log();
        const qsizetype at = log.indexOf("Set NotificationNumber=5");
        // Greater than 0, not 0 or more, because the status and read calls come before the first
        // confirmation.
        QVERIFY(at > 0);
        QCOMPARE(
            log.mid(at),
            (QStringList{"Set NotificationNumber=5",
                         QStringLiteral("Set CheckSum=%1").arg(CRCCITT16(a.left(2) + a.mid(4))),
                         "Call FNConfirmNotificationRead", "Set NotificationNumber=6",
                         QStringLiteral("Set CheckSum=%1").arg(CRCCITT16(b.left(2) + b.mid(4))),
                         "Call FNConfirmNotificationRead"}));
        QCOMPARE(FMessages, QStringList{"Файл успешно сохранен"});
        QCOMPARE(Progress(page), QStringLiteral("100%"));
    }

    // Notifications below the wanted first are skipped; the wanted count is
    // cut by those the storage no longer has.
    void someNotifications() {
        TfmFNArchive page;
        const QString path = F.Dir->File(QStringLiteral("some.crpt2"));
        Hooks(page, path);
        // The box starts checked; clicking it turns off "all" and enables the count field.
        Find<QCheckBox>(page, "chbAllNotifications")->click();
        QVERIFY(Find<QLineEdit>(page, "edtNotificationCount")->isEnabled());
        Find<QLineEdit>(page, "edtFirstNotification")->setText("6");
        Find<QLineEdit>(page, "edtNotificationCount")->setText("1");
        // Notifications 5, 6 and 7 exist. First 6 with count 1 selects only number 6, the 'b'
        // block, and confirms that one only.
        Notifications(3, 5, {Notification(10, 'a'), Notification(10, 'b'), Notification(10, 'c')});
        Click(page, "btnSaveNotifications");
        const TFNNotificationArchive file = TFNNotificationArchive::LoadFromFile(path);
        QCOMPARE(file.FNotifications.Count(), 1);
        QCOMPARE(file.FNotifications.Items(0).Data(), Notification(10, 'b'));
        QCOMPARE(F.Fake->CallCount(MethodId::FNConfirmNotificationRead), 1);
    }

    // Nothing wanted or nothing there: nothing read, written or confirmed.
    void nothingWanted_data() {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("available");
        // Rows: nothing available; a count of 0; a negative count; and first 1 with count 4,
        // asking for 1 to 4 while only 5 to 7 exist.
        QTest::newRow("none available") << true << "1"
                                        << "1" << 0;
        QTest::newRow("count 0") << false << "5"
                                 << "0" << 3;
        QTest::newRow("count negative") << false << "5"
                                        << "-2" << 3;
        QTest::newRow("all before the first available") << false << "1"
                                                        << "4" << 3;
    }
    // Besides no reads, no confirmations and no file, no notice or error may appear: empty cases
    // end quietly.
    void nothingWanted() {
        QFETCH(bool, all);
        QFETCH(QString, first);
        QFETCH(QString, count);
        QFETCH(int, available);
        TfmFNArchive page;
        const QString path = F.Dir->File(QStringLiteral("none.crpt2"));
        Hooks(page, path);
        if (!all)
            Find<QCheckBox>(page, "chbAllNotifications")->click();
        Find<QLineEdit>(page, "edtFirstNotification")->setText(first);
        Find<QLineEdit>(page, "edtNotificationCount")->setText(count);
        Notifications(available, 5, {Notification(10, 'a'), Notification(10, 'b')});
        Click(page, "btnSaveNotifications");
        QCOMPARE(F.Fake->CallCount(MethodId::FNReadNotificationBlock), 0);
        QCOMPARE(F.Fake->CallCount(MethodId::FNConfirmNotificationRead), 0);
        QVERIFY(!QFile::exists(path));
        QVERIFY(FMessages.isEmpty());
        QVERIFY(F.Shown.isEmpty());
    }

    void badChecksumWritesNothing() {
        TfmFNArchive page;
        const QString path = F.Dir->File(QStringLiteral("bad.crpt2"));
        Hooks(page, path);
        QByteArray bad = Notification(20, 'a');
        // Changing byte 10 after the checksum was stored makes the check fail. The error names
        // notification 5, and neither the file nor any confirmation follows.
        bad[10] = 'x';
        Notifications(1, 5, {bad});
        Click(page, "btnSaveNotifications");
        QCOMPARE(F.Shown, QStringList{"Notification 5: Invalid CRC"});
        QVERIFY(!QFile::exists(path));
        QCOMPARE(F.Fake->CallCount(MethodId::FNConfirmNotificationRead), 0);
    }

    void failedWriteConfirmsNothing() {
        TfmFNArchive page;
        // The subdirectory does not exist, so the write fails. The single error shown is all that
        // happens: no confirmation and no success notice.
        const QString path = F.Dir->File(QStringLiteral("missing/n.crpt2"));
        Hooks(page, path);
        Notifications(1, 5, {Notification(20, 'a')});
        Click(page, "btnSaveNotifications");
        QCOMPARE(F.Shown.size(), 1);
        QCOMPARE(F.Fake->CallCount(MethodId::FNConfirmNotificationRead), 0);
        QVERIFY(FMessages.isEmpty());
    }
};

QTEST_MAIN(TestFNArchive)
#include "tst_fnarchive.moc"
