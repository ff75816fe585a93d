#pragma once
// The virtual register's paper tape in a window: the newest records drawn as
// the paper shows them, scrolled to the newest print, and redrawn whenever the
// tape grows, whichever program printed (the tape lives in the register's
// database, shared by every program on the same data folder).

#include <QImage>
#include <QWidget>
#include <memory>

class QTimer;
class VRStore;
namespace Ui {
class TfmTape;
}

class TfmTape : public QWidget {
    Q_OBJECT
public:
    // The newest records the window draws.
    static constexpr int kShownRecords = 400;
    static constexpr int kPollMs = 300;

    // The tape of the register kept in dbPath.
    explicit TfmTape(const QString& dbPath, QWidget* parent = nullptr);
    ~TfmTape() override;

    // Looks at the tape's last record (one indexed query) and redraws when it
    // changed. The poll timer calls it; tests may too.
    void Poll();
    const QImage& Image() const { return FImage; }
    qint64 LastId() const { return FLastId; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Redraw();
    void ScrollToEnd();

    std::unique_ptr<Ui::TfmTape> ui;
    std::unique_ptr<VRStore> FStore;
    QTimer* FTimer;
    QImage FImage;
    qint64 FLastId = -1; // nothing drawn yet
};

// Adds "Лента виртуальной ККТ..." to the main window's "Файл" menu: it opens
// (or raises) the window on the embedded register's tape.
void AddTapeWindowMenu(QWidget* mainWindow);
