// The service pages through their own buttons on the embedded virtual
// register: a firmware update of a valid image runs to its end and the
// status page then shows the new version; an update is cancelled; a corrupt
// image is refused; a reboot drops the link and a later call answers; the
// boot loader's version is read.

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "pages/service/fmuFirmwareUpdate.h"
#include "pages/service/fmuLoader.h"
#include "pages/service/fmuReboot.h"
#include "pages/status/fmuDeviceStatus.h"
#include "tests/pages_service/ServiceTestSupport.h"
#include "tests/support/PageTestSupport.h"
#include "vregister/VRFirmwareImage.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

namespace {
const char kFakeClass[] = "{TEST-FAKE-SERVICE-E2E}";

// Builds an image from a fixed header (version D.7, build 41000) and a body of bodySize bytes,
// writes it to image.bin in dir and returns the path. Each call overwrites the previous image.
QString Image(const QTemporaryDir& dir, int bodySize, bool corrupt) {
    VRFirmwareImage::Header h;
    h.modelId = 67;
    h.version = QStringLiteral("D.7");
    h.build = 41000;
    h.date = QDate(2025, 6, 1);
    QByteArray image = VRFirmwareImage::Build(h, QByteArray(bodySize, '\x11'));
    // The last byte is changed after Build, so the file no longer matches what Build produced for
    // this header and body.
    if (corrupt)
        image[image.size() - 1] = '\x12';
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(image);
    return path;
}

// Starts the update from the page, answering its questions, and waits until
// its progress polling stops; the status field's lines as they changed.
QStringList RunUpdate(TfmFirmwareUpdate& page, const QString& file, bool cancel = false) {
    Find<QLineEdit>(page, "edtFileName")->setText(file);
    // Lives for the whole wait and presses OK or Yes on each question the page asks.
    TBoxes boxes;
    Click(page, "btnStartUpdate");
    QStringList seen;
    QElapsedTimer t;
    t.start();
    // Polls while the page's timer runs, for at most 60 s, letting events run in 20 ms waits. A
    // status is recorded only when it is non-empty and differs from the last one.
    while (page.TimerActive() && t.elapsed() < 60000) {
        const QString text = Find<QLineEdit>(page, "edtUpdateStatus")->text();
        if (!text.isEmpty() && (seen.isEmpty() || seen.constLast() != text))
            seen << text;
        // The cancel button is pressed on each pass while exactly two statuses are recorded, that
        // is, after the first status change.
        if (cancel && seen.size() == 2)
            Click(page, "btnCancelUpdate");
        QTest::qWait(20);
    }
    // The final text is appended even if it repeats the last entry, so constLast is always the
    // status at the end.
    seen << Find<QLineEdit>(page, "edtUpdateStatus")->text();
    return seen;
}
} // namespace

class TestServiceE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firmwareUpdate();
    void firmwareCancelAndCorrupt();
    void rebootAndLoader();

private:
    QTemporaryDir FConfig, FDir;
    TFakeDriver<FakeLedgra> F{kFakeClass};
};

void TestServiceE2E::initTestCase() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
    F.RegisterWithVirtualRegister();
}

void TestServiceE2E::init() {
    F.Init();
    F.UseVirtualRegister();
    // Each test runs with password 30 set on the driver.
    Driver().SetPassword(30);
}

void TestServiceE2E::cleanup() {
    F.Cleanup();
}

void TestServiceE2E::firmwareUpdate() {
    TfmFirmwareUpdate page;
    const QStringList seen = RunUpdate(page, Image(FDir, 6000, false));
    // At least two transfer lines means the progress text changed during the upload.
    QVERIFY2(seen.filter(QStringLiteral("1, Передача прошивки")).size() >= 2,
             qPrintable(seen.join('|')));
    QVERIFY2(seen.constLast().startsWith(QStringLiteral("2, Прошивка обновлена: версия D.7")),
             qPrintable(seen.join('|')));
    TfmDeviceStatus status;
    // The status page reads back the new version and the build 41000 taken from the image header.
    Click(status, "btnEcrStatus");
    const QStringList lines = MemoLines(status);
    QVERIFY2(lines.filter(QStringLiteral("Версия ПО")).join('|').contains(QStringLiteral("D.7")),
             qPrintable(lines.join('\n')));
    QVERIFY(lines.filter(QStringLiteral("Сборка ПО")).join('|').contains(QStringLiteral("41000")));
    QVERIFY(F.Shown.isEmpty());
}

void TestServiceE2E::firmwareCancelAndCorrupt() {
    TfmFirmwareUpdate page;
    Find<QComboBox>(page, "cbUpdateMethod")->setCurrentIndex(Ledgra::FirmwareMethod::Xmodem);
    // The larger body gives the transfer time to be cancelled.
    QStringList seen = RunUpdate(page, Image(FDir, 40000, false), true);
    QCOMPARE(seen.constLast(), QStringLiteral("4, Обновление прервано"));
    seen = RunUpdate(page, Image(FDir, 6000, true));
    QVERIFY2(seen.constLast().startsWith(QStringLiteral("3, ")), qPrintable(seen.join('|')));
    // The register still answers and keeps version D.1 rather than the image's D.7, so neither the
    // cancelled nor the corrupt update replaced the firmware.
    QCOMPARE(Driver().GetECRStatus(), 0);
    QCOMPARE(Driver().ECRSoftVersion(), QStringLiteral("D.1"));
}

void TestServiceE2E::rebootAndLoader() {
    TfmLoader loader;
    Click(loader, "btnReadLoaderVersion");
    QVERIFY(!Find<QLineEdit>(loader, "edtLoaderVersion")->text().isEmpty());
    TfmReboot page;
    Click(page, "btnRebootKKT");
    QCOMPARE(Driver().ResultCode(), 0);
    // Right after the reboot, the status call fails.
    QVERIFY(Driver().GetECRStatus() != 0);
    QElapsedTimer t;
    t.start();
    // Polls every 250 ms for at most 15 s until a status call succeeds.
    while (Driver().GetECRStatus() != 0 && t.elapsed() < 15000)
        QTest::qWait(250);
    // Zero here shows that the last poll answered, not that the time ran out.
    QCOMPARE(Driver().ResultCode(), 0);
    QVERIFY(F.Shown.isEmpty());
}

QTEST_MAIN(TestServiceE2E)
#include "tst_service_e2e.moc"
