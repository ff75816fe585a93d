/*
 * A serial-port search that probes one port for a register. Search starts a thread that tries each
 * rate from the fixed list in turn. Each try sets up the component for a single quick exchange,
 * locks the port and asks for the device metrics and serial number. On an answer it records the
 * name, serial, rate and a display line. The UI thread reads results through the getters, which
 * share one mutex with the thread, and a cancel flag stops the search before the next rate. The
 * baud helpers convert between rates and codes, falling back to the default.
 */
#include "wizard/search/untLedgraSearchDevice.h"

#include "driver/ComponentFactory.h"
#include "driver/DeviceFacts.h"
#include "platform/LedgraErrors.h"

namespace {

// The order the rates are tried in, by their codes: the usual rates of
// registers first (115200, 4800, 230400, 460800, 921600, 57600, 19200, 9600,
// 38400, 2400).
constexpr int kSearchBaudCodes[] = {Ledgra::kDefaultBaudCode, 1, 7, 8, 9, 5, 3, 2, 4, 0};

std::vector<int> SearchBaudrates() {
    std::vector<int> rates;
    // Codes become rates once, at construction, in the order of the list.
    for (int code : kSearchBaudCodes)
        rates.push_back(Ledgra::BaudRateOfCode(code));
    return rates;
}

constexpr int kProbeTimeoutMs = 1000;
constexpr int kProbeSearchTimeoutMs = 600;
constexpr int kDefaultTimeoutMs = 600;

// Example: code -1 with description "No link" gives "-1, No link".
QString CodeText(int code, const QString& description) {
    return QStringLiteral("%1, %2").arg(code).arg(description);
}

} // namespace

int TLedgraBaudrate::ToCode(int baudrate) {
    const int code = Ledgra::BaudCodeOfRate(baudrate);
    // A rate that maps to a negative code falls back to the default code.
    return code >= 0 ? code : Ledgra::kDefaultBaudCode;
}

int TLedgraBaudrate::ToBaudrate(int code) {
    const int rate = Ledgra::BaudRateOfCode(code);
    // Likewise, a code whose rate is 0 falls back to the default rate.
    return rate != 0 ? rate : Ledgra::BaudRateOfCode(Ledgra::kDefaultBaudCode);
}

TLedgraSearchDevice::TLedgraSearchDevice() : TLedgraSearchDevice(Platform::CreateComponent()) {}

TLedgraSearchDevice::TLedgraSearchDevice(ILedgraPtr device)
    : FBaudrates(SearchBaudrates()), FDevice(std::make_unique<TLedgraDevice>(std::move(device))) {
    FDevice->SetOFDExchangeSuspended(true);
    FParams.Timeout = kDefaultTimeoutMs;
}

TLedgraSearchDevice::~TLedgraSearchDevice() {
    // The flag is set first so the thread gives up before its next rate; the reset then waits for
    // it, and the port is closed only after that.
    FCancel = true;
    FThread.reset(); // waits for the thread
    FDevice->Disconnect();
}

void TLedgraSearchDevice::SetParams(const TSearchParamsRec& params) {
    {
        QMutexLocker l(&FLock);
        // Stored under the lock because the thread reads these params; the device itself must be
        // set up before Search starts the thread.
        FParams = params;
    }
    TLedgraDevice& d = *FDevice;
    d.Disconnect();
    d.SetPortNumber(params.PortNumber);
    d.SetTimeout(params.Timeout);
    d.SetConnectionType(Ledgra::Connection::Serial);
    d.SetProtocolType(Ledgra::Protocol::Standard);
}

TSearchParamsRec TLedgraSearchDevice::GetParams() const {
    QMutexLocker l(&FLock);
    return FParams;
}

TSearchState TLedgraSearchDevice::GetState() const {
    QMutexLocker l(&FLock);
    return FState;
}

QString TLedgraSearchDevice::GetName() const {
    QMutexLocker l(&FLock);
    return Name;
}

QString TLedgraSearchDevice::GetSerial() const {
    QMutexLocker l(&FLock);
    return Serial;
}

void TLedgraSearchDevice::Added() {
    QMutexLocker l(&FLock);
    // Marks the result as listed; Search clears this mark with the rest of the state.
    FState.Added = true;
}

void TLedgraSearchDevice::Stop() {
    // Only sets the flag: a rate already being probed runs to its end, and the thread stops at the
    // next TryRate.
    FCancel = true;
}

