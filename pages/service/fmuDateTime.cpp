/*
 * Builds the page that writes the register's date and time, from the editors or from the computer
 * clock, and shows the computer's clock once a second. The driver takes each value as a property
 * before the matching command, so every button sets the property first. A date goes as the start
 * of its day, and a time on 30.12.1899, the day of a bare time.
 */
#include "pages/service/fmuDateTime.h"

#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "ui_fmuDateTime.h"

#include <QLocale>
#include <QRegularExpression>

TfmDateTime::TfmDateTime(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmDateTime>()) {
    ui->setupUi(this);
    ui->dtpDate->setDate(QDate::currentDate());
    ui->dtpTime->setTime(QTime::currentTime());
    connect(ui->btnCurrentDate, &QPushButton::clicked, this,
            [this] { ui->dtpDate->setDate(QDate::currentDate()); });
    connect(ui->btnCurrentTime, &QPushButton::clicked, this,
            [this] { ui->dtpTime->setTime(QTime::currentTime()); });
    ConnectButton(ui->btnSetDate, [this] {
        TDriver& d = Driver();
        d.SetDate(ui->dtpDate->date().startOfDay());
        d.SetDate();
    });
    ConnectButton(ui->btnConfirmDate, [this] {
        TDriver& d = Driver();
        d.SetDate(ui->dtpDate->date().startOfDay());
        d.ConfirmDate();
    });
    ConnectButton(ui->btnSetTime, [this] {
        TDriver& d = Driver();
        d.SetTime(QDateTime(QDate(1899, 12, 30), ui->dtpTime->time()));
        d.SetTime();
    });
    ConnectButton(ui->btnSetCurrentDateTime, [this] { SetCurrentDateTime(); });
    connect(&FTimer, &QTimer::timeout, this, &TfmDateTime::ShowNow);
    FTimer.start(1000);
    ShowNow();
}

TfmDateTime::~TfmDateTime() = default;

void TfmDateTime::ShowNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale l = QLocale::system();
    // The system's long time format, without the time zone it may name.
    QString timeFormat = l.timeFormat(QLocale::LongFormat);
    // Removes each run of 't' together with the blanks before it, whether the run is quoted or
    // not.
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    ui->lblCurrentDateTime->setText(l.toString(now.date(), QLocale::ShortFormat) +
                                    QLatin1String("  ") + l.toString(now.time(), timeFormat));
}

void TfmDateTime::SetCurrentDateTime() {
    TDriver& d = Driver();
    const QDate today = QDate::currentDate();
    d.SetDate(today.startOfDay());
    // Each step is checked, so a refused date stops the handler before the confirmation and the
    // time are sent.
    Check(d.SetDate());
    // The date property is set again before ConfirmDate, so the confirmation carries the same day.
    d.SetDate(today.startOfDay());
    Check(d.ConfirmDate());
    // The time is read after the date commands, close to the moment it is sent.
    d.SetTime(QDateTime(QDate(1899, 12, 30), QTime::currentTime()));
    Check(d.SetTime());
}
