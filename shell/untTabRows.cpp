/*
 * Implements a tab control whose tabs wrap into rows, plus the tab widget built on it. TTabRowBar
 * keeps the tab texts, the current index and a cache of tab rectangles laid out for its present
 * width. Relayout rebuilds that cache after every add, resize, font or style change, and painting,
 * hit-testing and tabRect all read it. The bar reports a height for each width, so a layout gives
 * it as many rows as the tabs need. TTabRows puts the bar above a QStackedWidget, passes the bar's
 * currentChanged on to the stack and to its own signal, and paints the tab-widget frame around the
 * stack.
 */
#include "shell/untTabRows.h"

#include <QKeyEvent>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVBoxLayout>

TTabRowBar::TTabRowBar(QWidget* parent) : QWidget(parent) {
    // Reached by Tab like a tab bar; a click changes the tab, not the focus.
    setFocusPolicy(Qt::TabFocus);
    // The height depends on the width, since a narrower bar needs more rows. Minimum vertically
    // keeps a layout from squeezing the bar below the height that heightForWidth asks for.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Indexes out of range and the index already current are ignored and emit nothing. This covers -1
// from tabAt on a miss and the steps past either end from the arrow keys.
void TTabRowBar::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == FCurrent)
        return;
    FCurrent = index;
    update();
    emit currentChanged(index);
}

// QStringList::value gives an empty string for an index out of range.
QString TTabRowBar::tabText(int index) const {
    return FTexts.value(index);
}

// The first tab added becomes current and emits currentChanged(0). updateGeometry is needed
// because a new tab can change the minimum width or the number of rows.
void TTabRowBar::addTab(const QString& text) {
    FTexts << text;
    Relayout();
    updateGeometry();
    if (FCurrent < 0)
        setCurrentIndex(0);
}

// Gives a null QRect for -1 or any other bad index; TTabRows::paintEvent tests for that with
// isNull.
QRect TTabRowBar::tabRect(int index) const {
    return FRects.value(index);
}

// Searches the rectangles cached for the present width and returns -1 when the point is on no tab.
int TTabRowBar::tabAt(const QPoint& pos) const {
    for (int i = 0; i < FRects.size(); ++i)
        if (FRects[i].contains(pos))
            return i;
    return -1;
}

// Sizes the text with mnemonic handling and the style's tab padding, then lets the style add its
// tab chrome. The shape matches the one used in painting, so the measured size fits the drawn tab.
QSize TTabRowBar::TabSize(int index) const {
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.text = FTexts[index];
    const QFontMetrics fm = fontMetrics();
    const QSize text(fm.size(Qt::TextShowMnemonic, opt.text).width() +
                         style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this),
                     fm.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, text, this);
}

QList<QRect> TTabRowBar::Layout(int width) const {
    // Rows filled in tab order; with more than one row each row is stretched
    // to the full width so the rows read as one block.
    QList<QList<QSize>> rows;
    int x = 0;
    for (int i = 0; i < count(); ++i) {
        const QSize size = TabSize(i);
        // x > 0 lets a tab wider than the bar start its own row without an empty row before it.
        // Example at width 100 with tabs 40, 40, 40: the first two fill 80, and the third would
        // reach 120, so it opens row two.
        if (rows.isEmpty() || (x > 0 && x + size.width() > width)) {
            rows.append(QList<QSize>());
            x = 0;
        }
        rows.last() << size;
        x += size.width();
    }
    QList<QRect> rects;
    int y = 0;
    for (const QList<QSize>& row : rows) {
        int used = 0, height = 0;
        for (const QSize& s : row) {
            used += s.width();
            height = std::max(height, s.height());
        }
        // A single row keeps the tabs at their natural widths.
        const int extra = rows.size() > 1 ? std::max(0, width - used) : 0;
        int left = 0;
        // With 10 spare pixels over 3 tabs, the shares are 10*1/3-0=3, 20/3-10/3=3 and
        // 30/3-20/3=4, so the row ends exactly at the width.
        for (int i = 0; i < row.size(); ++i) {
            // The spare width shared out, the rounding left over to the last.
            const int w =
                row[i].width() + extra * (i + 1) / int(row.size()) - extra * i / int(row.size());
            rects << QRect(left, y, w, height);
            left += w;
        }
        // Each row is as tall as its tallest tab, and rows are placed one under another.
        y += height;
    }
    return rects;
}

// The cache is valid only for the present width, so every change of width, tabs, font or style
// must go through here.
void TTabRowBar::Relayout() {
    FRects = Layout(width());
    update();
}

// Only the widest tab sets the minimum width, so no tab is ever cut. The height here is one row;
// heightForWidth gives the real height.
QSize TTabRowBar::minimumSizeHint() const {
    // The widest tab fits whole; the rows take the rest.
    int widest = 0, height = 0;
    for (int i = 0; i < count(); ++i) {
        const QSize s = TabSize(i);
        widest = std::max(widest, s.width());
        height = std::max(height, s.height());
    }
    return {widest, height};
}

QSize TTabRowBar::sizeHint() const {
    return minimumSizeHint();
}

