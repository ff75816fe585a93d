/*
 * Builds the dialog of registration reason codes. It makes one check box per entry of kReasons and
 * tags each box with its bit, so that SetMask and Mask move between the boxes and a 32-bit mask
 * without depending on the order of the boxes. Execute does the whole round trip: it parses the
 * decimal text, loads the boxes, runs the modal loop inherited from TBaseForm and, only when OK
 * closed it, returns the new mask as decimal text. One instance is kept in gInstance and reused
 * across showings, so each showing clears the accepted flag first.
 */
#include "common/fmuReasonCodes.h"

#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "ui_fmuReasonCodes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The reasons of tag 1205, by bit. The dialog numbers them bit + 1.
constexpr TReasonCode kReasons[] = {
    {0, TrNoop("Замена фискального накопителя")},
    {1, TrNoop("Замена оператора фискальных данных")},
    {2, TrNoop("Изменение наименования пользователя контрольно-кассовой техники")},
    {3,
     TrNoop("Изменение адреса и (или) места установки (применения) контрольно-кассовой техники")},
    {4, TrNoop("Перевод ККТ из автономного режима в режим передачи данных")},
    {5, TrNoop("Перевод ККТ из режима передачи данных в автономный режим")},
    {6, TrNoop("Изменение версии модели ККТ")},
    {7, TrNoop("Изменение перечня систем налогообложения, применяемых при осуществлении расчетов")},
    {8, TrNoop("Изменение номера автоматического устройства для расчетов, в составе которого "
               "применяется ККТ")},
    {9, TrNoop("Перевод ККТ из автоматического режима в неавтоматический режим (осуществление "
               "расчетов кассиром)")},
    {10, TrNoop("Перевод ККТ из неавтоматического режима (осуществление расчетов кассиром) в "
                "автоматический режим")},
    {11, TrNoop("Перевод ККТ из режима, не позволяющего формировать БСО, в режим, позволяющий "
                "формировать БСО")},
    {12, TrNoop("Перевод ККТ из режима, позволяющего формировать БСО, в режим, не позволяющий "
                "формировать БСО")},
    {13, TrNoop("Перевод ККТ из режима расчетов в сети Интернет (позволяющего не печатать кассовый "
                "чек и БСО) в режим, позволяющий печатать кассовый чек и БСО")},
    {14, TrNoop("Перевод ККТ из режима, позволяющего печатать кассовый чек и БСО, в режим расчетов "
                "в сети Интернет (позволяющего не печатать кассовый чек и БСО)")},
    {15, TrNoop("Перевод ККТ из режима, позволяющего оказывать услуги платежного агента "
                "(субагента) или банковского платежного агента, в режим, не позволяющий оказывать "
                "услуги платежного агента (субагента) или банковского платежного агента")},
    {16, TrNoop("Перевод ККТ из режима, не позволяющего оказывать услуги платежного агента "
                "(субагента) или банковского платежного агента в режим, позволяющий оказывать "
                "услуги платежного агента (субагента) или банковского платежного агента")},
    {17,
     TrNoop(
         "Перевод ККТ из режима, позволяющего применять ККТ при приеме ставок и выплате денежных "
         "средств в виде выигрыша при осуществлении деятельности по проведению азартных игр, в "
         "режим, не позволяющий применять ККТ при приеме ставок и выплате денежных средств в виде "
         "выигрыша при осуществлении деятельности по проведению азартных игр")},
    {18,
     TrNoop("Перевод ККТ из режима, не позволяющего применять ККТ при приеме ставок и выплате "
            "денежных средств в виде выигрыша при осуществлении деятельности по проведению "
            "азартных игр, в режим, позволяющий применять ККТ при приеме ставок и выплате денежных "
            "средств в виде выигрыша при осуществлении деятельности по проведению азартных игр")},
    {19, TrNoop("Перевод ККТ из режима, позволяющего применять ККТ при приеме денежных средств при "
                "реализации лотерейных билетов, электронных лотерейных билетов, приеме лотерейных "
                "ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности "
                "по проведению лотерей, в режим, не позволяющий применять ККТ при приеме денежных "
                "средств при реализации лотерейных билетов, электронных лотерейных билетов, приеме "
                "лотерейных ставок и выплате денежных средств в виде выигрыша при осуществлении "
                "деятельности по проведению лотерей")},
    {20,
     TrNoop(
         "Перевод ККТ из режима, не позволяющего применять ККТ при приеме денежных средств при "
         "реализации лотерейных билетов, электронных лотерейных билетов, приеме лотерейных ставок "
         "и выплате денежных средств в виде выигрыша при осуществлении деятельности по проведению "
         "лотерей, в режим, позволяющий применять ККТ при приеме денежных средств при реализации "
         "лотерейных билетов, электронных лотерейных билетов, приеме лотерейных ставок и выплате "
         "денежных средств в виде выигрыша при осуществлении деятельности по проведению лотерей")},
    {21, TrNoop("Изменение версии ФФД")},
    {31, TrNoop("Иные причины")},
};

// Guarded pointer: it turns null when the dialog is destroyed, for example together with the main
// window that owns it, and the next ReasonCodesDialog call then makes a fresh one.
QPointer<TfmReasonCodes> gInstance;

