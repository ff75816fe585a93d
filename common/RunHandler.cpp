/*
 * Keeps exceptions inside the Qt event loop. RunHandler runs a callable and ends an EAbort
 * silently. Any other error's text goes to ShowError, which uses the installed sink or else a
 * critical message box titled by ProgramCaption. The caption window and the sink live in
 * function-local statics shared by every caller, and TApplication::notify sends each event
 * delivery through RunHandler.
 */
#include "common/RunHandler.h"

#include "platform/LedgraErrors.h"

#include <QMessageBox>
#include <QPointer>

namespace {
QPointer<QWidget>& CaptionWindow() {
    // A QPointer becomes null when its window is destroyed, so ProgramCaption then falls back to
    // the application name.
    static QPointer<QWidget> window;
    return window;
}

ErrorSink& Sink() {
    static ErrorSink sink;
    return sink;
}
} // namespace

QString ErrorText(const std::exception& e) {
    // An EError supplies its own message; any other exception's what() is read as UTF-8.
    if (const auto* err = dynamic_cast<const EError*>(&e))
        return err->Message();
    return QString::fromUtf8(e.what());
}

void SetCaptionWindow(QWidget* window) {
    CaptionWindow() = window;
}

QString ProgramCaption() {
    if (const QWidget* w = CaptionWindow(); w && !w->windowTitle().isEmpty())
        return w->windowTitle();
    return QApplication::applicationDisplayName();
}

void SetErrorSink(ErrorSink sink) {
    Sink() = std::move(sink);
}

void ShowError(QWidget* parent, const QString& text) {
    // Once a sink is set, it fully replaces the message box.
    if (Sink()) {
        Sink()(parent, text);
        return;
    }
    QMessageBox::critical(parent, ProgramCaption(), text);
}

bool RunHandler(QWidget* parent, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const EAbort&) {
        // A silent abort: the result panel already shows the code.
    } catch (const std::exception& e) {
        ShowError(parent, ErrorText(e));
    } catch (...) {
        ShowError(parent, QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // If delivery throws, the error is shown with no parent and handled stays false.
    RunHandler(nullptr, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
