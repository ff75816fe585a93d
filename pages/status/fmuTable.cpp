/*
 * Each query button clears the memo, copies the table, field and row numbers from the spin boxes
 * into the driver, makes one driver call and, only on a zero code, writes the answer through
 * FReport, so a failed call leaves the memo empty. Reading or writing a cell also puts its value
 * into the value field, as text for a string field and as a number otherwise. Export and import
 * hand the driver the file name from the edit field, which the save dialog can fill in.
 */
#include "pages/status/fmuTable.h"

#include "common/RunHandler.h"
#include "driver/untDriver.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "ui_fmuTable.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// Builds the "label: value" form of the report lines.
QString Line(const QString& label, const QString& value) {
    return label + QStringLiteral(": ") + value;
}

} // namespace

TfmTable::TfmTable(QWidget* parent) : TPage(parent), ui(std::make_unique<Ui::TfmTable>()) {
    ui->setupUi(this);
    // FReport writes into the memo, which exists only after setupUi.
    FReport = TReport(ui->Memo);

    ConnectButton(ui->btnGetTableStruct, [this] { btnGetTableStructClick(); });
    ConnectButton(ui->btnGetFieldStruct, [this] { btnGetFieldStructClick(); });
    ConnectButton(ui->btnReadTable, [this] { btnReadTableClick(); });
    ConnectButton(ui->btnWriteTable, [this] { btnWriteTableClick(); });
    ConnectButton(ui->btnInitTable, [this] { btnInitTableClick(); });
    ConnectButton(ui->btnShowTablesDlg, [this] { btnShowTablesDlgClick(); });
    ConnectButton(ui->btnExportTables, [this] { btnExportTablesClick(); });
    ConnectButton(ui->btnImportTables, [this] { btnImportTablesClick(); });
    // Choosing a file talks to no driver: no page protocol around it.
    connect(ui->btnOpenFile, &QPushButton::clicked, this, [this] { btnOpenFileClick(); });
}

TfmTable::~TfmTable() = default;

void TfmTable::AddFieldStruct(const QString& indent) {
    TDriver& d = Driver();
    FReport.AddText(indent + Line(Tr("Название поля"), d.FieldName()));
    // True means a string field; it picks the type line and whether the limits follow.
    const bool text = d.FieldType();
    FReport.AddText(text ? Tr("Тип поля: строка") : Tr("Тип поля: число"));
    FReport.AddText(indent + Line(Tr("Размер поля"), QString::number(d.FieldSize())));
    if (!text) {
        // The register's limits are unsigned: a negative value is its bit pattern.
        FReport.AddText(Line(Tr("Мин. значение"), QString::number(quint32(d.MINValueOfField()))));
        // A maximum returned as -1, for example, appears as 4294967295.
        FReport.AddText(Line(Tr("Макс. значение"), QString::number(quint32(d.MAXValueOfField()))));
    }
}

void TfmTable::ShowValue() {
    TDriver& d = Driver();
    // Reads the type and value the driver holds from the last successful ReadTable or WriteTable,
    // so the value belongs to that cell.
    ui->edtValue->setText(d.FieldType() ? d.ValueOfFieldString()
                                        : QString::number(d.ValueOfFieldInteger()));
}

void TfmTable::btnGetTableStructClick() {
    FReport.Clear();
    TDriver& d = Driver();
    d.SetTableNumber(ui->seTableNumber->value());
    // On a non-zero code nothing is added and the memo stays cleared.
    if (d.GetTableStruct() != 0)
        return;
    // After the call RowNumber and FieldNumber hold the table's counts.
    FReport.AddText(Line(Tr("Название таблицы"), d.TableName()));
    FReport.AddText(Line(Tr("Количество рядов"), QString::number(d.RowNumber())));
    FReport.AddText(Line(Tr("Количество полей"), QString::number(d.FieldNumber())));
}

void TfmTable::btnGetFieldStructClick() {
    FReport.Clear();
    TDriver& d = Driver();
    d.SetTableNumber(ui->seTableNumber->value());
    d.SetFieldNumber(ui->seFieldNumber->value());
    if (d.GetFieldStruct() != 0)
        return;
    AddFieldStruct(QString());
}

void TfmTable::btnReadTableClick() {
    FReport.Clear();
    TDriver& d = Driver();
    d.SetTableNumber(ui->seTableNumber->value());
    d.SetFieldNumber(ui->seFieldNumber->value());
    d.SetRowNumber(ui->seRowNumber->value());
    // AddFieldStruct follows with no GetFieldStruct call: it prints the structure the driver holds
    // after ReadTable.
    if (d.ReadTable() != 0)
        return;
    AddFieldStruct(QString());
    ShowValue();
}

void TfmTable::btnWriteTableClick() {
    FReport.Clear();
    TDriver& d = Driver();
    d.SetTableNumber(ui->seTableNumber->value());
    d.SetFieldNumber(ui->seFieldNumber->value());
    d.SetRowNumber(ui->seRowNumber->value());
    // The text also for a number field: the register converts it and its
    // code says whether the text was a number.
    d.SetValueOfFieldString(ui->edtValue->text());
    if (d.WriteTable() != 0)
        return;
    FReport.AddText(Tr("Структура поля") + QLatin1Char(':'));
    // Four spaces put the name and size lines under the "Структура поля:" heading.
    AddFieldStruct(QString(4, QLatin1Char(' ')));
    ShowValue();
}

void TfmTable::btnInitTableClick() {
    QMessageBox box(QMessageBox::Warning, ProgramCaption(), Tr("Инициализировать таблицы"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setInformativeText(Tr("Вы уверены?"));
    // Every table goes back to its defaults: a stray Enter must not do that.
    box.setDefaultButton(QMessageBox::No);
    // Only Yes goes on; any other answer leaves the tables as they are.
    if (box.exec() != QMessageBox::Yes)
        return;
    Driver().InitTable();
}

void TfmTable::btnShowTablesDlgClick() {
    TDriver& d = Driver();
    // The table editor is modal over the window that shows this page.
    d.SetParentWnd(int(window()->winId()));
    d.ShowTablesDlg();
}

void TfmTable::btnOpenFileClick() {
    QFileDialog dlgSave(this);
    dlgSave.setObjectName(QStringLiteral("dlgSave"));
    dlgSave.setAcceptMode(QFileDialog::AcceptSave);
    dlgSave.setNameFilters({Tr("Файлы CSV (*.csv)"), Tr("Все файлы (*)")});
    dlgSave.setDefaultSuffix(QStringLiteral("csv"));
    // The dialog gets the field's path with forward slashes; an empty result leaves the field
    // unchanged.
    const QString file = ExecFileDialog(dlgSave, QStringLiteral("Tables"),
                                        QDir::fromNativeSeparators(ui->edtFileName->text()));
    if (file.isEmpty())
        return;
    // Shown with the platform's separators; export and import pass this text to the driver as it
    // stands.
    ui->edtFileName->setText(QDir::toNativeSeparators(file));
}

void TfmTable::btnExportTablesClick() {
    TDriver& d = Driver();
    d.SetFileName(ui->edtFileName->text());
    d.ExportTables();
}

void TfmTable::btnImportTablesClick() {
    TDriver& d = Driver();
    d.SetFileName(ui->edtFileName->text());
    d.ImportTables();
}
