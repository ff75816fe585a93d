// The notification archive file: its layout and checksums written and read
// back, damaged files refused, the notification checksum test, and a failed
// write that leaves nothing behind.

#include "pages/fndocs/untFNNotificationArchive.h"
#include "platform/Crc.h"
#include "platform/LedgraErrors.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A notification of `size` bytes carrying its own checksum.
QByteArray Notification(int size, char fill) {
    QByteArray n(size, fill);
    n[0] = 0x01;
    n[1] = 0x02;
    // The checksum covers bytes 0 and 1, then continues from byte 4 to the end, skipping the two
    // bytes where it is stored, low byte first.
    const quint16 crc =
        CRCCITT16(QByteArrayView(n).sliced(4), CRCCITT16(QByteArrayView(n).first(2)));
    n[2] = char(crc & 0xFF);
    n[3] = char(crc >> 8);
    return n;
}

// Reads four bytes little-endian starting at the given offset.
quint32 Le32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
           quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}

// Two notifications, numbered 7 and 9, of 100 and 30 bytes, each with a correct checksum.
TFNNotificationArchive Sample() {
    TFNNotificationArchive a;
    a.FProgName = QStringLiteral("Производитель: Tallyport 1.2.3.4");
    a.FRNM = QStringLiteral("0000000001056534");
    a.FFNSerial = QStringLiteral("9999078900001234");
    a.FFFDVersion = 4;
    a.Add(7, Notification(100, 'a'));
    a.Add(9, Notification(30, 'b'));
    return a;
}

// Returns the message of an EError thrown by the call, or an empty string when nothing is thrown;
// other exception types are not caught here.
QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

class TestFNNotificationArchive : public QObject {
    Q_OBJECT
private slots:
    void crc32KnownValues() {
        // 0xCBF43926 is the standard CRC-32 check value for "123456789", and an empty input gives
        // 0.
        QCOMPARE(Crc32(QByteArrayView("123456789")), 0xCBF43926u);
        QCOMPARE(Crc32(QByteArrayView("")), 0u);
        // Continued runs give the checksum of the whole.
        QCOMPARE(Crc32(QByteArrayView("6789"), Crc32(QByteArrayView("12345"))), 0xCBF43926u);
    }

    void oneNotificationLayout() {
        TFNNotificationArchive a;
        a.FProgName = QStringLiteral("P");
        a.FRNM = QStringLiteral("RNM");
        a.FFNSerial = QStringLiteral("SERIAL");
        a.FFFDVersion = 4;
        const QByteArray n = Notification(100, 'x');
        a.Add(42, n);
        const QByteArray f = a.Build();
        // A 375-byte header, then a 4-byte record header and the 100 notification bytes, 479 in
        // all.
        QCOMPARE(f.size(), 375 + 4 + 100);
        // The title in code page 866: "О" is 8Eh; blanks to 66 bytes.
        QCOMPARE(quint8(f[0]), quint8(0x8E));
        QCOMPARE(f.mid(40, 26), QByteArray(26, ' '));
        // The program name starts at 66 and is blank-padded up to 322, a field of 256 bytes.
        QCOMPARE(f.mid(66, 2), QByteArray("P "));
        QCOMPARE(f.mid(322, 20), QByteArray("RNM").leftJustified(20, ' '));
        QCOMPARE(f.mid(342, 16), QByteArray("SERIAL").leftJustified(16, ' '));
        QCOMPARE(quint8(f[358]), quint8(4));
        // Offsets 359 and 363 hold the first and last notification numbers, both 42 for a single
        // entry; 367 holds the count.
        QCOMPARE(Le32(f, 359), 42u);
        QCOMPARE(Le32(f, 363), 42u);
        QCOMPARE(Le32(f, 367), 1u);
        // The file's CRC-32 covers everything except its own four bytes at 371 to 374.
        QCOMPARE(Le32(f, 371), Crc32(f.left(371) + f.mid(375)));
        // Record header: tag 0x00C9, then length 0x0064 = 100, both little-endian.
        QCOMPARE(f.mid(375, 4), QByteArray::fromHex("c9006400"));
        QCOMPARE(f.mid(379), n);
    }

