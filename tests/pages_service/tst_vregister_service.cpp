// The virtual register's service functions through the component: the
// firmware image format, the update sent in blocks (progress, cancel,
// refusals that change nothing), the clock, the resets, the drawer's sensor,
// the SD card, the authorisation key, the reboot, and the older fiscal
// memory's tax inspector functions.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "driver/TLedgra.h"
#include "ledgra/LedgraComponent.h"
#include "tests/support/TestDataDir.h"
#include "vregister/VRFirmwareImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Exercises the virtual register's service functions through a TLedgra driver bound to a
// TLedgraComponent. Each test builds its own Bench, which sets the system administrator's password
// and offers helpers for service text commands, polling a firmware update and reading the version.
// Firmware images come from VRFirmwareImage::Build over Header() and Body() and are written to
// fw.bin in the shared FDir before the driver is pointed at them. Driver calls follow one pattern:
// a one-argument overload stores a property, and the no-argument overload sends the command and
// returns a result code, 0 on success.
constexpr int kSysAdmin = 30;
// Model id that Header() puts in images by default; a header with model 16 is the one the update
// refuses as another model.
constexpr int kDefaultModel = 67;

struct Bench {
    TestDataDir dir;
    std::shared_ptr<TLedgraComponent> comp = std::make_shared<TLedgraComponent>();
    // Members are built in declaration order, so comp already exists when drv takes it; declaring
    // drv above comp would hand it an empty pointer.
    TLedgra drv{comp};

    // Every test starts as the system administrator, so only the tax inspector test has to switch
    // passwords.
    Bench() { drv.SetPassword(kSysAdmin); }
    // A registered register, its serial written.
    void Register() {
        drv.SetSerialNumber(QStringLiteral("12345"));
        QCOMPARE(drv.SetSerialNumber(), 0);
        drv.SetINN(QStringLiteral("1234567894"));
        drv.SetKKTRegistrationNumber(QStringLiteral("0000000001056534"));
        drv.SetTaxType(3);
        drv.SetWorkMode(0);
        // The registration report is sent after the serial, INN, registration number, tax type and
        // work mode above have been stored as properties.
        QCOMPARE(drv.FNBuildRegistrationReport(), 0);
    }
    QString Service(const QString& command) {
        QString text;
        const int code = comp->ServiceCommand(command, &text);
        // On failure the text becomes "error N: text", so a caller can test for
        // startsWith("error") as taxInspector does.
        return code == 0 ? text : QStringLiteral("error %1: %2").arg(code).arg(text);
    }
    // Waits for the update to end; its final status.
    int WaitUpdate() {
        // Polls every 50 ms for at most 60 s; on timeout the status still reads Running, so the
        // caller's comparison fails instead of the test hanging.
        QElapsedTimer t;
        t.start();
        while (drv.UpdateFirmwareStatus() == Ledgra::FirmwareStatus::Running && t.elapsed() < 60000)
            QTest::qWait(50);
        return drv.UpdateFirmwareStatus();
    }
    QString Version() {
        // Gives "version/build", for example "D.1/32513" on a fresh register, or "no answer" when
        // the status call fails, so comparisons still fail visibly.
        return drv.GetECRStatus() == 0
                   ? QStringLiteral("%1/%2").arg(drv.ECRSoftVersion()).arg(drv.ECRBuild())
                   : QStringLiteral("no answer");
    }
};

// Its version, build and date are the values imageFormat and updateInstallsVersion expect to read
// back.
VRFirmwareImage::Header Header(int model = kDefaultModel) {
    VRFirmwareImage::Header h;
    h.modelId = model;
    h.version = QStringLiteral("D.9");
    h.build = 40100;
    h.date = QDate(2025, 2, 3);
    return h;
}

