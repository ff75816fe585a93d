// A program of an integrator: creates the driver component, reads the
// register's state, prints a line of text and says what the register answered.
// It runs on the component's saved connection, by default the embedded
// virtual register of $LEDGRA_DATA_DIR.
//
//   g++ -std=c++20 ledgra_example.cpp $(pkg-config --cflags --libs ledgra) -o ledgra_example
#include <ledgra/Ledgra.h>

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Ledgra::RegisterComponentClass();
    TLedgra ecr(Platform::CreateComponent());

    ecr.SetPassword(30);
    if (ecr.GetECRStatus() != 0) {
        std::fprintf(stderr, "GetECRStatus: %d %s\n", ecr.ResultCode(),
                     qPrintable(ecr.ResultCodeDescription()));
        return 1;
    }
    std::printf("ККТ %s: %s\n", qPrintable(ecr.SerialNumber()),
                qPrintable(ecr.ECRModeDescription()));

    ecr.SetStringForPrinting(QStringLiteral("Привет от программы интегратора"));
    ecr.SetUseReceiptRibbon(true);
    const int code = ecr.PrintString();
    std::printf("PrintString: %d %s\n", code, qPrintable(ecr.ResultCodeDescription()));
    return code == 0 ? 0 : 1;
}
