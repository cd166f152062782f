#pragma once

#include "app/programstyle.h"

#include <QColor>

// The colours a skin draws the program's controls with, beyond its palette.
// A skin file sets them by name (MenuTop=#3f74c0); ParseSkin derives any it
// leaves out from the palette.
struct TSkinLook {
    QColor menuTop, menuBottom; // the menu bar, top to bottom
    QColor menuText;
    QColor menuHover; // under the menu bar title the mouse is on
    QColor border; // frames, separators and splitter handles
    QColor toolTop, toolBottom; // the tool bar, top to bottom
    QColor toolHover;
    QColor tabInactive, tabHover;
    QColor statusPanel; // the status bar's panels
    QColor headerTop, headerBottom, headerText; // list column headers
    QColor buttonTop; // push buttons run from it down to the palette's Button
    QColor chunkTop; // progress bars run from it down to Highlight
    QColor groupTitle;

    bool operator==(const TSkinLook &) const = default;
};

// Fusion drawn in a skin's colours: gradients on the menu bar, tool bar,
// column headers, buttons and progress bars, rounded tabs, panels and hover
// marks. It draws in code what a style sheet would describe, without a style
// sheet's cost of matching rules for every widget it polishes and paints.
class TSkinStyle final : public TProgramStyle {
public:
    explicit TSkinStyle(const TSkinLook &look) : m_look(look) {}

    const TSkinLook *look() const override { return &m_look; }

    void polish(QWidget *widget) override;
    using TProgramStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;

private:
    // Check boxes (`round` false) and radio buttons, everywhere: in dialogs,
    // lists, group box titles and menus.
    void drawIndicator(const QStyleOption *option, QPainter *painter, bool round) const;
    // The edge of text fields, combo boxes and spin boxes: 3:1 at least
    // against the window and against the field.
    QColor fieldEdge(const QPalette &palette) const;
    // A raised button's face: from ButtonTop down to the palette's Button.
    QBrush buttonFill(const QStyleOption *option) const;
    void fillMenuBar(QPainter *painter, const QRect &rect, const QWidget *widget) const;
    void drawMenuBarItem(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    void drawTabShape(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    void drawHeaderSection(const QRect &rect, QPainter *painter, bool emptyArea) const;
    void drawProgressContents(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;

    TSkinLook m_look;
};
