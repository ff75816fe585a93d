// The network monitor: its line count and character sets, the socket error
// texts, and the page on real TCP and UDP sockets of this computer.

#include "pages/devices/fmuCashControl.h"
#include "pages/devices/untWSocket.h"
#include "tests/support/PageTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {
// Key given to the fake driver F when it is built; the other test files here use different keys.
const char kFakeClass[] = "{TEST-FAKE-CASHCONTROL}";

// A port nobody listens on now.
quint16 FreePort() {
    // Listening on port 0 makes the system choose an unused port. The probe closes when it goes
    // out of scope at the return, so the page can then bind the same number.
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// The page's lblCount text, compared as a string. It holds the running number of received lines,
// which only reopening the port resets.
QString Count(QWidget& page) {
    return Find<QLabel>(page, "lblCount")->text();
}

// Everything the page has shown of the received data, read as plain text.
QString Memo(QWidget& page) {
    return Find<QPlainTextEdit>(page, "Memo")->toPlainText();
}
} // namespace

class TestCashControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any test function; init and cleanup below run around each test.
    void initTestCase() { F.Register(); }
    // Each test gets a new page and its own free port in edtPort, so no socket, count or memo text
    // carries over from the test before.
    void init() {
        F.Init();
        FPage = std::make_unique<TfmCashControl>();
        FPage->Initialize();
        FPort = FreePort();
        Find<QLineEdit>(*FPage, "edtPort")->setText(QString::number(FPort));
    }
    // Tears down in the reverse order of init: the page and its sockets first, then the fake
    // driver.
    void cleanup() {
        FPage.reset();
        F.Cleanup();
    }

    void countLines_data();
    void countLines();
    void decodeBytes();
    void socketErrorTexts_data();
    void socketErrorTexts();
    void twoTcpClientsInArrivalOrder();
    void udpDatagramsAndHiddenData();
    void openAndCloseSwitchTheButtons();
    void badPortsOpenNothing_data();
    void badPortsOpenNothing();
    void portInUse_data();
    void portInUse();
    void floodKeepsTheMemoBounded();
    void save();

private:
    // Picks the protocol by its radio button and opens the port. F.Shown collects any message the
    // page would show, so an empty list means the open raised no error.
    void Open(bool udp = false) {
        Find<QRadioButton>(*FPage, udp ? "rbUDP" : "rbTCP")->setChecked(true);
        Click(*FPage, "btnOpenPort");
        QVERIFY2(F.Shown.isEmpty(), qPrintable(F.Shown.join('\n')));
    }

    TFakeDriver<> F{kFakeClass};
    std::unique_ptr<TfmCashControl> FPage;
    quint16 FPort = 0;
};

// Rules the rows pin down: CR LF counts as one break, and a lone CR or LF counts as one. A break
// at the very end adds no line. So "A\n\rB" has two breaks and three lines, and "\n\n" gives two
// empty lines.
void TestCashControl::countLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("no break") << "abc" << 1;
    QTest::newRow("CR LF between") << "A\r\nB" << 2;
    QTest::newRow("break at the end") << "A\r\n" << 1;
    QTest::newRow("LF CR is two") << "A\n\rB" << 3;
    QTest::newRow("CR alone") << "A\rB\r" << 2;
    QTest::newRow("empty lines") << "\n\n" << 2;
}

void TestCashControl::countLines() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    QCOMPARE(TfmCashControl::CountLines(text), qint64(lines));
}

void TestCashControl::decodeBytes() {
    // "Привет" in code page 866 and in 1251.
    const QByteArray cp866("\x8F\xE0\xA8\xA2\xA5\xE2");
    const QByteArray cp1251("\xCF\xF0\xE8\xE2\xE5\xF2");
    QCOMPARE(TfmCashControl::DecodeBytes(cp866, true), QStringLiteral("Привет"));
    QCOMPARE(TfmCashControl::DecodeBytes(cp1251, false), QStringLiteral("Привет"));
    // One character a byte, whatever the byte.
    QByteArray all;
    // Every byte value from 0 to 255 must map to exactly one character in both code pages, so the
    // result is as long as the input.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QCOMPARE(TfmCashControl::DecodeBytes(all, false).size(), 256);
    QCOMPARE(TfmCashControl::DecodeBytes(all, true).size(), 256);
}

