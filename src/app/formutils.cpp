#include "app/formutils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>

int ScaleForScreen(int value, int screenDpi, int designDpi)
{
    return (value * screenDpi + designDpi / 2) / designDpi;
}

void ScaleFormForScreen(QWidget *form, int designDpi)
{
    const QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : designDpi;
    if (dpi == designDpi)
        return;
    auto s = [&](int v) { return ScaleForScreen(v, dpi, designDpi); };
    form->setMinimumSize(s(form->minimumWidth()), s(form->minimumHeight()));
    form->resize(s(form->width()), s(form->height()));
}

QString DesignFontName()
{
    static const QString name = QApplication::font().family();
    return name;
}

void ReplaceFontName(QWidget *control, const QString &oldName, const QString &newName)
{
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

QColor ColorFromRef(qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

qint32 ColorToRef(const QColor &color)
{
    return qint32(color.red() | (color.green() << 8) | (color.blue() << 16));
}
