// tallytest: the driver test bench.

#include "apps/tallytest/PageTree.h"
#include "apps/tallytest/fmuTape.h"
#include "common/RunHandler.h"
#include "common/SignalClose.h"
#include "ledgra/LedgraComponent.h"
#include "shell/fmuMain.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vexa: Driver test"));
    Ledgra::RegisterComponentClass();

    TfmMain window(PageTree());
    SetCaptionWindow(&window);
    CloseOnSignals(&window);
    for (TStartupHook hook : StartupHooks())
        hook(&window);
    // The virtual register's tape window, from the "Файл" menu.
    AddTapeWindowMenu(&window);
    window.show();
    return app.exec();
}