// Decimal digits with an optional sign, within 64 bits.
qint64 StrToInt64Checked(const QString& text) {
    // Whitespace around the text is ignored. The loop accepts a sign only at the first position
    // and digits everywhere else, and an empty text fails at once: " +5 " gives 5, while "1 2" and
    // "0x10" fail.
    const QString s = text.trimmed();
    bool ok = !s.isEmpty();
    for (qsizetype i = 0; ok && i < s.size(); ++i) {
        const QChar c = s[i];
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        ok = sign || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    // toLongLong runs only after the character check and clears ok for a lone sign such as "-" or
    // for a value beyond 64 bits such as twenty nines, so these also throw the not-an-integer
    // error quoting the text as given.
    const qint64 value = ok ? s.toLongLong(&ok) : 0;
    if (!ok)
        throw EError(Text(TText::NotInteger, text));
    return value;
}

} // namespace

std::span<const TReasonCode> RegistrationReasonCodes() {
    return kReasons;
}

QString ReasonCodesToStr(qint64 value) {
    // The driver keeps the mask in a signed 32-bit property.
    if (value < 0 && value >= INT32_MIN)
        return QString::number(quint32(qint32(value)));
    return QString::number(value);
}

TfmReasonCodes::TfmReasonCodes(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog), ui(std::make_unique<Ui::TfmReasonCodes>()) {
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    for (const TReasonCode& r : kReasons) {
        // The label shows bit + 1, so bit 0 reads "1." and bit 31 reads "32."; the stored text is
        // passed through Tr once, when the dialog is built.
        auto* box = new QCheckBox(QStringLiteral("%1. %2").arg(r.bit + 1).arg(Tr(r.text)),
                                  ui->ScrollBoxContents);
        box->setObjectName(QStringLiteral("cbReason%1").arg(r.bit));
        // The bit is kept in the control's tag property; SetMask and Mask read it back with
        // ControlTag, so they do not depend on the order of FBoxes.
        SetControlTag(box, r.bit);
        ui->ScrollBoxLayout->addWidget(box);
        FBoxes << box;
    }
    // The stretch after the last box keeps the boxes packed at the top of the scroll area.
    ui->ScrollBoxLayout->addStretch();
    // Wheel events over the viewport are routed to eventFilter below.
    ui->ScrollBox->viewport()->installEventFilter(this);
    // FAccepted is set before close() because TBaseForm::closeEvent ends the modal loop and
    // ShowModal then returns the flag; closing the window any other way leaves it false.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] {
        FAccepted = true;
        close();
    });
}

TfmReasonCodes::~TfmReasonCodes() = default;

void TfmReasonCodes::SetMask(quint64 mask) {
    for (QCheckBox* box : FBoxes) {
        const int bit = ControlTag(box);
        // Mask bits above 31 are ignored. A negative input cast to 64 bits, such as -1, sets every
        // bit and so checks every box.
        box->setChecked(bit < 32 && (mask >> bit) & 1);
    }
}

quint32 TfmReasonCodes::Mask() const {
    quint32 mask = 0;
    for (QCheckBox* box : FBoxes)
        if (box->isChecked())
            mask |= quint32(1) << ControlTag(box);
    return mask;
}

bool TfmReasonCodes::ShowModal() {
    // The instance is reused between showings, so an OK from an earlier showing must be cleared
    // before the loop starts.
    FAccepted = false;
    RunModalLoop();
    return FAccepted;
}

std::optional<QString> TfmReasonCodes::Execute(const QString& maskText) {
    // The text is parsed before the dialog appears, so a bad text throws EError and nothing is
    // shown.
    SetMask(quint64(StrToInt64Checked(maskText)));
    if (!ShowModal())
        return std::nullopt;
    // The result is the unsigned decimal of the mask, so bit 31 comes back as a large positive
    // number, not a negative one.
    return QString::number(Mask());
}

bool TfmReasonCodes::eventFilter(QObject* watched, QEvent* event) {
    // The wheel scrolls the list by its amount; with Shift, sideways.
    if (watched == ui->ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // A purely horizontal wheel reports only x, so x is used when y is zero; a usual notch of
        // 120 moves the bar by 120 units.
        const int amount = delta.y() != 0 ? delta.y() : delta.x();
        QScrollBar* bar = wheel->modifiers() & Qt::ShiftModifier
                              ? ui->ScrollBox->horizontalScrollBar()
                              : ui->ScrollBox->verticalScrollBar();
        // Subtracting makes a forward roll (positive delta) move toward the start of the list;
        // setValue clamps the result to the bar's range.
        bar->setValue(bar->value() - amount);
        // Returning true consumes the event, so the scroll area does not scroll a second time
        // through its own wheel handling.
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

void CreateReasonCodesDialog(QWidget* mainWindow) {
    // Does nothing when an instance already exists, even one made earlier by ReasonCodesDialog
    // without an owner.
    if (!gInstance)
        gInstance = new TfmReasonCodes(mainWindow);
}

TfmReasonCodes* ReasonCodesDialog() {
    // A dialog made here has no owner, so it is not deleted together with the main window.
    if (!gInstance)
        gInstance = new TfmReasonCodes();
    return gInstance;
}
