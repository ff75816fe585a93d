#pragma once
// Driving forms in tests: finding controls, clicking, reading memos,
// answering the modal windows a handler opens.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

inline QStringList MemoLines(QWidget& page, const char* memo = "Memo") {
    auto* m = page.findChild<QPlainTextEdit*>(QLatin1String(memo));
    if (!m)
        return {QStringLiteral("<no memo %1>").arg(QLatin1String(memo))};
    const QString text = m->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

template <typename T> T* Find(QWidget& page, const char* name) {
    T* w = page.findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

inline void Click(QWidget& page, const char* button) {
    Find<QPushButton>(page, button)->click();
}

// Acts on the first modal window that shows while the scope lives (a message
// box, a file dialog), so a test can answer it.
class TModalAnswer {
public:
    explicit TModalAnswer(std::function<void(QWidget*)> answer) : FAnswer(std::move(answer)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                FTimer.stop();
                ++Count;
                FAnswer(w);
            }
        });
        FTimer.start(20);
    }
    int Count = 0;

private:
    std::function<void(QWidget*)> FAnswer;
    QTimer FTimer;
};

// Accepts a file dialog with the file typed into its name field: the field
// is read as is, while selectFile() depends on the folder's model having
// been loaded.
inline void ChooseFile(QWidget* modal, const QString& path) {
    auto* dlg = qobject_cast<QFileDialog*>(modal);
    if (!dlg)
        qFatal("not a file dialog");
    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        qFatal("the file dialog has no name field");
    name->setText(path);
    static_cast<QDialog*>(dlg)->accept(); // QFileDialog hides it
}

// Where a control's text is cut: narrower or lower than its text needs.
inline QString CutText(QWidget* w) {
    QString text;
    auto* label = qobject_cast<QLabel*>(w);
    if (label && label->pixmap().isNull())
        text = label->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = g->title();
    if (text.isEmpty())
        return {};
    QSize need = w->minimumSizeHint();
    // A push button's style minimum is wider than its text needs ("...").
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))
        need.setWidth(w->fontMetrics().horizontalAdvance(QString(text).remove('&')) + 4);
    // A wrapped label is cut when it is lower than its lines at its width.
    if (label && label->wordWrap())
        need = QSize(0, label->heightForWidth(label->width()));
    if (w->width() >= need.width() && w->height() >= need.height())
        return {};
    QStringList path;
    for (QWidget* p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path.prepend(p->objectName());
    return QStringLiteral("%1 \"%2\": %3x%4 of %5x%6")
        .arg(path.join('.'), text)
        .arg(w->width())
        .arg(w->height())
        .arg(need.width())
        .arg(need.height());
}

// Every visible control under root whose text is cut.
inline QStringList CutTexts(QWidget* root) {
    QStringList cut;
    for (QWidget* c : root->findChildren<QWidget*>())
        if (c->isVisible())
            if (const QString text = CutText(c); !text.isEmpty())
                cut << text;
    return cut;
}
