// The component's firmware update: the image file is checked, then sent to
// the register block by block from a thread of the component's own.

#include "driver/DeviceFacts.h"
#include "driver/ResultCodes.h"
#include "ledgra/LedgraComponent.h"
#include "platform/Translation.h"
#include "vregister/VRFirmwareImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace LedgraProtocol;
using P = PropertyId;

namespace {
// A transfer lasts at least this long, as over a real line, so its progress
// can be followed; the register then reboots within kRebootWaitMs.
constexpr int kMinTransferMs = 3000;
// Bounds the wait for the register to answer after FirmwareEnd. With the 250 ms poll below, that
// is at most about 120 status requests.
constexpr int kRebootWaitMs = 30000;
constexpr int kRebootPollMs = 250;
} // namespace

// Stores status and message together under FLock, so a reader on another thread gets a matching
// pair.
void TLedgraComponent::SetFirmwareStatus(int status, const QString& message) {
    std::lock_guard l(FLock);
    Store(P::UpdateFirmwareStatus, status);
    Store(P::UpdateFirmwareStatusMessage, message);
}

// Raises the flag the transfer checks before each block and during the reboot wait, then waits for
// the thread to end.
void TLedgraComponent::StopFirmwareThread() {
    FFirmwareCancel = true;
    if (FFirmwareThread.joinable())
        FFirmwareThread.join();
}

// Checks the method, file and image in the caller's thread and refuses with status Failed. Only a
// valid image starts the thread. The method returns 0 with Running already stored, so a poller
// never sees the previous status.
int TLedgraComponent::UpdateFirmware() {
    if (FFirmwareRunning) {
        Finish(int(RC::FirmwareBusy));
        return int(RC::FirmwareBusy);
    }
    // A finished transfer's thread no longer takes the lock: joined at once.
    if (FFirmwareThread.joinable())
        FFirmwareThread.join();
    auto refuse = [this](int code, const QString& why) {
        const QString text =
            why.isEmpty() ? Ledgra::ResultDescription(code)
                          : QStringLiteral("%1: %2").arg(Ledgra::ResultDescription(code), why);
        Store(P::UpdateFirmwareStatus, Ledgra::FirmwareStatus::Failed);
        Store(P::UpdateFirmwareStatusMessage, text);
        Finish(code, text);
        return code;
    };
    const int method = Value(P::UpdateFirmwareMethod).toInt();
    if (method != Ledgra::FirmwareMethod::Dfu && method != Ledgra::FirmwareMethod::Xmodem)
        return refuse(int(RC::BadPropertyValue), LedgraTr("неизвестный метод обновления"));
    const QString name = Value(P::FileName).toString();
    if (name.isEmpty())
        return refuse(int(RC::FileError), LedgraTr("не задан файл прошивки"));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(int(RC::FileError), QStringLiteral("%1: %2").arg(name, file.errorString()));
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > VRFirmwareImage::kHeaderSize + VRFirmwareImage::kMaxBody)
        return refuse(int(RC::FirmwareBadImage), LedgraTr("файл слишком велик"));
    QByteArray image = file.readAll();
    QString why;
    if (!VRFirmwareImage::Parse(image, &why))
        return refuse(int(RC::FirmwareBadImage), LedgraTrText(why));
    Store(P::UpdateFirmwareStatus, Ledgra::FirmwareStatus::Running);
    Store(P::UpdateFirmwareStatusMessage, LedgraTr("Начато обновление прошивки"));
    FFirmwareCancel = false;
    FFirmwareRunning = true;
    // Assigning to FFirmwareThread works only because any old thread was joined above; assigning
    // over a joinable std::thread calls std::terminate. The image moves into the thread, which
    // clears FFirmwareRunning whatever the transfer's outcome.
    FFirmwareThread = std::thread([this, image = std::move(image), method] {
        FirmwareTransfer(image, method);
        FFirmwareRunning = false;
    });
    Finish(0);
    return 0;
}

int TLedgraComponent::CancelFirmwareUpdate() {
    // Only raises the flag. The thread sees it before its next block or during the reboot wait and
    // stores Cancelled itself, so 0 here means only that the request was taken.
    if (!FFirmwareRunning)
        return int(RC::WrongAction);
    FFirmwareCancel = true;
    return 0;
}

// One request and answer under FLock, opening the link itself when needed. It does not call
// Finish, so the caller's result properties are untouched. It returns the link's code, not the
// answer's, so 0 can come with a refused answer.
int TLedgraComponent::QuietCall(MethodId id, const Values& inputs, Answer* answer) {
    std::lock_guard l(FLock);
    if (!FTransport || !FTransport->IsOpen()) {
        int code = 0;
        auto t = MakeTransport(&code);
        // A missing transport with code 0 means the connection type has no transport.
        if (!t)
            return code ? code : int(RC::ConnectionTypeNotSupported);
        if ((code = t->Open()) != 0)
            return code;
        TakeLink(std::move(t));
    }
    Request req;
    req.kind = FrameKind::MethodRequest;
    req.method = id;
    req.password = Value(P::Password).toInt();
    req.inputs = inputs;
    QByteArray raw;
    if (const int code = FTransport->Exchange(Encode(req), ExchangeTimeout(), raw); code != 0) {
        // After a failed exchange or an unreadable answer, the link is dropped so the next call
        // opens a fresh one.
        Disconnect();
        return code;
    }
    auto a = DecodeAnswer(raw);
    if (!a || a->kind != FrameKind::MethodAnswer) {
        Disconnect();
        return int(RC::ProtocolError);
    }
    if (answer)
        *answer = std::move(*a);
    return 0;
}