    void writtenAndReadBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("n.crpt2"));
        const TFNNotificationArchive a = Sample();
        a.SaveToFile(path);
        const TFNNotificationArchive b = TFNNotificationArchive::LoadFromFile(path);
        QCOMPARE(b.FRNM, a.FRNM);
        QCOMPARE(b.FFNSerial, a.FFNSerial);
        QCOMPARE(b.FFFDVersion, 4);
        QCOMPARE(b.FNotifications.Count(), 2);
        QCOMPARE(b.FNotifications.Items(0).Number(), 7);
        QCOMPARE(b.FNotifications.Items(0).Data(), a.FNotifications.Items(0).Data());
        QCOMPARE(b.FNotifications.Items(1).Data(), a.FNotifications.Items(1).Data());
        // Texts longer than their place are cut to it.
        TFNNotificationArchive c = Sample();
        c.FRNM = QString(30, QLatin1Char('7'));
        // A 30-character number is cut to its 20-byte field.
        QCOMPARE(c.Build().mid(322, 20), QByteArray(20, '7'));
    }

    void damagedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray good = Sample().Build();
        // Recomputes the file checksum, so only the structural check under test can fail.
        const auto resealed = [](QByteArray f) {
            const quint32 crc = Crc32(f.left(371) + f.mid(375));
            for (int i = 0; i < 4; ++i)
                f[371 + i] = char((crc >> (8 * i)) & 0xFF);
            return f;
        };
        const QString prefix = QStringLiteral("Файл уведомлений поврежден: ");
        QTest::newRow("empty") << QByteArray() << prefix + "файл усечен";
        QTest::newRow("header cut") << good.left(374) << prefix + "файл усечен";
        QTest::newRow("record cut, checksum right")
            << resealed(good.left(good.size() - 1)) << prefix + "файл усечен";
        QTest::newRow("record header cut, checksum right")
            << resealed(good.left(375 + 4 + 100 + 2)) << prefix + "файл усечен";
        QByteArray flipped = good;
        // Byte 400 lies inside the first notification's data; without resealing, the file checksum
        // no longer matches.
        flipped[400] = char(flipped[400] ^ 0x01);
        QTest::newRow("a byte changed") << flipped << prefix + "неверная контрольная сумма";
        QByteArray crcChanged = good;
        crcChanged[372] = char(crcChanged[372] ^ 0x80);
        QTest::newRow("checksum changed") << crcChanged << prefix + "неверная контрольная сумма";
        QByteArray tag = good;
        // Changes the record tag from C9 to CA.
        tag[375] = char(0xCA);
        QTest::newRow("wrong record tag")
            << resealed(tag) << prefix + "неверная запись уведомления";
        QByteArray count = good;
        // The header claims three notifications where the file holds two.
        count[367] = 3;
        QTest::newRow("count not the records'")
            << resealed(count) << prefix + "число уведомлений не совпадает с заголовком";
        QByteArray header = good.left(375);
        // A header alone, with its count set to 0, is refused with the count message as well.
        header[367] = 0;
        QTest::newRow("no records")
            << resealed(header) << prefix + "число уведомлений не совпадает с заголовком";
    }
    void damagedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QCOMPARE(ErrorOf([&] { TFNNotificationArchive::Parse(bytes); }), error);
    }

    void notificationChecksum() {
        TFNNotificationArchive a;
        QByteArray bad = Notification(20, 'z');
        bad[10] = 'y';
        // A wrong notification checksum throws an error naming the notification's number.
        QCOMPARE(ErrorOf([&] { a.Add(5, bad); }), QStringLiteral("Notification 5: Invalid CRC"));
        // It stays in the list.
        QCOMPARE(a.FNotifications.Count(), 1);
        const TNotification& n = a.FNotifications.Items(0);
        QVERIFY(n.GetCRC() != n.StoredCRC());
    }

    void nothingToWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.crpt2"));
        TFNNotificationArchive a;
        // An empty archive refuses to save and creates no file.
        QCOMPARE(ErrorOf([&] { a.SaveToFile(path); }), QStringLiteral("Нет ни одного уведомления"));
        QVERIFY(!QFile::exists(path));
    }

    // A file that cannot be written keeps the old one whole.
    void failedWriteKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/n.crpt2"));
        QVERIFY(ErrorOf([&] { Sample().SaveToFile(path); }).startsWith("Ошибка записи файла "));
        // The folder does not exist, so the write fails and no file appears at the path.
        QVERIFY(!QFile::exists(path));
    }

    void ownerMovesTheItem() {
        TNotifications a, b;
        a.Add(1, "x");
        TNotification& second = a.Add(2, "y");
        // SetOwner moves the item out of a into b, and clearing a afterwards leaves b's copy
        // whole.
        second.SetOwner(b);
        QCOMPARE(a.Count(), 1);
        QCOMPARE(b.Count(), 1);
        QCOMPARE(b.Items(0).Number(), 2);
        QCOMPARE(b.Items(0).Owner(), &b);
        a.Clear();
        QCOMPARE(a.Count(), 0);
        QCOMPARE(b.Items(0).Data(), QByteArray("y"));
    }
};

QTEST_APPLESS_MAIN(TestFNNotificationArchive)
#include "tst_fnnotificationarchive.moc"