QByteArray Body(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

QString Write(const QTemporaryDir& dir, const QByteArray& bytes) {
    // Always the same name, so each call overwrites the previous test's image.
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

class TestVRegisterService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crc32();
    void imageFormat_data();
    void imageFormat();
    void updateInstallsVersion_data();
    void updateInstallsVersion();
    void updateRefusals_data();
    void updateRefusals();
    void updateCancelled();
    void blocksInOrder();
    void clock();
    void resets();
    void drawer();
    void sdCard();
    void authKey();
    void reboot();
    void taxInspector();

private:
    // One temporary directory for the whole test object, removed with it; every test writes its
    // fw.bin here.
    QTemporaryDir FDir;
};

void TestVRegisterService::crc32() {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789".
    QCOMPARE(VRFirmwareImage::Crc32("123456789"), 0xCBF43926u);
    // Going on over a second piece gives the CRC of the whole.
    QCOMPARE(VRFirmwareImage::Crc32("6789", VRFirmwareImage::Crc32("12345")), 0xCBF43926u);
}

void TestVRegisterService::imageFormat_data() {
    QTest::addColumn<int>("damage"); // offset of a flipped byte; -1 none, -2 cut the last byte
    QTest::addColumn<QString>("why");
    // An empty "why" means Parse must succeed; otherwise its reason must contain that phrase.
    QTest::newRow("whole") << -1 << "";
    QTest::newRow("body byte") << 100 << "контрольная сумма";
    QTest::newRow("model in header") << 6 << "заголовок прошивки повреждён";
    QTest::newRow("magic") << 0 << "не является образом";
    QTest::newRow("truncated") << -2 << "размер файла";
}

void TestVRegisterService::imageFormat() {
    QFETCH(int, damage);
    QFETCH(QString, why);
    QByteArray image = VRFirmwareImage::Build(Header(), Body(1000));
    // The image is the header followed by the body, so 1000 body bytes give kHeaderSize + 1000.
    QCOMPARE(image.size(), VRFirmwareImage::kHeaderSize + 1000);
    if (damage >= 0)
        image[damage] = char(image[damage] ^ 0x40);
    else if (damage == -2)
        image.chop(1);
    QString reason;
    const auto h = VRFirmwareImage::Parse(image, &reason);
    QCOMPARE(h.has_value(), why.isEmpty());
    if (h) {
        QCOMPARE(h->modelId, kDefaultModel);
        QCOMPARE(h->version, QStringLiteral("D.9"));
        QCOMPARE(h->build, 40100);
        QCOMPARE(h->date, QDate(2025, 2, 3));
    } else {
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }
}

void TestVRegisterService::updateInstallsVersion_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("size");
    QTest::newRow("DFU, last block short") << int(Ledgra::FirmwareMethod::Dfu) << 5000;
    QTest::newRow("XMODEM, whole blocks") << int(Ledgra::FirmwareMethod::Xmodem) << 2048;
}

void TestVRegisterService::updateInstallsVersion() {
    QFETCH(int, method);
    QFETCH(int, size);
    Bench b;
    // Every fresh Bench starts at this version, and each refusal test checks that it is still
    // there afterwards.
    QCOMPARE(b.Version(), QStringLiteral("D.1/32513"));
    b.drv.SetFileName(Write(FDir, VRFirmwareImage::Build(Header(), Body(size))));
    b.drv.SetUpdateFirmwareMethod(method);
    // A return of 0 only means the transfer has started; the status right after it is still
    // Running.
    QCOMPARE(b.drv.UpdateFirmware(), 0);
    // It runs over time, and the caller's calls go on meanwhile.
    QCOMPARE(b.drv.UpdateFirmwareStatus(), int(Ledgra::FirmwareStatus::Running));
    QTest::qWait(300);
    // Other calls to the register are answered while the update runs in the background.
    QCOMPARE(b.drv.GetShortECRStatus(), 0);
    QStringList seen;
    QElapsedTimer t;
    t.start();
    while (b.drv.UpdateFirmwareStatus() == Ledgra::FirmwareStatus::Running && t.elapsed() < 60000) {
        const QString m = b.drv.UpdateFirmwareStatusMessage();
        // Only changes in the message are recorded, so at least three transfer messages means
        // progress was reported in several steps.
        if (seen.isEmpty() || seen.constLast() != m)
            seen << m;
        QTest::qWait(20);
    }
    QCOMPARE(b.drv.UpdateFirmwareStatus(), int(Ledgra::FirmwareStatus::Done));
    QVERIFY2(seen.filter(QStringLiteral("Передача прошивки")).size() >= 3,
             qPrintable(seen.join('|')));
    QVERIFY(b.drv.UpdateFirmwareStatusMessage().contains(QStringLiteral("D.9")));
    QCOMPARE(b.Version(), QStringLiteral("D.9/40100"));
    QCOMPARE(b.drv.ECRSoftDate().date(), QDate(2025, 2, 3));
    // Another object sees it too: it is the register's.
    TLedgra other{std::make_shared<TLedgraComponent>()};
    other.SetPassword(kSysAdmin);
    QCOMPARE(other.GetECRStatus(), 0);
    QCOMPARE(other.ECRSoftVersion(), QStringLiteral("D.9"));
}