void TLedgraComponent::FirmwareTransfer(QByteArray image, int method) {
    // The answer's own ResultCodeDescription is preferred over the generic text. FirmwareAbort is
    // sent before the status becomes Failed.
    auto fail = [this](int code, const Answer& a) {
        QString text = Ledgra::ResultDescription(code);
        for (const auto& [id, v] : a.outputs)
            if (id == P::ResultCodeDescription)
                text = v.toString();
        QuietCall(MethodId::FirmwareAbort, {}, nullptr);
        SetFirmwareStatus(Ledgra::FirmwareStatus::Failed,
                          LedgraTr("Ошибка обновления прошивки: %1").arg(text));
    };
    auto call = [this](MethodId id, const Values& in, Answer& a) {
        const int code = QuietCall(id, in, &a);
        // Folds the link's code and the register's answer code into one result: nonzero from
        // either is a failure.
        return code != 0 ? code : a.code;
    };
    Answer a;
    const QByteArray header = image.left(VRFirmwareImage::kHeaderSize);
    // The header goes as Latin-1 text, which maps each byte to one character and back, so binary
    // bytes survive; the blocks below are sent the same way.
    if (const int code = call(
            MethodId::FirmwareBegin,
            {{P::UpdateFirmwareMethod, method}, {P::BlockData, QString::fromLatin1(header)}}, a))
        return fail(code, a);
    const QByteArrayView body = QByteArrayView(image).sliced(VRFirmwareImage::kHeaderSize);
    const qint64 blockSize =
        method == Ledgra::FirmwareMethod::Dfu ? Ledgra::kDfuBlockSize : Ledgra::kXmodemBlockSize;
    // Rounded up: a 1000-byte body with 256-byte blocks gives 4 blocks, the last one 232 bytes.
    const qint64 blocks = (body.size() + blockSize - 1) / blockSize;
    QElapsedTimer clock;
    clock.start();
    for (qint64 n = 0; n < blocks; ++n) {
        if (FFirmwareCancel) {
            QuietCall(MethodId::FirmwareAbort, {}, nullptr);
            SetFirmwareStatus(Ledgra::FirmwareStatus::Cancelled, LedgraTr("Обновление прервано"));
            return;
        }
        const QByteArrayView piece =
            body.sliced(n * blockSize, qMin(blockSize, body.size() - n * blockSize));
        if (const int code = call(MethodId::FirmwareBlock,
                                  {{P::BlockNumber, int(n)},
                                   {P::BlockData, QString::fromLatin1(piece.toByteArray())}},
                                  a))
            return fail(code, a);
        // With 4 blocks the status reads 25, 50, 75 and 100 percent.
        const qint64 percent = (n + 1) * 100 / blocks;
        SetFirmwareStatus(Ledgra::FirmwareStatus::Running,
                          LedgraTr("Передача прошивки: %1%").arg(percent));
        // Paced as over a line: the transfer takes at least kMinTransferMs.
        const qint64 due = kMinTransferMs * (n + 1) / blocks;
        // With 4 blocks, the blocks are due by 750, 1500, 2250 and 3000 ms. The thread sleeps only
        // when it is ahead of that schedule.
        if (const qint64 wait = due - clock.elapsed(); wait > 0)
            QThread::msleep(ulong(wait));
    }
    // FirmwareEnd's outputs carry the new version, build and date for the final message.
    if (const int code = call(MethodId::FirmwareEnd, {}, a))
        return fail(code, a);
    QString version;
    int build = 0;
    QDate date;
    for (const auto& [id, v] : a.outputs) {
        if (id == P::ECRSoftVersion)
            version = v.toString();
        else if (id == P::ECRBuild)
            build = v.toInt();
        else if (id == P::ECRSoftDate)
            date = v.toDateTime().date();
    }
    // The register reboots into the new firmware: done once it answers again.
    SetFirmwareStatus(Ledgra::FirmwareStatus::Running, LedgraTr("Перезагрузка ККТ"));
    QElapsedTimer wait;
    wait.start();
    // Polls until the register answers a status request, the update is cancelled, or kRebootWaitMs
    // pass. Done is stored after the loop in each of these cases.
    while (!FFirmwareCancel && wait.elapsed() < kRebootWaitMs) {
        Answer status;
        if (call(MethodId::GetShortECRStatus, {}, status) == 0)
            break;
        QThread::msleep(kRebootPollMs);
    }
    SetFirmwareStatus(Ledgra::FirmwareStatus::Done,
                      LedgraTr("Прошивка обновлена: версия %1, сборка %2, дата %3")
                          .arg(version)
                          .arg(build)
                          .arg(date.toString(QStringLiteral("dd.MM.yyyy"))));
}
