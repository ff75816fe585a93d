// enrolwiz: the wizard that finds a register and registers it.

#include "common/RunHandler.h"
#include "common/SignalClose.h"
#include "common/fmuReasonCodes.h"
#include "ledgra/LedgraComponent.h"
#include "platform/Translation.h"
#include "wizard/WizardSteps.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("enrolwiz"));
    Ledgra::RegisterComponentClass();
    // The wizard is Russian, Qt's own buttons and dialogs too.
    Platform::LoadQtTranslations(QString::fromLatin1(Platform::kRussian));

    TfmMain window(WizardSteps());
    SetCaptionWindow(&window);
    CloseOnSignals(&window);
    // The work-mode step's reason dialog, made once and reused.
    CreateReasonCodesDialog(&window);
    window.show();
    return app.exec();
}
