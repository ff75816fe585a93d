/*
 * Lets an operator attach agent attributes to an open receipt, either to the last item or to the
 * whole document, depending on whether rbPosition is checked. Each field is an edit, a check box
 * and a tag. AgentData, SupplierPhone and SupplierName describe the fields as TField values.
 * Values turns the checked fields into tag and text pairs, splitting multi-value edits with
 * SplitValues, and the Send methods pass those pairs to the driver as single tags or as one
 * structure. UpdateMode alone disables the supplier's taxpayer-number and name widgets in document
 * mode, so it runs whenever the mode or the button enabling changes.
 */
#include "pages/receipts/fmuFNAgent.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuFNAgent.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <array>

TfmFNAgent::TfmFNAgent(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmFNAgent>()) {
    ui->setupUi(this);
    ConnectButton(ui->btnSendAgentSign, [this] { btnSendAgentSignClick(); });
    ConnectButton(ui->btnSendAgentData, [this] { btnSendAgentDataClick(); });
    ConnectButton(ui->btnSendSupplierINN, [this] { SendSupplierINN(); });
    ConnectButton(ui->btnSendSupplierData, [this] { btnSendSupplierDataClick(); });
    connect(ui->rbPosition, &QAbstractButton::clicked, this, [this] { UpdateMode(); });
    connect(ui->rbDocument, &QAbstractButton::clicked, this, [this] { UpdateMode(); });
    // Runs once after setupUi so the item-only widgets match the radio button the form starts
    // with.
    UpdateMode();
}

TfmFNAgent::~TfmFNAgent() = default;

void TfmFNAgent::showEvent(QShowEvent* event) {
    TPage::showEvent(event);
    // A restored mode checks its button without a click.
    UpdateMode();
}

void TfmFNAgent::EnableButtons(bool value) {
    TPage::EnableButtons(value);
    // The base class switches every button on; UpdateMode then switches the item-only ones off
    // again in document mode, so the two calls keep this order.
    if (value)
        UpdateMode();
}

bool TfmFNAgent::ItemMode() const {
    // Document mode is simply rbPosition unchecked; rbDocument itself is never read.
    return ui->rbPosition->isChecked();
}

// The supplier's name and taxpayer number exist only with an item.
void TfmFNAgent::UpdateMode() {
    const bool item = ItemMode();
    const QList<QWidget*> itemOnly{ui->edtSupplierINN, ui->chbSupplierINN, ui->btnSendSupplierINN,
                                   ui->edtSupplierName, ui->chbSupplierName};
    for (QWidget* w : itemOnly)
        w->setEnabled(item);
}

int TfmFNAgent::AgentSign() const {
    const std::array<const QCheckBox*, 7> boxes{
        ui->chbAgentSign0, ui->chbAgentSign1, ui->chbAgentSign2, ui->chbAgentSign3,
        ui->chbAgentSign4, ui->chbAgentSign5, ui->chbAgentSign6};
    int sign = 0;
    // Box k sets bit k: with boxes 0 and 2 checked the sign is 1 | 4 = 5, and with seven boxes the
    // result lies between 0 and 127.
    for (int bit = 0; bit < int(boxes.size()); ++bit)
        if (boxes[bit]->isChecked())
            sign |= 1 << bit;
    return sign;
}

// In the order the tags go into the agent's data.
QList<TfmFNAgent::TField> TfmFNAgent::AgentData() const {
    using namespace Ledgra::AgentTag;
    // The last member of each entry is `several`, and it is true only for the three phone fields,
    // whose edits are split into several values.
    return {
        {ui->edtTransferOperatorPhone, ui->chbTransferOperatorPhone, TransferOperatorPhone, true},
        {ui->edtPayAgentOperation, ui->chbPayAgentOperation, PayAgentOperation, false},
        {ui->edtPayAgentPhone, ui->chbPayAgentPhone, PayAgentPhone, true},
        {ui->edtPayOperatorPhone, ui->chbPayOperatorPhone, PayOperatorPhone, true},
        {ui->edtTransferOperatorName, ui->chbTransferOperatorName, TransferOperatorName, false},
        {ui->edtTransferOperatorAddress, ui->chbTransferOperatorAddress, TransferOperatorAddress,
         false},
        {ui->edtTransferOperatorINN, ui->chbTransferOperatorINN, TransferOperatorINN, false},
    };
}

TfmFNAgent::TField TfmFNAgent::SupplierPhone() const {
    return {ui->edtSupplierPhone, ui->chbSupplierPhone, Ledgra::AgentTag::SupplierPhone, true};
}

TfmFNAgent::TField TfmFNAgent::SupplierName() const {
    return {ui->edtSupplierName, ui->chbSupplierName, Ledgra::AgentTag::SupplierName, false};
}

bool TfmFNAgent::AnyChecked(const QList<TField>& fields) {
    return std::any_of(fields.begin(), fields.end(),
                       [](const TField& f) { return f.box->isChecked(); });
}

