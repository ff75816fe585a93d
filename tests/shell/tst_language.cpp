// The Russian start: Qt's own texts (buttons, message boxes, the file
// dialog) come in Russian as the system ships them. And the folders file
// dialogs start in.

#include "common/RunHandler.h"
#include "shell/untFileFolders.h"
#include "shell/untLanguage.h"
#include "tests/support/TestDataDir.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void qtTextsAreRussian();
    void startFolder();
    void documentsFolder();
    void dialogStartsInTheFolderLastUsed();
    void messageBoxTitle();

private:
    std::unique_ptr<QTemporaryDir> FConfig;
};

void TestLanguage::init() {
    FConfig = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig->path());
}

void TestLanguage::qtTextsAreRussian() {
    UseLanguage(QStringLiteral("RU"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Да"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Нет"));
    // Qt's own file dialog, as the offscreen platform shows it.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList english;
    for (const QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Cancel") || b->text() == QLatin1String("&Save"))
            english << b->text();
    QVERIFY2(english.isEmpty(), qUtf8Printable(english.join(QLatin1Char(' '))));
}

void TestLanguage::startFolder() {
    const QString documents = DocumentsFolder();
    QVERIFY(QFileInfo(documents).isDir());
    QCOMPARE(StartFolder(QStringLiteral("Font")), documents);
    QTemporaryDir used;
    RememberFolder(QStringLiteral("Font"), used.filePath(QStringLiteral("a.spf")));
    QCOMPARE(StartFolder(QStringLiteral("Font")), used.path());
    // Each purpose keeps its own folder.
    QCOMPARE(StartFolder(QStringLiteral("Tables")), documents);
    // A folder that is gone is no place to start.
    const QString gone = used.path();
    used.remove();
    QCOMPARE(StartFolder(QStringLiteral("Font")), documents);
    QVERIFY(!gone.isEmpty());
}

void TestLanguage::documentsFolder() {
    // The documents folder when the user has one, else the home folder: never
    // the folder the program was started in.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString withoutDocuments = StartFolder(QStringLiteral("Font"));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QString withDocuments = StartFolder(QStringLiteral("Font"));
    qputenv("HOME", oldHome);
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(withoutDocuments, home.path());
    QCOMPARE(withDocuments, home.filePath(QStringLiteral("Documents")));
}

void TestLanguage::dialogStartsInTheFolderLastUsed() {
    QTemporaryDir used;
    QTemporaryDir named;
    RememberFolder(QStringLiteral("Tables"), used.filePath(QStringLiteral("t.csv")));
    auto run = [](const QString& current, QString* folder) {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(0, &dialog, [&] {
            *folder = dialog.directory().absolutePath();
            dialog.reject();
        });
        return ExecFileDialog(dialog, QStringLiteral("Tables"), current);
    };
    QString folder;
    QCOMPARE(run(QString(), &folder), QString());
    QCOMPARE(folder, QDir(used.path()).absolutePath());
    // A file named before keeps its own folder.
    QCOMPARE(run(named.filePath(QStringLiteral("x.csv")), &folder), QString());
    QCOMPARE(folder, QDir(named.path()).absolutePath());
    // Only a chosen file moves the remembered folder.
    QCOMPARE(StartFolder(QStringLiteral("Tables")), used.path());
}

void TestLanguage::messageBoxTitle() {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Тест драйвера кассовой техники"));
    SetCaptionWindow(&window);
    QCOMPARE(ProgramCaption(), window.windowTitle());
    QString title;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            title = box->windowTitle();
            box->accept();
        }
    });
    SetErrorSink({});
    ShowError(&window, QStringLiteral("Ошибка"));
    QCOMPARE(title, window.windowTitle());
    SetCaptionWindow(nullptr);
}

int main(int argc, char** argv) {
    TestDataDir data;
    TApplication app(argc, argv);
    TestLanguage t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_language.moc"
