// The test bench's settings file may be edited or damaged: loading any file
// into a form of every kind of control the pages save leaves the form usable.
#include "fuzz/FuzzSupport.h"
#include "platform/FileLimits.h"
#include "shell/untSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Creates a named widget of type T inside parent; parent must already have a layout, which Form
// sets up before its first Add.
template <typename T> T* Add(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    parent->layout()->addWidget(w);
    return w;
}

QWidget* Form() {
    // Built once, on the first call, so every input loads into the same form and its controls keep
    // what earlier runs left in them.
    static QWidget* form = [] {
        auto* f = new QWidget;
        f->setObjectName(QStringLiteral("TfmFuzz"));
        new QVBoxLayout(f);
        Add<QLineEdit>(f, "edtText");
        Add<QPlainTextEdit>(f, "memText");
        // With a narrow range, loaded numbers outside -5..500 meet the spin box's own clamping.
        Add<QSpinBox>(f, "seNumber")->setRange(-5, 500);
        Add<QDoubleSpinBox>(f, "seSum");
        Add<QDateTimeEdit>(f, "dtpDate");
        // Two items give indexes 0 and 1, so most loaded indexes fall outside them.
        Add<QComboBox>(f, "cbKind")->addItems({QStringLiteral("a"), QStringLiteral("b")});
        Add<QCheckBox>(f, "chkFlag");
        Add<QSlider>(f, "tbLevel");
        auto* group = Add<QGroupBox>(f, "rgMode");
        // The radio buttons go in the group box's own layout, which makes them its children.
        auto* rows = new QVBoxLayout(group);
        for (const char* name : {"rbFirst", "rbSecond"}) {
            auto* r = new QRadioButton(group);
            r->setObjectName(QLatin1String(name));
            rows->addWidget(r);
        }
        return f;
    }();
    return form;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // This must be set before QApplication exists, so widgets can be made without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString file = Fuzz::DataDir() + QStringLiteral("/tallytest.ini");
    Fuzz::WriteFile(file, Fuzz::AsBytes(data, size));
    // The program screens its settings file as OpenSettings does.
    Platform::DropSerializedValues(file);
    QSettings ini(file, QSettings::IniFormat);
    // The name passed here matches the form's object name, TfmFuzz.
    LoadControlParams(QStringLiteral("TfmFuzz"), Form(), ini);
    return 0;
}