QList<TfmFNAgent::TTagValue> TfmFNAgent::Values(const QList<TField>& fields) {
    QList<TTagValue> values;
    for (const TField& f : fields) {
        if (!f.box->isChecked())
            continue;
        // Only a `several` field is split; any other field is one value sent as typed and
        // untrimmed, so "a, b" in the name field stays one tag.
        const QStringList texts =
            f.several ? SplitValues(f.edit->text()) : QStringList{f.edit->text()};
        // A tag with no value is no data: an empty field sends nothing.
        for (const QString& text : texts)
            if (!text.trimmed().isEmpty())
                values.append({f.tag, text});
    }
    return values;
}

QStringList TfmFNAgent::SplitValues(const QString& text) {
    // Any character up to U+0020 counts as blank, so tabs and control characters separate values
    // as spaces do.
    const auto blank = [](QChar c) { return c.unicode() <= ' '; };
    QStringList pieces;
    int i = 0;
    const int n = int(text.size());
    while (i < n && blank(text[i]))
        ++i;
    // For the text a, "b,""c" ,,d the loop yields a, then b,"c from the quoted part, drops the
    // empty piece between the two commas and ends with d.
    while (i < n) {
        QString piece;
        if (text[i] == QLatin1Char('"')) {
            // Up to the closing quote (or the end); "" inside is one quote.
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        piece += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece += text[i++];
            }
        } else {
            const int start = i;
            // An unquoted piece ends at a blank or a comma, so a b gives two values.
            while (i < n && !blank(text[i]) && text[i] != QLatin1Char(','))
                ++i;
            piece = text.mid(start, i - start);
        }
        // An empty piece (",,", a trailing comma) would send an empty tag.
        if (!piece.trimmed().isEmpty())
            pieces << piece.trimmed();
        while (i < n && blank(text[i]))
            ++i;
        // At most one comma is consumed per pass; a second comma starts the next pass as an empty
        // unquoted piece, which is then dropped.
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            while (i < n && blank(text[i]))
                ++i;
        }
    }
    return pieces;
}

void TfmFNAgent::SendAgentSignPosition() {
    TDriver& d = Driver();
    // Item-level tag sent with FNSendTagOperation; the document variant below differs only in the
    // tag number and in calling FNSendTag. The sign is sent even when it is 0.
    d.SetTagNumber(Ledgra::AgentTag::SignItem);
    d.SetTagType(Ledgra::TagType::Byte);
    d.SetTagValueInt(AgentSign());
    Check(d.FNSendTagOperation());
}

void TfmFNAgent::SendAgentSignDocument() {
    TDriver& d = Driver();
    d.SetTagNumber(Ledgra::AgentTag::SignDocument);
    d.SetTagType(Ledgra::TagType::Byte);
    d.SetTagValueInt(AgentSign());
    Check(d.FNSendTag());
}

// A structure with no member is no agent's or supplier's data: when the
// checked fields give no value, nothing is sent.
void TfmFNAgent::SendStructure(int tag, const QList<TTagValue>& values) {
    if (values.isEmpty())
        return;
    TDriver& d = Driver();
    // The members go between BeginSTLVTag and SendSTLVTagOperation under the same tag number, and
    // the structure goes out with the item.
    d.BeginSTLVTag(tag);
    for (const TTagValue& v : values)
        d.AddTagStr(v.tag, v.text);
    d.SendSTLVTagOperation(tag);
}

void TfmFNAgent::SendAgentDataPosition() {
    SendStructure(Ledgra::AgentTag::AgentData, Values(AgentData()));
}

void TfmFNAgent::SendAgentDataDocument() {
    // At document level the agent's data is no structure: each value goes out as its own
    // receipt-level tag, in the fields' order.
    for (const TTagValue& v : Values(AgentData()))
        Driver().SendTagStr(v.tag, v.text);
}

void TfmFNAgent::SendSupplierINN() {
    // Always sent as an item-level tag, whatever the mode. In document mode UpdateMode disables
    // its button, and the item-with-agent operation calls it directly.
    for (const TTagValue& v :
         Values({{ui->edtSupplierINN, ui->chbSupplierINN, Ledgra::AgentTag::SupplierINN, false}}))
        Driver().SendTagStrOperation(v.tag, v.text);
}

void TfmFNAgent::SendSupplierDataPosition() {
    SendStructure(Ledgra::AgentTag::SupplierData, Values({SupplierPhone(), SupplierName()}));
}

// The supplier's name is not sent with the document.
void TfmFNAgent::SendSupplierDataDocument() {
    for (const TTagValue& v : Values({SupplierPhone()}))
        Driver().SendTagStr(v.tag, v.text);
}

void TfmFNAgent::btnSendAgentSignClick() {
    if (ItemMode())
        SendAgentSignPosition();
    else
        SendAgentSignDocument();
}

void TfmFNAgent::btnSendAgentDataClick() {
    if (ItemMode())
        SendAgentDataPosition();
    else
        SendAgentDataDocument();
}

void TfmFNAgent::btnSendSupplierDataClick() {
    // With no supplier box checked, no structure and no tag is sent, in either mode.
    if (!AnyChecked({SupplierPhone(), SupplierName()}))
        return;
    if (ItemMode())
        SendSupplierDataPosition();
    else
        SendSupplierDataDocument();
}
