/*
 * Builds the test bench's navigation tree from two constant tables: kGroups names the groups, and
 * kTabs gives each tab a group number and the function that creates its page. Group resolves a
 * caption to its number during compilation, so a caption spelled differently from kGroups never
 * becomes a wrong number at run time. PageTree wraps both tables in one TPageTree, built on first
 * use and shared afterwards. StartupHooks lists the dialog creators that the caller runs, in the
 * listed order, once the main window exists.
 */
#include "apps/tallytest/PageTree.h"

#include "common/fmuReasonCodes.h"
#include "pages/db/fmuDB.h"
#include "pages/db/fmuDBSession.h"
#include "pages/devices/fmuCashControl.h"
#include "pages/devices/fmuLogicDevice.h"
#include "pages/devices/fmuPrintServer.h"
#include "pages/fn/fmuFN.h"
#include "pages/fn/fmuFNFiscalization.h"
#include "pages/fn/fmuRNM.h"
#include "pages/fndocs/fmuFNArchive.h"
#include "pages/fndocs/fmuFNData.h"
#include "pages/fndocs/fmuFNOFD.h"
#include "pages/marking/fmuFNKTN.h"
#include "pages/marking/fmuFNKTN2.h"
#include "pages/periph/fmuCashCore.h"
#include "pages/periph/fmuCommand.h"
#include "pages/periph/fmuIBMPrinter.h"
#include "pages/periph/fmuPresenter.h"
#include "pages/periph/fmuTest.h"
#include "pages/printing/fmu2DBarcode.h"
#include "pages/printing/fmuPDF417.h"
#include "pages/printing/fmuPrintAttribute.h"
#include "pages/printing/fmuPrintBarcode.h"
#include "pages/printing/fmuPrintBarcodePrinter.h"
#include "pages/printing/fmuPrintBuffer.h"
#include "pages/printing/fmuPrintHeader.h"
#include "pages/printing/fmuPrintImage.h"
#include "pages/printing/fmuPrintImage2.h"
#include "pages/printing/fmuPrintLine.h"
#include "pages/printing/fmuPrintOperations.h"
#include "pages/printing/fmuPrintTest.h"
#include "pages/printing/fmuPrintText.h"
#include "pages/printing/fmuTestEncoding.h"
#include "pages/quenta/fmuQuenta.h"
#include "pages/receipts/fmuExPayments.h"
#include "pages/receipts/fmuExPayments2.h"
#include "pages/receipts/fmuFNAgent.h"
#include "pages/receipts/fmuFNOperation.h"
#include "pages/receipts/fmuReceipt.h"
#include "pages/receipts/fmuReports.h"
#include "pages/receipts/fmuTestReceipt.h"
#include "pages/receipts2/fmuFNCheckAttributes.h"
#include "pages/receipts2/fmuFNOperation2.h"
#include "pages/receipts2/fmuFNTag.h"
#include "pages/service/fmuAuthKey.h"
#include "pages/service/fmuCashDrawer.h"
#include "pages/service/fmuDateTime.h"
#include "pages/service/fmuFirmwareUpdate.h"
#include "pages/service/fmuLoader.h"
#include "pages/service/fmuReboot.h"
#include "pages/service/fmuResetSettings.h"
#include "pages/service/fmuSDCard.h"
#include "pages/service/fmuTaxOfficer.h"
#include "pages/service/fmuTaxOfficer2.h"
#include "pages/service/fmuWriteSerial.h"
#include "pages/service2/fmuExtendedService.h"
#include "pages/service2/fmuMinimizeEF.h"
#include "pages/service2/fmuNonClearableSumm.h"
#include "pages/service2/fmuPrintCheckAttributeParams.h"
#include "pages/service2/fmuReadDump.h"
#include "pages/service2/fmuTestMultiReceipt.h"
#include "pages/status/fmuCashTotalizer.h"
#include "pages/status/fmuConnection.h"
#include "pages/status/fmuConnectionTest.h"
#include "pages/status/fmuDeviceStatus.h"
#include "pages/status/fmuFindDevice.h"
#include "pages/status/fmuFont.h"
#include "pages/status/fmuFullStatus.h"
#include "pages/status/fmuTable.h"
#include "pages/status/fmuTotalizers.h"
#include "pages/status/fmuWares.h"
#include "pages/status/fmuWorkTotalizer.h"
#include "platform/Translation.h"

