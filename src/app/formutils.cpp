/*
 * Stateless helpers for the program's windows: dpi scaling of a form's size, recursive font-family
 * swapping, placing a window over its owner or inside the screen's free area, wrapping a page in a
 * scroll area, packed colour conversion and buddy labels. Each function acts only on the widgets
 * passed to it; DesignFontName alone caches a value.
 */
#include "app/formutils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>

int ScaleForScreen(int value, int screenDpi, int designDpi)
{
    // Adding half the divisor before integer division rounds to the nearest value: 10 at 120 dpi
    // for 96 gives (1200 + 48) / 96 = 13.
    return (value * screenDpi + designDpi / 2) / designDpi;
}

void ScaleFormForScreen(QWidget *form, int designDpi)
{
    const QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the design dpi is used, so the early return leaves the form unchanged.
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : designDpi;
    if (dpi == designDpi)
        return;
    auto s = [&](int v) { return ScaleForScreen(v, dpi, designDpi); };
    // The minimum is set first so that shrinking is not clamped by the old, larger minimum.
    form->setMinimumSize(s(form->minimumWidth()), s(form->minimumHeight()));
    form->resize(s(form->width()), s(form->height()));
}

QString DesignFontName()
{
    // Read once at the first call and kept, even if the application font changes later.
    static const QString name = QApplication::font().family();
    return name;
}

void ReplaceFontName(QWidget *control, const QString &oldName, const QString &newName)
{
    // A family that is not installed is never applied to any widget.
    if (newName == oldName || !QFontDatabase::families().contains(newName))
        return;
    for (QObject *child : control->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (widget->font().family() == oldName) {
            QFont font = widget->font();
            font.setFamily(newName);
            widget->setFont(font);
        }
        // Recursion reaches every descendant widget, including those below a widget whose own
        // family did not match.
        ReplaceFontName(widget, oldName, newName);
    }
}

void CenterOver(QWidget *window, const QWidget *owner)
{
    if (!owner)
        return;
    const QRect o = owner->frameGeometry();
    const QSize own = window->frameGeometry().size();
    window->move(o.left() + (o.width() - own.width()) / 2, o.top() + (o.height() - own.height()) / 2);
}

void FitOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect inner = window->geometry();
    // The frame's thickness on each side is the gap between the frame geometry and the client
    // geometry.
    QMargins frame(inner.left() - window->frameGeometry().left(), inner.top() - window->frameGeometry().top(),
                   window->frameGeometry().right() - inner.right(),
                   window->frameGeometry().bottom() - inner.bottom());
    if (frame.isNull() && !window->isVisible())
        frame = QMargins(4, 30, 4, 4);
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    if (!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    // The frame's top left corner, kept inside the free area.
    const QSize outer = window->size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    QPoint corner = window->frameGeometry().topLeft();
    // qMax keeps a window wider than the area pinned to its left edge. For example, an area
    // spanning x 0..1919 and an outer width of 800 allow x from 0 to 1120.
    corner.setX(qBound(area.left(), corner.x(), qMax(area.left(), area.right() + 1 - outer.width())));
    corner.setY(qBound(area.top(), corner.y(), qMax(area.top(), area.bottom() + 1 - outer.height())));
    window->move(corner);
}

QWidget *ScrollingPage(QWidget *page)
{
    auto *area = new QScrollArea;
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    return area;
}

// Red comes from the low byte and blue from the third byte; the top byte is ignored. For example,
// 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
QColor ColorFromRef(qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

qint32 ColorToRef(const QColor &color)
{
    return qint32(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