void TestVRegisterService::updateRefusals_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("code");        // UpdateFirmware's answer
    QTest::addColumn<QString>("message"); // a piece of the status message
    QByteArray corrupt = VRFirmwareImage::Build(Header(), Body(3000));
    // Flips the lowest bit of byte 2000, in the body of a 3000-byte-body image.
    corrupt[2000] = char(corrupt[2000] ^ 1);
    QTest::newRow("corrupt body") << corrupt << int(RC::FirmwareBadImage) << "контрольная сумма";
    QTest::newRow("empty file") << QByteArray() << int(RC::FirmwareBadImage) << "короче заголовка";
    QTest::newRow("not an image") << QByteArray(5000, 'x') << int(RC::FirmwareBadImage)
                                  << "не является образом";
    QTest::newRow("another model")
        << VRFirmwareImage::Build(Header(16), Body(3000)) << 0 << "другой модели";
}

void TestVRegisterService::updateRefusals() {
    QFETCH(QByteArray, file);
    QFETCH(int, code);
    QFETCH(QString, message);
    Bench b;
    b.drv.SetFileName(Write(FDir, file));
    QCOMPARE(b.drv.UpdateFirmware(), code);
    // Even when UpdateFirmware refuses at once, the status ends as Failed with the reason in its
    // message.
    QCOMPARE(b.WaitUpdate(), int(Ledgra::FirmwareStatus::Failed));
    QVERIFY2(b.drv.UpdateFirmwareStatusMessage().contains(message),
             qPrintable(b.drv.UpdateFirmwareStatusMessage()));
    QCOMPARE(b.Version(), QStringLiteral("D.1/32513"));

    b.drv.SetFileName(FDir.filePath(QStringLiteral("missing.bin")));
    // A missing file is refused with FileError, and the status is Failed at once, with no wait.
    QCOMPARE(b.drv.UpdateFirmware(), int(RC::FileError));
    QCOMPARE(b.drv.UpdateFirmwareStatus(), int(Ledgra::FirmwareStatus::Failed));
}

void TestVRegisterService::updateCancelled() {
    Bench b;
    b.drv.SetUpdateFirmwareMethod(Ledgra::FirmwareMethod::Xmodem);
    b.drv.SetFileName(Write(FDir, VRFirmwareImage::Build(Header(), Body(20000))));
    // Cancelling with no transfer running is refused.
    QCOMPARE(b.drv.CancelFirmwareUpdate(), int(RC::WrongAction)); // nothing runs yet
    QCOMPARE(b.drv.UpdateFirmware(), 0);
    // A second update while one runs gets FirmwareBusy and does not disturb the first.
    QCOMPARE(b.drv.UpdateFirmware(), int(RC::FirmwareBusy));
    // The 20000-byte XMODEM transfer is still running after 400 ms, so the cancel lands
    // mid-transfer and the version stays D.1.
    QTest::qWait(400);
    QCOMPARE(b.drv.CancelFirmwareUpdate(), 0);
    QCOMPARE(b.WaitUpdate(), int(Ledgra::FirmwareStatus::Cancelled));
    QCOMPARE(b.Version(), QStringLiteral("D.1/32513"));
}

void TestVRegisterService::blocksInOrder() {
    // Straight to the register: a skipped block or an end before the last is refused.
    Bench b;
    const QByteArray image = VRFirmwareImage::Build(Header(), Body(300));
    b.drv.SetUpdateFirmwareMethod(Ledgra::FirmwareMethod::Xmodem);
    // fromLatin1 maps each byte to one character, so the block arrives byte for byte.
    b.drv.SetBlockData(QString::fromLatin1(image.left(VRFirmwareImage::kHeaderSize)));
    QCOMPARE(b.drv.FirmwareBegin(), 0);
    b.drv.SetBlockNumber(1);
    // Bytes 192 to 319 of the image, which is the block after the one at offset 64, sent as block
    // 1 before block 0.
    b.drv.SetBlockData(QString::fromLatin1(image.mid(64 + 128, 128)));
    QCOMPARE(b.drv.FirmwareBlock(), int(RC::BadParameters));
    b.drv.SetBlockNumber(0);
    b.drv.SetBlockData(QString::fromLatin1(image.mid(64, 128)));
    QCOMPARE(b.drv.FirmwareBlock(), 0);
    // Only 128 of the 300 body bytes arrived, so ending here is refused as a bad image.
    QCOMPARE(b.drv.FirmwareEnd(), int(RC::FirmwareBadImage));
    QCOMPARE(b.Version(), QStringLiteral("D.1/32513"));
    QCOMPARE(b.drv.FirmwareEnd(), int(RC::WrongAction)); // the transfer was dropped
}