#include <iterator>
#include <string_view>
#include <vector>

namespace {
// Each entry's position fixes its number, because Group returns the index plus one. Reordering,
// inserting or removing an entry therefore renumbers every later group, and the tabs follow
// through their captions. The last entry's caption is the only one not wrapped in TrNoop.
constexpr TGroupDef kGroups[] = {
    {TrNoop("Состояние"), true},
    {TrNoop("ФН сервис"), true},
    {TrNoop("ФН чеки (ФФД 1.05-1.2)"), true},
    {TrNoop("Чеки (ФФД 1.0)"), true},
    {TrNoop("Отчеты"), true},
    {TrNoop("Печать текста"), true},
    {TrNoop("Печать графики"), true},
    {TrNoop("Параметры устройства"), true},
    {TrNoop("Сервис"), true},
    {TrNoop("БД чеков"), true},
    {TrNoop("Прочее"), true},
    {"Quenta", false},
};

// The number of the group with this caption; a caption that names no group
// stops the build.
consteval int Group(std::string_view caption) {
    // The comparison goes through std::string_view, so it checks the characters and not the
    // pointers. For example, Group("ФН сервис") matches at i = 1 and returns 2, and
    // Group("Quenta") matches at i = 11 and returns 12.
    for (int i = 0; i < int(std::size(kGroups)); ++i)
        if (caption == kGroups[i].caption)
            return i + 1;
    // A throw is not allowed in a constant evaluation, and every call to a consteval function must
    // be one. A misspelled caption in kTabs therefore makes the compiler reject that call; no
    // exception is ever thrown at run time.
    throw "no group with this caption";
}

// One row a tab: its group and its page class.
constexpr TTabDef kTabs[] = {
    {Group("Состояние"), CreatePage<TfmDeviceStatus>},
    {Group("Состояние"), CreatePage<TfmFullStatus>},
    {Group("ФН сервис"), CreatePage<TfmFN>},
    {Group("ФН сервис"), CreatePage<TfmFNFiscalization>},
    {Group("ФН сервис"), CreatePage<TfmFNData>},
    {Group("ФН сервис"), CreatePage<TfmFNOFD>},
    {Group("ФН сервис"), CreatePage<TfmFNArchive>},
    {Group("ФН сервис"), CreatePage<TfmRNM>},
    {Group("ФН чеки (ФФД 1.05-1.2)"), CreatePage<TfmFNOperation>},
    {Group("ФН чеки (ФФД 1.05-1.2)"), CreatePage<TfmFNCheckAttributes>},
    {Group("ФН чеки (ФФД 1.05-1.2)"), CreatePage<TfmFNTag>},
    {Group("ФН чеки (ФФД 1.05-1.2)"), CreatePage<TfmFNOperation2>},
    {Group("ФН чеки (ФФД 1.05-1.2)"), CreatePage<TfmFNKTN>},
    {Group("ФН чеки (ФФД 1.05-1.2)"), CreatePage<TfmFNKTN2>},
    {Group("ФН чеки (ФФД 1.05-1.2)"), CreatePage<TfmFNAgent>},
    {Group("Чеки (ФФД 1.0)"), CreatePage<TfmReceipt>},
    {Group("Чеки (ФФД 1.0)"), CreatePage<TfmTestReceipt>},
    {Group("Чеки (ФФД 1.0)"), CreatePage<TfmTestMultiReceipt>},
    {Group("Отчеты"), CreatePage<TfmReports>},
    {Group("Печать текста"), CreatePage<TfmPrintText>},
    {Group("Печать текста"), CreatePage<TfmPrintHeader>},
    {Group("Печать текста"), CreatePage<TfmPrintAttribute>},
    {Group("Печать текста"), CreatePage<TfmPrintBuffer>},
    {Group("Печать текста"), CreatePage<TfmPrintOperations>},
    {Group("Печать текста"), CreatePage<TfmPrintTest>},
    {Group("Печать текста"), CreatePage<TfmTestEncoding>},
    {Group("Печать графики"), CreatePage<TfmPrintImage>},
    {Group("Печать графики"), CreatePage<TfmPrintImage2>},
    {Group("Печать графики"), CreatePage<TfmPrintBarcode>},
    {Group("Печать графики"), CreatePage<TfmPrintBarcodePrinter>},
    {Group("Печать графики"), CreatePage<TfmPrintLine>},
    {Group("Печать графики"), CreatePage<Tfm2DBarcode>},
    {Group("Печать графики"), CreatePage<TfmPDF417>},
    {Group("Параметры устройства"), CreatePage<TfmTable>},
    {Group("Параметры устройства"), CreatePage<TfmTotalizers>},
    {Group("Параметры устройства"), CreatePage<TfmCashTotalizer>},
    {Group("Параметры устройства"), CreatePage<TfmWorkTotalizer>},
    {Group("Параметры устройства"), CreatePage<TfmFont>},
    {Group("Параметры устройства"), CreatePage<TfmWares>},
    {Group("Параметры устройства"), CreatePage<TfmLoader>},
    {Group("Параметры устройства"), CreatePage<TfmNonClearableSumm>},
    {Group("Параметры устройства"), CreatePage<TfmPrintCheckAttributeParams>},
    {Group("Параметры устройства"), CreatePage<TfmMinimizeEF>},
    {Group("Сервис"), CreatePage<TfmFirmwareUpdate>},
    {Group("Сервис"), CreatePage<TfmDateTime>},
    {Group("Сервис"), CreatePage<TfmWriteSerial>},
    {Group("Сервис"), CreatePage<TfmResetSettings>},
    {Group("Сервис"), CreatePage<TfmReadDump>},
    {Group("Сервис"), CreatePage<TfmCashDrawer>},
    {Group("Сервис"), CreatePage<TfmSDCard>},
    {Group("Сервис"), CreatePage<TfmTaxOfficer>},
    {Group("Сервис"), CreatePage<TfmTaxOfficer2>},
    {Group("Сервис"), CreatePage<TfmAuthKey>},
    {Group("Сервис"), CreatePage<TfmReboot>},
    {Group("БД чеков"), CreatePage<TfmDB>},
    {Group("БД чеков"), CreatePage<TfmDBSession>},
    {Group("Прочее"), CreatePage<TfmExtendedService>},
    {Group("Прочее"), CreatePage<TfmConnectionTest>},
    {Group("Прочее"), CreatePage<TfmLogicDevice>},
    {Group("Прочее"), CreatePage<TfmFindDevice>},
    {Group("Прочее"), CreatePage<TfmPrintServer>},
    {Group("Прочее"), CreatePage<TfmCashControl>},
    {Group("Прочее"), CreatePage<TfmPresenter>},
    {Group("Прочее"), CreatePage<TfmIBMPrinter>},
    {Group("Прочее"), CreatePage<TfmCommand>},
    {Group("Прочее"), CreatePage<TfmCashCore>},
    {Group("Прочее"), CreatePage<TfmTest>},
    {Group("Прочее"), CreatePage<TfmConnection>},
    {Group("Quenta"), CreatePage<TfmQuenta>},
};
} // namespace

const TPageTree& PageTree() {
    // A function-local static is initialised on the first call, and C++ guarantees this happens
    // once even if several threads call at the same time. Every caller gets a reference to the
    // same tree, which lives until the program ends.
    static const TPageTree tree{kGroups, kTabs};
    return tree;
}

// The static vector outlives every caller, so the returned span never points at freed storage.
// Adding a dialog means adding its creator here in the position where it must run.
std::span<const TStartupHook> StartupHooks() {
    // TfmReasonCodes, TfmExPayments2, TfmExPayments, in this order.
    static const std::vector<TStartupHook> hooks{CreateReasonCodesDialog, CreateExPayments2Dialog,
                                                 CreateExPaymentsDialog};
    // The vector converts implicitly to a span of const elements covering all of its entries.
    return hooks;
}
