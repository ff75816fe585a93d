/*
 * Runs the network monitor page. The TCP and UDP servers share one data handler, which reads what
 * arrived, decodes it byte by byte, optionally appends it to the memo, and adds to the line and
 * byte counts. Open closes the chosen server, sets its port and opens it; Close closes both
 * servers. Decoding uses a 256-entry table built once through iconv, so each received byte becomes
 * exactly one character. Save writes the memo as UTF-8 through QSaveFile.
 */
#include "pages/devices/fmuCashControl.h"

#include "common/RunHandler.h"
#include "driver/untUtil.h"
#include "pages/devices/untWSocket.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuCashControl.h"

#include <QFileDialog>
#include <QSaveFile>
#include <QScrollBar>
#include <QTcpSocket>
#include <array>
#include <iconv.h>

namespace {
// Code page 1251 to Unicode, built once through iconv.
const std::array<char16_t, 256>& Cp1251() {
    // Built on the first call. Bytes below 0x80 map to themselves; the others start as '?' and are
    // replaced by iconv's result, so a failed iconv_open or an unconvertible byte stays '?'.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        iconv_t cd = iconv_open("UTF-16LE", "CP1251");
        for (int i = 0; i < 256; ++i) {
            t[size_t(i)] = char16_t(i < 0x80 ? i : u'?');
            if (i < 0x80 || cd == iconv_t(-1))
                continue;
            char in = char(i);
            char out[4] = {};
            char* pin = &in;
            char* pout = out;
            size_t inLeft = 1, outLeft = sizeof out;
            // Kept only when the conversion succeeded and wrote exactly two bytes, one UTF-16
            // unit. The unit is little-endian: out = {0x10, 0x04} gives 0x0410.
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) && outLeft == 2)
                t[size_t(i)] = char16_t(quint8(out[0]) | quint8(out[1]) << 8);
            // Resets the conversion state, so each byte converts on its own.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        return t;
    }();
    return table;
}
} // namespace

TfmCashControl::TfmCashControl(QWidget* parent)
    : TPage(parent), ui(std::make_unique<Ui::TfmCashControl>()), FTCPServer(new TTCPServer(this)),
      FUDPServer(new TUDPServer(this)) {
    ui->setupUi(this);
    // Both servers report through this one handler, which runs inside RunHandler like the buttons.
    const auto onData = [this](TCustomWSocket* sender, QObject* socket) {
        RunHandler(this, [&] { DataAvailable(sender, socket); });
    };
    FTCPServer->OnData = onData;
    FUDPServer->OnData = onData;
    // Only the TCP server reports errors through a callback.
    FTCPServer->OnError = [this](const QString& text) { ShowError(this, text); };

    const auto run = [this](QPushButton* button, void (TfmCashControl::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunHandler(this, [&] { (this->*handler)(); }); });
    };
    run(ui->btnOpenPort, &TfmCashControl::btnOpenPortClick);
    run(ui->btnClosePort, &TfmCashControl::btnClosePortClick);
    run(ui->btnSave, &TfmCashControl::btnSaveClick);
    connect(ui->btnClear, &QPushButton::clicked, ui->Memo, &QPlainTextEdit::clear);
    ShowCount();
}

TfmCashControl::~TfmCashControl() = default;

void TfmCashControl::btnOpenPortClick() {
    // The counts restart with each open, before the port is touched.
    FLineCount = 0;
    FByteCount = 0;
    ShowCount();
    TCustomWSocket* server = ui->rbTCP->isChecked() ? static_cast<TCustomWSocket*>(FTCPServer)
                                                    : static_cast<TCustomWSocket*>(FUDPServer);
    // Closed first because Open on a server that is already listening returns without using the
    // new port.
    server->Close();
    server->Port = ui->edtPort->text();
    server->Open(); // a failure leaves the buttons as they were
    ui->btnOpenPort->setEnabled(false);
    ui->btnClosePort->setEnabled(true);
    ui->btnClosePort->setFocus();
}

