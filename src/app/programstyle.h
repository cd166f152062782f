#pragma once

#include <QProxyStyle>

struct TSkinLook;

// The style every window draws with: Fusion, with the few stock pictures the
// main window shows at once (the overflow arrows of its menu bar and toolbar)
// drawn in code. Fusion's own are PNG files whose first use loads the image
// plug-ins, a cost every start would pay for arrows that rarely appear.
class TProgramStyle : public QProxyStyle {
public:
    TProgramStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override;

    // The skin colours it draws with; null for the plain look.
    virtual const TSkinLook *look() const { return nullptr; }
};

// Sets the plain program style on the application unless it is already in use.
void UseProgramStyle();
// Sets the style that draws `look`, unless one drawing the same look is in use.
void UseSkinStyle(const TSkinLook &look);
