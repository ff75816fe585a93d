/*
 * A worker task that tests the register's network link. Check finds the endpoint, taking it from
 * the controller for RNDIS or from the register's network and link tables otherwise, and waits for
 * a DHCP lease when the register uses one. It then dials the endpoint with a component object of
 * its own. DoExecute turns any thrown error into a failed stop of the task state, and a normal
 * return into a success with the text Check left.
 */
#include "wizard/search/untCheckLANWorkTask.h"

#include "common/RunHandler.h"
#include "driver/ComponentFactory.h"
#include "driver/DeviceFacts.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"

#include <QThread>
#include <cstdlib>

using namespace Ledgra;

namespace {

struct TEndpoint {
    QString address;
    int port = 0;
};

// A component object of the task's own, freed (after a disconnect) on every way out.
class TProbe {
public:
    // Every probe uses a new component object, so the wizard driver's settings are never changed
    // by the dial.
    TProbe() : FDriver(Platform::CreateComponent()) {}
    ~TProbe() { FDriver.Disconnect(); }
    TLedgra& operator*() { return FDriver; }
    TLedgra* operator->() { return &FDriver; }

private:
    TLedgra FDriver;
};

} // namespace

void TCheckLANWorkTask::Cancel() {
    // The state learns that the user cancelled before the thread is told to stop.
    State().UserCancel();
    TWorkThread::Cancel();
}

void TCheckLANWorkTask::DoExecute() {
    try {
        Check();
        State().Stop(State().SuccessText(), true);
    } catch (const std::exception& e) {
        State().Stop(ErrorText(e), false);
    } catch (...) {
        State().Stop(QStringLiteral("Неизвестная ошибка"), false);
    }
}

void TCheckLANWorkTask::Check() {
    TTaskState& s = State();
    // Two progress steps: the address, then the connection.
    s.Start(2);
    // The wizard's object is read from this thread; the step keeps the
    // window's navigation off meanwhile. The reference keeps it alive even if
    // the window frees its own.
    const std::shared_ptr<TLedgra> wizard = WizardDriverRef();

    TEndpoint ep;
    const TController& c = Controller();
    if (c.IsRNDIS) {
        ep = {c.IP, c.TCPPort};
    } else {
        if (TableReadInt(DeviceTable::Network, 1, NetworkField::AddressMode) ==
            NetworkField::kAddressDhcp) {
            s.SetText(QStringLiteral("Ожидание получения IP адреса..."));
            const quint32 first = TTaskState::CurrentTick();
            int state = 0;
            for (;;) {
                state = TableReadInt(DeviceTable::Network, 1, NetworkField::DhcpState);
                // Checked on each poll so a stop request can act during the wait of up to 60 s.
                s.CheckStopFlag();
                if (state == NetworkField::kDhcpObtained)
                    break;
                // The unsigned tick difference is cast to signed, so a counter wrap still gives
                // the elapsed time: from 0xFFFFFF00 to 0x00000100 the difference is 0x200, that is
                // 512 ms.
                const qint32 passed = qint32(TTaskState::CurrentTick() - first);
                if (std::abs(passed) > kDhcpTimeoutMs)
                    break;
                QThread::msleep(kDhcpPollMs);
            }
            // A timeout reports the last DHCP state read.
            if (state != NetworkField::kDhcpObtained)
                throw EError(QStringLiteral("Не удается получить IP по DHCP ") +
                             QString::number(state));
        }
        s.StepProgress(1);
        int octets[4];
        for (int i = 0; i < 4; ++i)
            octets[i] = TableReadInt(DeviceTable::Network, 1, NetworkField::Address + i);
        ep.address = QStringLiteral("%1.%2.%3.%4")
                         .arg(octets[0])
                         .arg(octets[1])
                         .arg(octets[2])
                         .arg(octets[3]);
        ep.port = TableReadInt(DeviceTable::Link, 1, LinkField::TcpPort);
    }

    s.SetText(QStringLiteral("Подключение по сети... ") + ep.address + QStringLiteral(": ") +
              QString::number(ep.port));
    // The wizard's object lets go of the register before the probe dials it.
    wizard->Disconnect();

    {
        // The probe lives only in this block, so it has disconnected before success is reported;
        // the error text is read while the probe still exists.
        TProbe probe;
        probe->SetConnectionType(Connection::Tcp);
        // The object's saved settings may prefer their own IP address over
        // the name: the register's address must be the one dialled.
        probe->SetUseIPAddress(false);
        probe->SetComputerName(ep.address);
        probe->SetTCPPort(ep.port);
        probe->SetTCPConnectionTimeout(kConnectTimeoutMs);
        if (probe->GetECRStatus() != 0)
            throw EError(QStringLiteral("Ошибка подключения к : %1:%2, %3 \r\nПроверьте "
                                        "настройки сети")
                             .arg(ep.address)
                             .arg(ep.port)
                             .arg(probe->ResultCodeDescription()));
    }

    s.StepProgress(1);
    s.SetSuccessText(QStringLiteral("Связь успешно установлена: %1:%2\r\nНажмите \"Далее\"")
                         .arg(ep.address)
                         .arg(ep.port));
}