void TfmCashControl::btnClosePortClick() {
    FUDPServer->Close();
    FTCPServer->Close();
    ui->btnClosePort->setEnabled(false);
    ui->btnOpenPort->setEnabled(true);
    ui->btnOpenPort->setFocus();
}

void TfmCashControl::btnSaveClick() {
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    dlg.setNameFilter(Tr("Текстовый файл (*.txt)"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString name = dlg.selectedFiles().front();
    // The memo's lines, in UTF-8 as every text file of the program.
    QString text = ui->Memo->toPlainText();
    // Adds a final line break when one is missing; an empty memo writes an empty file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    QSaveFile file(name);
    // A failure in opening, writing or committing throws with the file's error text. QSaveFile
    // replaces the target only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EError(Tr("Не удалось сохранить файл \"%1\": %2").arg(name, file.errorString()));
}

QString TfmCashControl::DecodeBytes(const QByteArray& data, bool cp866) {
    // CP866 data is converted to 1251 first, so one table serves both code pages.
    const QByteArray bytes = cp866 ? Str866To1251(data) : data;
    const auto& table = Cp1251();
    // One character per byte. The loop sets every slot, so the uninitialized contents never show.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(table[quint8(bytes[i])]);
    return text;
}

qint64 TfmCashControl::CountLines(const QString& text) {
    qint64 lines = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == QLatin1Char('\r')) {
            ++lines;
            // A CR LF pair counts once because the LF after a CR is skipped. For "a\r\nb\n" that
            // gives 2 lines; "a\nb" gives 1 for the LF plus 1 for the trailing piece.
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (text[i] == QLatin1Char('\n')) {
            ++lines;
        }
    }
    if (n > 0 && text[n - 1] != QLatin1Char('\r') && text[n - 1] != QLatin1Char('\n'))
        ++lines;
    return lines;
}

void TfmCashControl::DataAvailable(TCustomWSocket* sender, QObject* socket) {
    QByteArray data;
    // TCP reads from the client that notified; UDP reads the next datagram of its single socket.
    if (sender == FTCPServer)
        data = FTCPServer->Read(socket);
    else
        data = FUDPServer->Read();
    // Bytes and lines are counted whether or not the memo shows the text.
    FByteCount += data.size();
    const QString text = DecodeBytes(data, ui->chbCP866->isChecked());
    if (ui->chbShowData->isChecked())
        AppendToMemo(text);
    FLineCount += CountLines(text);
    ShowCount();
}

void TfmCashControl::AppendToMemo(const QString& text) {
    QPlainTextEdit* memo = ui->Memo;
    QScrollBar* bar = memo->verticalScrollBar();
    // Taken before inserting, so the memo follows new data only when the view was already at the
    // bottom.
    const bool atEnd = bar->value() == bar->maximum();
    // A single chunk longer than the limit keeps only its last kMemoLimit characters.
    QString shown = text.size() > kMemoLimit ? text.right(kMemoLimit) : text;
    // A line break of any kind starts a line of the memo.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c(memo->document());
    c.movePosition(QTextCursor::End);
    // The memo keeps the latest part of a flood.
    c.insertText(shown);
    // characterCount includes the document's final paragraph separator, hence the minus one. With
    // 262150 characters of text and the limit of 262144, the first 6 are removed.
    const int excess = memo->document()->characterCount() - 1 - kMemoLimit;
    if (excess > 0) {
        QTextCursor head(memo->document());
        // The anchor stays at 0, so the selection runs from the start up to excess.
        head.setPosition(excess, QTextCursor::KeepAnchor);
        head.removeSelectedText();
    }
    if (atEnd)
        bar->setValue(bar->maximum());
}

void TfmCashControl::ShowCount() {
    ui->lblCount->setText(QString::number(FLineCount));
    ui->lblBytes->setText(Tr("Принято байт: %1").arg(FByteCount));
}