void TLedgraSearchDevice::Search() {
    FThread.reset(); // waits for the previous search
    // Cleared here, not on the thread: a Stop that comes before the thread
    // runs must not be lost, and the state must not read as finished from
    // the previous search.
    FCancel = false;
    {
        QMutexLocker l(&FLock);
        FState = TSearchState();
    }
    FThread = std::make_unique<TNotifyThread>([this](TNotifyThread*) { Execute(); });
    FThread->Start();
}

void TLedgraSearchDevice::WaitFor() {
    if (FThread)
        FThread->WaitFor();
}

void TLedgraSearchDevice::SetText(const QString& text) {
    QMutexLocker l(&FLock);
    FState.Text = text;
}

void TLedgraSearchDevice::Finish(bool succeeded, const QString& text) {
    QMutexLocker l(&FLock);
    FState.Finished = true;
    FState.Succeded = succeeded;
    FState.Text = text;
}

void TLedgraSearchDevice::Execute() {
    try {
        // The first rate that answers ends the search, and TryRate has already stored the result.
        for (size_t i = 0; i < FBaudrates.size(); ++i) {
            try {
                TryRate(FBaudrates[i]);
                return;
            } catch (const EError&) {
                FDevice->Disconnect();
                // After a cancel, every later rate throws at once, so the last one reports the
                // cancel.
                if (i + 1 == FBaudrates.size())
                    Finish(false, FCancel ? QStringLiteral("Поиск отменен")
                                          : QStringLiteral("Не найдено"));
            }
        }
    } catch (...) {
        // Whatever else ends the thread still ends the search, so the step
        // does not wait for it for ever.
        FDevice->Disconnect();
        Finish(false, FCancel ? QStringLiteral("Поиск отменен") : QStringLiteral("Не найдено"));
    }
}

void TLedgraSearchDevice::TryRate(int baudrate) {
    if (FCancel)
        throw EError(QStringLiteral("Поиск отменен"));
    SetText(QStringLiteral("Поиск: %1").arg(baudrate));

    TLedgraDevice& d = *FDevice;
    d.Disconnect();
    d.SetConnectionType(Ledgra::Connection::Serial);
    d.SetProtocolType(Ledgra::Protocol::Standard);
    d.SetComNumber(GetParams().PortNumber);
    d.SetTimeout(kProbeTimeoutMs);
    d.SetSearchTimeout(kProbeSearchTimeoutMs);
    // One send and one read per command keep each failed rate short.
    d.SetMaxCommandSendCount(1);
    d.SetMaxAnswerReadCount(1);
    d.SetBaudRate(TLedgraBaudrate::ToCode(baudrate));

    int code = d.LockPort();
    // A port that cannot be locked fails this rate with the code and its description.
    if (code != 0)
        throw EError(CodeText(code, d.ResultCodeDescription()));
    struct TUnlock {
        TLedgraDevice& d;
        // Unlocks on every way out of the block below, throws included.
        ~TUnlock() { d.UnlockPort(); }
    };
    QString text;
    QString name;
    QString serial;
    {
        TUnlock unlock{d};
        const int metrics = d.GetDeviceMetrics();
        // A negative result fails the rate; a positive one still counts as found, and its code is
        // added to the text.
        if (metrics < 0)
            throw EError(CodeText(metrics, d.ResultCodeDescription()));
        // Taken now, before the next commands replace the description.
        const QString metricsDescription = d.ResultCodeDescription();
        {
            const int model = d.UModel();
            QMutexLocker l(&FLock);
            FState.DeviceID = model;
        }
        // If the number cannot be read, the description of that failure takes the serial's place.
        serial = d.ReadSerialNumber() == 0 ? d.SerialNumber() : d.ResultCodeDescription();
        serial = serial.trimmed();
        name = d.UDescription().trimmed();
        // Example: "name, COM3, 115200, ЗН: 0012".
        text = QStringLiteral("%1, COM%2, %3, ЗН: %4")
                   .arg(name)
                   .arg(d.PortNumber())
                   .arg(baudrate)
                   .arg(serial);
        if (metrics > 0)
            text += QStringLiteral(": ") + CodeText(metrics, metricsDescription);
    }
    // The port is given up before the result shows, so the step can open it
    // at once.
    d.Disconnect();
    // All results are published under one lock, so GetState never shows Finished before Name,
    // Serial and the rate are set.
    QMutexLocker l(&FLock);
    Name = name;
    Serial = serial;
    // The rate found here is the one the step's Next gives the wizard's driver.
    FParams.Baudrate = baudrate;
    FState.Finished = true;
    FState.Succeded = true;
    FState.Text = text;
}