void TestVRegisterService::clock() {
    Bench b;
    // The target is 40 days ahead, so it can never be taken for today's date.
    const QDate target = QDate::currentDate().addDays(40);
    b.drv.SetDate(target.startOfDay());
    QCOMPARE(b.drv.SetDate(), 0);
    // Confirmed with another date: refused, the clock as it was.
    b.drv.SetDate(target.addDays(1).startOfDay());
    // ConfirmDate compares against the date stored last, the day after the target, and refuses
    // because it differs.
    QCOMPARE(b.drv.ConfirmDate(), int(RC::DateMismatch));
    QCOMPARE(b.drv.GetECRStatus(), 0);
    QCOMPARE(b.drv.Date().date(), QDate::currentDate());
    b.drv.SetDate(target.startOfDay());
    QCOMPARE(b.drv.SetDate(), 0);
    QCOMPARE(b.drv.ConfirmDate(), 0);
    // The date part is ignored: after SetTime the date read back is still the target, and only
    // 03:04:05 is taken.
    b.drv.SetTime(QDateTime(QDate(1899, 12, 30), QTime(3, 4, 5)));
    QCOMPARE(b.drv.SetTime(), 0);
    QCOMPARE(b.drv.GetECRStatus(), 0);
    QCOMPARE(b.drv.Date().date(), target);
    // Up to 2 s of drift is allowed between setting the time and reading it.
    QVERIFY(qAbs(b.drv.Time().time().secsTo(QTime(3, 4, 5))) <= 2);
    // The register's own clock runs on.
    QTest::qWait(1100);
    QCOMPARE(b.drv.GetECRStatus(), 0);
    QVERIFY(b.drv.Time().time() > QTime(3, 4, 5));
}

void TestVRegisterService::resets() {
    Bench b;
    b.Register();
    QCOMPARE(b.drv.OpenSession(), 0);
    b.drv.SetSumm1(Currency::FromRaw(150000));
    // The deposit of 150000 raw units is what cashInDrawer reads back below.
    QCOMPARE(b.drv.CashIncome(), 0);
    // Not with the shift open.
    QCOMPARE(b.drv.ResetSummary(), int(RC::NotInMode));
    // Closing the shift with a report lets ResetSummary run.
    QCOMPARE(b.drv.PrintReportWithCleaning(), 0);
    b.drv.SetTableNumber(1);
    b.drv.SetRowNumber(1);
    b.drv.SetFieldNumber(6);
    QCOMPARE(b.drv.ReadTable(), 0);
    const int original = b.drv.ValueOfFieldInteger();
    // The field is flipped between 0 and 1 so it differs from its setting, which shows which reset
    // keeps it and which restores it.
    b.drv.SetValueOfFieldInteger(original == 0 ? 1 : 0);
    QCOMPARE(b.drv.WriteTable(), 0);
    auto cashInDrawer = [&] {
        b.drv.SetRegisterNumber(241);
        return b.drv.GetCashReg() == 0 ? b.drv.ContentsOfCashRegister().raw : -1;
    };
    QCOMPARE(cashInDrawer(), 150000);
    // The general reset clears the registers and keeps the settings.
    QCOMPARE(b.drv.ResetSummary(), 0);
    QCOMPARE(cashInDrawer(), 0);
    QCOMPARE(b.drv.ReadTable(), 0);
    QCOMPARE(b.drv.ValueOfFieldInteger(), original == 0 ? 1 : 0);
    // The technological reset brings the settings back; the serial survives.
    QCOMPARE(b.drv.ResetSettings(), 0);
    QCOMPARE(b.drv.ReadTable(), 0);
    QCOMPARE(b.drv.ValueOfFieldInteger(), original);
    QCOMPARE(b.drv.ReadSerialNumber(), 0);
    QCOMPARE(b.drv.SerialNumber(), QStringLiteral("12345"));
    // This reset is not offered by this register.
    QCOMPARE(b.drv.InitEEPROM(), int(RC::NotSupported));
}