// Known codes map to fixed texts. Zero, a code in a gap such as 10072, and Qt's unknown error all
// give "Not a Winsock error". SocketErrorCode turns a Qt socket error into a number that
// SocketErrorText maps to the same texts.
void TestCashControl::socketErrorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("10004") << 10004 << "Interrupted system call";
    QTest::newRow("10022") << 10022 << "Invalid argument";
    QTest::newRow("10048") << 10048 << "Address already in use";
    QTest::newRow("10050") << 10050 << "Network is down";
    QTest::newRow("10059") << 10059 << "Too many references:can't splice";
    QTest::newRow("10071") << 10071 << "Too many levels of remote in path";
    QTest::newRow("10091") << 10091 << "Network subsystem is unusable";
    QTest::newRow("11004") << 11004 << "Valid name, no data record of requested type";
    QTest::newRow("gap 10072") << 10072 << "Not a Winsock error";
    QTest::newRow("zero") << 0 << "Not a Winsock error";
    QTest::newRow("unknown Qt error")
        << SocketErrorCode(QAbstractSocket::UnknownSocketError) << "Not a Winsock error";
    QTest::newRow("Qt: address in use")
        << SocketErrorCode(QAbstractSocket::AddressInUseError) << "Address already in use";
    QTest::newRow("Qt: refused") << SocketErrorCode(QAbstractSocket::ConnectionRefusedError)
                                 << "Connection refused";
    QTest::newRow("Qt: access") << SocketErrorCode(QAbstractSocket::SocketAccessError)
                                << "Permission denied";
}

void TestCashControl::socketErrorTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(SocketErrorText(code), text);
}

