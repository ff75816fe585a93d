#pragma once
// The driver component: a property store, the method table and the link to
// a device. Calls from several threads are taken one at a time.

#include "driver/ILedgra.h"
#include "driver/LedgraProtocol.h"
#include "ledgra/LedgraReceiptDB.h"
#include "ledgra/Transport.h"
#include "platform/PortLock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TLedgraComponent final : public ILedgra, public IFindDeviceControl {
public:
    TLedgraComponent();
    ~TLedgraComponent() override;

    QVariant Get(PropertyId id) override;
    void Set(PropertyId id, const QVariant& value) override;
    int Invoke(MethodId id) override;

    // The virtual register's own commands (fault injection, clock, profile),
    // sent over the current link. Gives the result code and the answer text.
    int ServiceCommand(const QString& command, QString* text);

    // The settings dialog, replaceable by tests; gets this object, answers
    // true on OK. Runs without the object's lock held.
    using PropertiesDialog = std::function<bool(ILedgra&)>;
    static void SetPropertiesDialog(PropertiesDialog dlg);
    // The table editor, replaceable by tests likewise; runs without the lock.
    using TablesDialog = std::function<void(ILedgra&)>;
    static void SetTablesDialog(TablesDialog dlg);

    // The search's progress and stop take no lock: atomics only.
    TSearchProgress FindDeviceProgress() const override;
    void StopFindDevice() override;

private:
    int Call(MethodId id);
    int Connect();
    void TakeLink(std::unique_ptr<ITransport> link);
    // Asks the register of the current link for PointPosition, once a link:
    // 0, or the code of an exchange that failed.
    int ReadPointPosition();
    // The same for a call that is no device call (a connect, a service
    // command): 0, or the code of a link that could not be opened again.
    int ReadPointPositionQuietly();
    void Disconnect();
    int FindDevice();
    int DeviceCall(const MethodInfo& m);
    // One request and its answer; shown: the frames go to ECRInput and
    // ECROutput for the caller to read.
    int Exchange(const QByteArray& request, LedgraProtocol::Answer& answer, bool shown = true);
    std::unique_ptr<ITransport> MakeTransport(int* code);
    SerialOptions Serial() const;
    int ShowProperties();
    int ShowTablesDlg();
    // Logical devices (LedgraLogicalDevices.cpp) and the print server's
    // ports and ping (LedgraPrintServer.cpp): the result code, and the
    // description when the code's own is not enough.
    int LogicalDevice(MethodId id, QString* description);
    int PrintServer(MethodId id, QString* description);
    // The receipt database: its methods, and each document a method of the
    // register printed kept there.
    int ReceiptDBCall(MethodId id);
    void RecordDocument(const MethodInfo& m);
    int PrintDocumentCopy(const LedgraReceiptDB::Document& d);
    void ShowDocument(const LedgraReceiptDB::Document& d);
    // The serial number of the register's fiscal storage, asked once a link.
    int FnSerial(QString* serial);
    int PaymentCall(MethodId id);
    // A device method the component calls for itself: the caller's
    // properties stay as they are (the outputs come in `outputs`).
    int InnerCall(MethodId id, const LedgraProtocol::Values& inputs,
                  LedgraProtocol::Values* outputs = nullptr);
    void Finish(int code, const QString& description = {});
    void Store(PropertyId id, const QVariant& v);
    QVariant Value(PropertyId id) const { return FValues[size_t(id)]; }
    // A value as the caller gets it: a text the register supplied comes in
    // the language the program selected.
    QVariant Shown(PropertyId id, const QVariant& value) const;
    int ExchangeTimeout() const { return qMax(Value(PropertyId::Timeout).toInt(), 1000); }

    // The firmware update (LedgraFirmware.cpp): the image is read and checked
    // by the call, then sent to the register in blocks by a thread of its own
    // that takes the lock for each exchange, so the caller's calls go on
    // between blocks; UpdateFirmwareStatus and its message report progress.
    int UpdateFirmware();
    int CancelFirmwareUpdate();
    void FirmwareTransfer(QByteArray image, int method);
    void SetFirmwareStatus(int status, const QString& message);
    // One exchange of the transfer under the lock, opening the link when
    // closed; the caller's result properties stay as they are.
    int QuietCall(MethodId id, const LedgraProtocol::Values& inputs,
                  LedgraProtocol::Answer* answer);
    void StopFirmwareThread();

    // One lock for the whole of a call: setting the inputs, the exchange with
    // the device and storing the outputs. A call is one request and one
    // answer on one link, and the result properties (ResultCode, ECRInput...)
    // belong to the call that set them; a second thread interleaving would
    // read another call's answer or send half of its inputs. So a window-thread
    // call on an object a worker is using waits until the worker's exchange
    // ends, up to the link's timeout: pages and steps keep such objects apart
    // (the worker has its own object) or switch their buttons off meanwhile.
    // Recursive: saving and loading the settings read the object like a caller.
    // A standard mutex rather than Qt's: its locking is visible to the
    // thread sanitizer, which does not see into Qt's library.
    std::recursive_mutex FLock;
    std::vector<QVariant> FValues;
    std::vector<quint64> FSetOrder; // when each property was last set
    quint64 FSetCount = 0;
    std::unique_ptr<ITransport> FTransport;
    bool FPointPositionRead = false; // asked over FTransport
    Platform::FileLock FPortLock;
    int FLockedCom = 0;            // the port FPortLock holds
    bool FServerConnected = false; // ServerConnect succeeded
    int FActiveLD = 0;             // the logical device in use, 0: none
    QString FFnSerial;             // of the register on FTransport
    // The shift's documents being walked, and the next one.
    std::vector<LedgraReceiptDB::Document> FWalk;
    size_t FWalkNext = 0;
    bool FWalking = false;
    QString FLastPayment; // the payment this object created last
    enum { kSearchIdle, kSearchRunning, kSearchStopping };
    std::atomic<int> FSearchState{kSearchIdle};
    std::atomic<int> FSearchCom{0};
    std::atomic<int> FSearchDone{0};
    std::atomic<int> FSearchTotal{0};
    std::thread FFirmwareThread;
    std::atomic<bool> FFirmwareRunning{false};
    std::atomic<bool> FFirmwareCancel{false};
};

namespace Ledgra {
// Registers the component's class with the platform factory.
void RegisterComponentClass();
} // namespace Ledgra