// The QRect bottom is inclusive, hence the +1. A bar with no tabs has height 0.
int TTabRowBar::heightForWidth(int width) const {
    const QList<QRect> rects = Layout(width);
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

void TTabRowBar::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        opt.initFrom(this);
        opt.shape = QTabBar::RoundedNorth;
        opt.rect = FRects[i];
        opt.text = FTexts[i];
        // row stays 0 for every tab; the position within its own row is worked out from the
        // rectangles instead.
        opt.row = 0;
        // The tab's place in its own row.
        const bool first = i == 0 || FRects[i - 1].y() != opt.rect.y();
        const bool last = i == count() - 1 || FRects[i + 1].y() != opt.rect.y();
        opt.position = first && last ? QStyleOptionTab::OnlyOneTab
                       : first       ? QStyleOptionTab::Beginning
                       : last        ? QStyleOptionTab::End
                                     : QStyleOptionTab::Middle;
        // Neighbours count as adjacent only inside the same row, because first and last stop the
        // test at a row break.
        opt.selectedPosition = !last && i + 1 == FCurrent    ? QStyleOptionTab::NextIsSelected
                               : !first && i - 1 == FCurrent ? QStyleOptionTab::PreviousIsSelected
                                                             : QStyleOptionTab::NotAdjacent;
        // initFrom may set focus and hover for the whole bar; these are cleared so that only the
        // current tab shows focus.
        opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (i == FCurrent) {
            opt.state |= QStyle::State_Selected;
            if (hasFocus())
                opt.state |= QStyle::State_HasFocus;
        }
        p.drawControl(QStyle::CE_TabBarTab, opt);
        if (i == FCurrent && hasFocus()) {
            QStyleOptionFocusRect focus;
            // Copies the base option fields into the focus option, then narrows the rectangle to
            // the tab's text area.
            focus.QStyleOption::operator=(opt);
            focus.rect = style()->subElementRect(QStyle::SE_TabBarTabText, &opt, this);
            p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
}

// Buttons other than the left one are passed on. A click between tabs gives -1, which
// setCurrentIndex ignores.
void TTabRowBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setCurrentIndex(tabAt(event->position().toPoint()));
}

void TTabRowBar::keyPressEvent(QKeyEvent* event) {
    // A key with any modifier other than keypad is passed on, which leaves Ctrl+Tab and similar
    // keys to TTabRows.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // At either end the index falls out of range and is ignored, so the arrows do not wrap
        // around here.
        setCurrentIndex(FCurrent - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        setCurrentIndex(FCurrent + 1);
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        setCurrentIndex(count() - 1);
        break;
    default:
        event->ignore();
    }
}

void TTabRowBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TTabRowBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Font and style decide tab sizes, so both the cached rectangles and the size hints change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        Relayout();
        updateGeometry();
    }
}

TTabRows::TTabRows(QWidget* parent)
    : QWidget(parent), FBar(new TTabRowBar(this)), FStack(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FBar);
    layout->addWidget(FStack, 1);
    // The pages sit inside the frame painted around the stack.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 1;
    FStack->setContentsMargins(frame, frame, frame, frame);
    // The stack switches page before the frame is repainted, because the gap under the active tab
    // moves. The outside signal is emitted last.
    connect(FBar, &TTabRowBar::currentChanged, this, [this](int index) {
        FStack->setCurrentIndex(index);
        update();
        emit currentChanged(index);
    });
}

int TTabRows::addTab(QWidget* page, const QString& text) {
    // The page goes into the stack first, so the first tab's change finds it.
    FStack->addWidget(page);
    FBar->addTab(text);
    // The new tab is always the last one.
    return count() - 1;
}

int TTabRows::count() const {
    return FBar->count();
}

int TTabRows::currentIndex() const {
    return FBar->currentIndex();
}

void TTabRows::setCurrentIndex(int index) {
    FBar->setCurrentIndex(index);
}

QString TTabRows::tabText(int index) const {
    return FBar->tabText(index);
}

QWidget* TTabRows::widget(int index) const {
    return FStack->widget(index);
}

void TTabRows::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    // The frame is drawn around the stack's area, and the stack's margins keep the pages inside
    // it.
    opt.rect = FStack->geometry();
    opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    opt.tabBarSize = FBar->size();
    opt.tabBarRect = FBar->geometry();
    // The frame opens under the active tab only when that tab stands on it.
    const QRect tab = FBar->tabRect(FBar->currentIndex());
    // The test fails on the null rect when no tab is current. bottom()+1 equal to the bar's height
    // means the tab lies in the last row, touching the frame.
    if (!tab.isNull() && tab.bottom() + 1 == FBar->height())
        opt.selectedTabRect = tab.translated(FBar->pos());
    p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}

void TTabRows::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    int step = 0;
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab))
        step = event->key() == Qt::Key_Backtab || shift ? -1 : 1;
    else if (ctrl && event->key() == Qt::Key_PageDown)
        step = 1;
    else if (ctrl && event->key() == Qt::Key_PageUp)
        step = -1;
    // Other keys, or fewer than two tabs, are passed on. Example with 4 tabs at index 0 and step
    // -1: (0-1+4)%4 = 3, the last tab.
    if (step == 0 || count() < 2) {
        event->ignore();
        return;
    }
    // Round the ends, as the tabs of a window do.
    setCurrentIndex((currentIndex() + step + count()) % count());
}