void TestVRegisterService::drawer() {
    Bench b;
    QCOMPARE(b.drv.GetECRStatus(), 0);
    QVERIFY(!b.drv.IsDrawerOpen());
    b.drv.SetDrawerNumber(Ledgra::kDrawerCount);
    // kDrawerCount itself is out of range, so valid drawer numbers are below it.
    QCOMPARE(b.drv.OpenDrawer(), int(RC::BadParameters));
    b.drv.SetDrawerNumber(1);
    QCOMPARE(b.drv.OpenDrawer(), 0);
    QCOMPARE(b.drv.GetShortECRStatus(), 0);
    QVERIFY(b.drv.IsDrawerOpen());
    // The service command changes the drawer sensor's state, which the next status reads as
    // closed.
    b.Service(QStringLiteral("drawer-close"));
    QCOMPARE(b.drv.GetECRStatus(), 0);
    QVERIFY(!b.drv.IsDrawerOpen());
}

void TestVRegisterService::sdCard() {
    Bench b;
    b.drv.SetFileType(Ledgra::SDFileType::Loader);
    for (int n = 0; n < 3; ++n) {
        b.drv.SetBlockNumber(n);
        // Blocks 0 and 1 carry 128 characters each and block 2 is empty, so the loader file holds
        // 256 bytes.
        b.drv.SetBlockData(QString(n < 2 ? 128 : 0, QLatin1Char('a')));
        QCOMPARE(b.drv.LoadBlockOnSDCard(), 0);
    }
    QVERIFY2(b.Service(QStringLiteral("sdcard")).contains(QStringLiteral("loader 256 байт")),
             qPrintable(b.Service(QStringLiteral("sdcard"))));
    // A block out of order, one too long, a closed file: refused.
    b.drv.SetBlockNumber(3);
    QCOMPARE(b.drv.LoadBlockOnSDCard(), int(RC::BadParameters));
    b.drv.SetFileType(Ledgra::SDFileType::Firmware);
    b.drv.SetBlockNumber(0);
    // 128 characters were accepted above, and 129 are too many.
    b.drv.SetBlockData(QString(129, QLatin1Char('a')));
    QCOMPARE(b.drv.LoadBlockOnSDCard(), int(RC::BadParameters));
    b.drv.SetTransferBytes(QStringLiteral("FE 04 00 00 00 00"));
    b.drv.SetBinaryConversion(1);
    // A raw command sent through ExchangeBytes, after which the card reports itself empty.
    QCOMPARE(b.drv.ExchangeBytes(), 0);
    QCOMPARE(b.Service(QStringLiteral("sdcard")), QStringLiteral("SD-карта пуста"));
}

void TestVRegisterService::authKey() {
    Bench b;
    const QString key = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    // Reset and rewrite are refused while no key has been written.
    QCOMPARE(b.drv.ResetAuthKey(), int(RC::NotInMode));
    b.drv.SetAuthKey(QStringLiteral("0011"));
    // Four hex digits are refused; the accepted key has 32.
    QCOMPARE(b.drv.WriteAuthKey(), int(RC::BadParameters));
    b.drv.SetAuthKey(key);
    QCOMPARE(b.drv.RewriteAuthKey(), int(RC::NotInMode)); // none to rewrite
    b.drv.SetAuthKey(key);
    QCOMPARE(b.drv.WriteAuthKey(), 0);
    // Neither the bytes shown as sent nor the component keep it.
    QVERIFY(!b.drv.ECRInput().contains(QString::fromLatin1(key.toLatin1().toHex(' ').toUpper())));
    QCOMPARE(b.drv.AuthKey(), QString());
    b.drv.SetAuthKey(key);
    // A second write is refused once a key exists; only RewriteAuthKey replaces it.
    QCOMPARE(b.drv.WriteAuthKey(), int(RC::NotInMode)); // written once
    b.drv.SetAuthKey(key);
    QCOMPARE(b.drv.RewriteAuthKey(), 0);
    QCOMPARE(b.drv.ResetAuthKey(), 0);
    // The register's state holds no clear copy.
    for (const char* suffix : {"", "-wal"}) {
        QFile db(b.dir.Path() + QStringLiteral("/vregister.db") + QLatin1String(suffix));
        // A file that does not exist is skipped, since open fails.
        if (db.open(QIODevice::ReadOnly))
            QVERIFY(!db.readAll().contains(key.toLatin1()));
    }
}

