#include "app/programstyle.h"

#include "app/artwork.h"
#include "app/skinstyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>

namespace {

// The program style the application was last given.
QPointer<TProgramStyle> g_style;

bool sameLook(const TSkinLook *a, const TSkinLook *b) { return a == b || (a && b && *a == *b); }

void useStyle(const TSkinLook *look)
{
    // The first test keeps QApplication::style() from making a default style
    // that would be replaced at once.
    if (g_style && QApplication::style() == g_style && sameLook(g_style->look(), look))
        return;
    g_style = look ? new TSkinStyle(*look) : new TProgramStyle;
    QApplication::setStyle(g_style);
}

} // namespace

TProgramStyle::TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon TProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon == SP_ToolBarHorizontalExtensionButton)
        return OverflowArrowIcon(Qt::Horizontal);
    if (icon == SP_ToolBarVerticalExtensionButton)
        return OverflowArrowIcon(Qt::Vertical);
    return QProxyStyle::standardIcon(icon, option, widget);
}

void UseProgramStyle() { useStyle(nullptr); }

void UseSkinStyle(const TSkinLook &look) { useStyle(&look); }
