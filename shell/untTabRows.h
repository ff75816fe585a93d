#pragma once
// A tab control whose tabs wrap into as many rows as the width needs: no tab
// is ever hidden behind scroll arrows or elided. The accessors follow
// QTabWidget's, so a group page's callers read the same.

#include <QWidget>

class QStackedWidget;

// The tab bar: rows of tabs, top to bottom, in tab order.
class TTabRowBar : public QWidget {
    Q_OBJECT
public:
    explicit TTabRowBar(QWidget* parent = nullptr);

    int count() const { return int(FTexts.size()); }
    int currentIndex() const { return FCurrent; }
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    void addTab(const QString& text);
    // The tab's rectangle at the bar's present width.
    QRect tabRect(int index) const;
    int tabAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize TabSize(int index) const;
    // The tabs' rectangles laid into rows of the given width.
    QList<QRect> Layout(int width) const;
    void Relayout();
    QStringList FTexts;
    QList<QRect> FRects;
    int FCurrent = -1;
};

// The bar above a stack of pages, the pages in a tab frame.
class TTabRows : public QWidget {
    Q_OBJECT
public:
    explicit TTabRows(QWidget* parent = nullptr);

    int addTab(QWidget* page, const QString& text);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    QWidget* widget(int index) const;
    TTabRowBar* tabBar() const { return FBar; }

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Ctrl+Tab and Ctrl+Shift+Tab from anywhere on the pages.
    void keyPressEvent(QKeyEvent* event) override;

private:
    TTabRowBar* FBar;
    QStackedWidget* FStack;
};