void TestVRegisterService::reboot() {
    Bench b;
    b.Register();
    QCOMPARE(b.drv.OpenSession(), 0);
    b.drv.SetPrice(Currency::FromRaw(10000));
    b.drv.SetQuantity(1);
    QCOMPARE(b.drv.Sale(), 0);
    QCOMPARE(b.drv.GetECRStatus(), 0);
    // Mode 8 is read after the sale; it must end up as 2 after the reboot.
    QCOMPARE(b.drv.ECRMode(), 8);
    QCOMPARE(b.drv.RebootKKT(), 0);
    // The link drops; a few seconds later the register answers, the receipt gone.
    QCOMPARE(b.drv.GetECRStatus(), int(RC::NoLink));
    QElapsedTimer t;
    t.start();
    while (b.drv.GetECRStatus() != 0 && t.elapsed() < 10000)
        QTest::qWait(200);
    // Polling every 200 ms for up to 10 s; an answer in under 2 s fails the test.
    QVERIFY(t.elapsed() >= 2000);
    // A result code of 0 shows the loop ended because the register answered, not because it timed
    // out.
    QCOMPARE(b.drv.ResultCode(), 0);
    QCOMPARE(b.drv.ECRMode(), 2);
}

void TestVRegisterService::taxInspector() {
    Bench b;
    // A register with a fiscal storage has no tax inspector's memory.
    QCOMPARE(b.drv.GetRangeDatesAndSessions(), int(RC::NotSupported));
    // The service command switches the register's profile and answers with its name.
    QCOMPARE(b.Service(QStringLiteral("profile no-fn")), QStringLiteral("no-fn"));
    b.drv.SetPassword(12345);
    // The inspector's new password is the same 12345 that the fiscalization itself is sent with.
    b.drv.SetNewPasswordTI(12345);
    b.drv.SetRNM(QStringLiteral("0000123456"));
    b.drv.SetINN(QStringLiteral("7701234567"));
    QCOMPARE(b.drv.Fiscalization(), 0);
    QCOMPARE(b.drv.RegistrationNumber(), 1);
    // One registration is used, so one fewer than kMaxFmRegistrations remains.
    QCOMPARE(b.drv.FreeRegistration(), Ledgra::kMaxFmRegistrations - 1);
    QCOMPARE(b.drv.EnteredTaxPassword(), 12345);
    // Two shifts with sales.
    b.drv.SetPassword(kSysAdmin);
    for (int shift = 1; shift <= 2; ++shift) {
        QCOMPARE(b.drv.OpenSession(), 0);
        // Shift 1 sells 100000 raw units and shift 2 sells 200000, 300000 in all, which the range
        // reports below must give.
        b.drv.SetPrice(Currency::FromRaw(shift * 100000));
        b.drv.SetQuantity(1);
        QCOMPARE(b.drv.Sale(), 0);
        b.drv.SetSumm1(Currency::FromRaw(shift * 100000));
        QCOMPARE(b.drv.CloseCheck(), 0);
        QCOMPARE(b.drv.PrintReportWithCleaning(), 0);
    }
    // The inspector's password only. A wrong one locks the register until
    // the right one comes: only the status answers meanwhile.
    QCOMPARE(b.drv.GetRangeDatesAndSessions(), int(RC::WrongPassword));
    QCOMPARE(b.drv.GetECRStatus(), 0);
    QCOMPARE(b.drv.ECRMode(), 5);
    QCOMPARE(b.drv.OpenSession(), int(RC::NotInMode));
    b.drv.SetPassword(12345);
    // The right password clears the lock, and the mode returns to ShiftClosed.
    QCOMPARE(b.drv.GetRangeDatesAndSessions(), 0);
    b.drv.SetPassword(kSysAdmin);
    QCOMPARE(b.drv.GetECRStatus(), 0);
    QCOMPARE(b.drv.ECRMode(), int(Ledgra::ECRMode::ShiftClosed));
    b.drv.SetPassword(12345);
    QCOMPARE(b.drv.FirstSessionNumber(), 1);
    QCOMPARE(b.drv.LastSessionNumber(), 2);
    b.drv.SetFirstSessionNumber(1);
    b.drv.SetLastSessionNumber(2);
    QCOMPARE(b.drv.GetShortReportInSessionRange(), 0);
    QCOMPARE(b.drv.Summ1().raw, 300000);
    b.drv.SetFirstSessionDate(QDate::currentDate().startOfDay());
    b.drv.SetLastSessionDate(QDate::currentDate().startOfDay());
    // A range of today alone covers both shifts, so the total is again 300000.
    QCOMPARE(b.drv.GetShortReportInDatesRange(), 0);
    QCOMPARE(b.drv.Summ1().raw, 300000);
    b.drv.SetFirstSessionDate(QDate::currentDate().addDays(-9).startOfDay());
    b.drv.SetLastSessionDate(QDate::currentDate().addDays(-1).startOfDay());
    // Nine days ago to yesterday holds no shift, so there is nothing to report.
    QCOMPARE(b.drv.FiscalReportForDatesRange(), int(RC::NoData));
    // The full report prints a line at a time; the clock set back holds it
    // in print, where only the status and its interrupt answer.
    const auto mode = [&b] {
        // Status is read with the system administrator's password, and 12345 is restored
        // afterwards, because the inspector calls around it need that one.
        b.drv.SetPassword(kSysAdmin);
        const int m = b.drv.GetECRStatus() == 0 ? b.drv.ECRMode() : -1;
        b.drv.SetPassword(12345);
        return m;
    };
    b.drv.SetReportType(true);
    QCOMPARE(b.drv.FiscalReportForSessionRange(), 0);
    // Moving the clock back 100 holds the report partway through: the title is printed, but a
    // later line is not yet.
    QVERIFY(!b.Service(QStringLiteral("clock-offset -100")).startsWith(QStringLiteral("error")));
    QVERIFY(b.Service(QStringLiteral("tape")).contains(QStringLiteral("ПОЛНЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ")));
    QVERIFY(!b.Service(QStringLiteral("tape")).contains(QStringLiteral("ВОЗВРАТ ПОКУПОК")));
    QCOMPARE(mode(), 11);
    // While the report prints, other inspector calls get Printing.
    QCOMPARE(b.drv.GetFiscalizationParameters(), int(RC::Printing));
    QCOMPARE(b.drv.InterruptFullReport(), 0);
    QVERIFY(b.Service(QStringLiteral("tape")).contains(QStringLiteral("ОТЧЕТ ПРЕРВАН")));
    QCOMPARE(mode(), int(Ledgra::ECRMode::ShiftClosed));
    // With no report printing, there is nothing to interrupt.
    QCOMPARE(b.drv.InterruptFullReport(), int(RC::NotInMode));
    // Left alone, it prints to its end as the clock goes on.
    QCOMPARE(b.drv.FiscalReportForSessionRange(), 0);
    // With the clock moved forward 100, the report has already finished by the next status call,
    // with no wait.
    b.Service(QStringLiteral("clock-offset 100"));
    QCOMPARE(mode(), int(Ledgra::ECRMode::ShiftClosed));
    QVERIFY(b.Service(QStringLiteral("tape")).contains(QStringLiteral("ВОЗВРАТ ПОКУПОК")));
    // Setting the offset back to 0 keeps the reads below from depending on the clock shift.
    b.Service(QStringLiteral("clock-offset 0"));
    b.drv.SetRegistrationNumber(1);
    QCOMPARE(b.drv.GetFiscalizationParameters(), 0);
    // Registration 1 gives back the INN and inspector password stored by Fiscalization.
    QCOMPARE(b.drv.INN(), QStringLiteral("7701234567"));
    QCOMPARE(b.drv.NewPasswordTI(), 12345);
    QCOMPARE(b.drv.ReadEKLZActivizationParams(), 0);
    QCOMPARE(b.drv.SessionNumber(), 0);
    b.drv.SetRegistrationNumber(2);
    // Only one registration was made, so number 2 has no data.
    QCOMPARE(b.drv.GetFiscalizationParameters(), int(RC::NoData));
}

QTEST_MAIN(TestVRegisterService)
#include "tst_vregister_service.moc"