void TestCashControl::twoTcpClientsInArrivalOrder() {
    Open();
    QTcpSocket a, b;
    a.connectToHost(QHostAddress::LocalHost, FPort);
    b.connectToHost(QHostAddress::LocalHost, FPort);
    // Both clients connect before either writes, so data from the two can only be told apart by
    // arrival order.
    QVERIFY(a.waitForConnected(3000) && b.waitForConnected(3000));
    // Waits until the server lists both clients; the memo checks below assume both were accepted.
    QTRY_COMPARE(FPage->TCPServer().Clients().Count(), 2);
    a.write("first\r\n");
    a.flush();
    // QTRY_ keeps the event loop running until the page has read the bytes, which arrive
    // asynchronously.
    QTRY_COMPARE(Count(*FPage), QStringLiteral("1"));
    b.write("second");
    b.flush();
    // The count grows by the lines in each received chunk, not by the breaks in the memo. "second"
    // has no break and still adds one, so the total is 3 while the memo ends up with two line
    // breaks.
    QTRY_COMPARE(Count(*FPage), QStringLiteral("2"));
    a.write("third\n");
    a.flush();
    QTRY_COMPARE(Count(*FPage), QStringLiteral("3"));
    // Received text is appended in arrival order with no separator between clients, and CR LF is
    // shown as a single line break.
    QCOMPARE(Memo(*FPage), QStringLiteral("first\nsecondthird\n"));

    // A client that goes away leaves the list.
    a.disconnectFromHost();
    QTRY_COMPARE(FPage->TCPServer().Clients().Count(), 1);
    // Closing the port also drops the remaining client b, and the client list ends up empty.
    Click(*FPage, "btnClosePort");
    QTRY_COMPARE(b.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(FPage->TCPServer().Clients().Count(), 0);
}

void TestCashControl::udpDatagramsAndHiddenData() {
    Open(true);
    QUdpSocket sender;
    // One datagram with a CR LF inside counts as two lines.
    sender.writeDatagram("A\r\nB", QHostAddress::LocalHost, FPort);
    QTRY_COMPARE(Count(*FPage), QStringLiteral("2"));
    QCOMPARE(Memo(*FPage), QStringLiteral("A\nB"));

    // Data not shown is counted all the same.
    Find<QCheckBox>(*FPage, "chbShowData")->setChecked(false);
    // With chbShowData unchecked, the datagram still adds a line to the count but nothing to the
    // memo.
    sender.writeDatagram("C", QHostAddress::LocalHost, FPort);
    QTRY_COMPARE(Count(*FPage), QStringLiteral("3"));
    QCOMPARE(Memo(*FPage), QStringLiteral("A\nB"));

    // A datagram longer than the read buffer arrives whole.
    Find<QCheckBox>(*FPage, "chbShowData")->setChecked(true);
    const QByteArray big(5000, 'x');
    sender.writeDatagram(big, QHostAddress::LocalHost, FPort);
    QTRY_COMPARE(Count(*FPage), QStringLiteral("4"));
    // ByteCount adds raw datagram sizes: 4 bytes for "A\r\nB", 1 for "C" and 5000 for the big one.
    // "C" still does not appear in the memo.
    QCOMPARE(FPage->ByteCount(), qint64(4 + 1 + 5000));
    QCOMPARE(Memo(*FPage), QStringLiteral("A\nB") + QString::fromLatin1(big));

    // "Очистить" empties the memo and keeps the count.
    Click(*FPage, "btnClear");
    QCOMPARE(Memo(*FPage), QString());
    QCOMPARE(Count(*FPage), QStringLiteral("4"));
}

void TestCashControl::openAndCloseSwitchTheButtons() {
    auto* open = Find<QPushButton>(*FPage, "btnOpenPort");
    auto* close = Find<QPushButton>(*FPage, "btnClosePort");
    // Before opening, only btnOpenPort is enabled; the two buttons always swap with the port
    // state.
    QVERIFY(open->isEnabled() && !close->isEnabled());
    Open();
    QVERIFY(!open->isEnabled() && close->isEnabled());
    QCOMPARE(FPage->TCPServer().State(), TSocketState::ssListening);
    Click(*FPage, "btnClosePort");
    QVERIFY(open->isEnabled() && !close->isEnabled());
    QCOMPARE(FPage->TCPServer().State(), TSocketState::ssClosed);

    // Closing closes both servers; opening again starts a new count.
    Open(true);
    QUdpSocket sender;
    sender.writeDatagram("x", QHostAddress::LocalHost, FPort);
    QTRY_COMPARE(Count(*FPage), QStringLiteral("1"));
    Click(*FPage, "btnClosePort");
    // One click on btnClosePort closes whichever server was open, here the UDP one.
    QCOMPARE(FPage->UDPServer().State(), TSocketState::ssClosed);
    Open(false);
    // Reopening resets the line count to 0. Opening in TCP mode leaves the UDP server closed.
    QCOMPARE(Count(*FPage), QStringLiteral("0"));
    QCOMPARE(FPage->UDPServer().State(), TSocketState::ssClosed);
}

// "0", "65536" and "-5" parse as numbers but are outside 1..65535, so they give "Invalid
// argument". Text the number parser rejects gives a message that must contain that text.
void TestCashControl::badPortsOpenNothing_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("error");
    QTest::newRow("zero") << "0"
                          << "Invalid argument";
    QTest::newRow("65536") << "65536"
                           << "Invalid argument";
    QTest::newRow("negative") << "-5"
                              << "Invalid argument";
    QTest::newRow("huge") << "99999999999"
                          << "";
    QTest::newRow("letters") << "abc"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCashControl::badPortsOpenNothing() {
    QFETCH(QString, port);
    QFETCH(QString, error);
    // Each bad port is tried under both protocols, and each try must open neither server.
    for (const char* protocol : {"rbTCP", "rbUDP"}) {
        // Cleared before each protocol, so each pass must produce exactly one message of its own.
        F.Shown.clear();
        Find<QRadioButton>(*FPage, protocol)->setChecked(true);
        Find<QLineEdit>(*FPage, "edtPort")->setText(port);
        Click(*FPage, "btnOpenPort");
        QCOMPARE(F.Shown.size(), 1);
        // Text that is no number gets the number parser's message.
        if (!error.isEmpty())
            QCOMPARE(F.Shown.front(), error);
        else
            QVERIFY(F.Shown.front().contains(port));
        QVERIFY(Find<QPushButton>(*FPage, "btnOpenPort")->isEnabled());
        QVERIFY(!Find<QPushButton>(*FPage, "btnClosePort")->isEnabled());
        QCOMPARE(FPage->TCPServer().State(), TSocketState::ssClosed);
        QCOMPARE(FPage->UDPServer().State(), TSocketState::ssClosed);
    }
    // Leaves no message behind for the next row.
    F.Shown.clear();
}

void TestCashControl::portInUse_data() {
    QTest::addColumn<bool>("udp");
    QTest::newRow("TCP") << false;
    QTest::newRow("UDP") << true;
}

void TestCashControl::portInUse() {
    QFETCH(bool, udp);
    QTcpServer tcp;
    QUdpSocket datagrams;
    // The port is held first by another socket. DontShareAddress keeps the page's UDP bind from
    // sharing it, so both protocols fail the same way.
    QVERIFY(udp ? datagrams.bind(QHostAddress::AnyIPv4, FPort, QAbstractSocket::DontShareAddress)
                : tcp.listen(QHostAddress::AnyIPv4, FPort));
    Find<QRadioButton>(*FPage, udp ? "rbUDP" : "rbTCP")->setChecked(true);
    Click(*FPage, "btnOpenPort");
    // The only message is the socket error text, and the buttons stay in the closed state.
    QCOMPARE(F.Shown, QStringList{"Address already in use"});
    F.Shown.clear();
    QVERIFY(Find<QPushButton>(*FPage, "btnOpenPort")->isEnabled());
    QVERIFY(!Find<QPushButton>(*FPage, "btnClosePort")->isEnabled());
}

void TestCashControl::floodKeepsTheMemoBounded() {
    Open();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, FPort);
    QVERIFY(client.waitForConnected(3000));
    // 2 MB of lines of 63 characters and a line break.
    const QByteArray line = QByteArray(63, 'z') + '\n';
    // 2 * 1024 * 1024 / 64 = 32768 lines of 64 bytes each, so ByteCount must reach 32768 * 64 =
    // 2097152.
    const int lines = 2 * 1024 * 1024 / int(line.size());
    for (int i = 0; i < lines; ++i)
        client.write(line);
    // The window thread keeps answering while the flood is read.
    int timerTicks = 0;
    QTimer tick;
    // The timer only ticks if the event loop runs during the flood, so a nonzero tick count shows
    // the page did not block it.
    QObject::connect(&tick, &QTimer::timeout, [&] { ++timerTicks; });
    tick.start(10);
    // The long timeout allows for reading all 2 MB; the lines must all be counted exactly.
    QTRY_COMPARE_WITH_TIMEOUT(FPage->LineCount(), qint64(lines), 60000);
    QCOMPARE(FPage->ByteCount(), qint64(lines) * line.size());
    QVERIFY(timerTicks > 0);
    const QString memo = Memo(*FPage);
    // The memo stays at most kMemoLimit + 1 characters long, however much arrives, and it keeps
    // the newest text, which ends with the last line sent.
    QVERIFY(memo.size() <= TfmCashControl::kMemoLimit + 1);
    QVERIFY(memo.endsWith(QString::fromLatin1(line)));
}

void TestCashControl::save() {
    Open(true);
    QUdpSocket sender;
    sender.writeDatagram("one\r\ntwo", QHostAddress::LocalHost, FPort);
    QTRY_COMPARE(Count(*FPage), QStringLiteral("2"));
    const QString file = F.Dir->File(QStringLiteral("monitor"));
    // TModalAnswer answers the modal file dialog that the click opens. It checks that the dialog
    // adds "txt" as the default suffix and picks the test file.
    TModalAnswer answer([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->defaultSuffix(), QStringLiteral("txt"));
        ChooseFile(w, file);
    });
    Click(*FPage, "btnSave");
    // Exactly one dialog was answered.
    QCOMPARE(answer.Count, 1);
    // The file dialog may append the default suffix, so the saved file is looked for under both
    // names.
    QFile saved(file + QStringLiteral(".txt"));
    if (!saved.exists())
        saved.setFileName(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Each memo line is saved with a trailing line break, so "one\ntwo" becomes "one\ntwo\n".
    QCOMPARE(saved.readAll(), QByteArray("one\ntwo\n"));
}

QTEST_MAIN(TestCashControl)
#include "tst_cashcontrol.moc"
