/*
 * Shows the manual file in a resizable top-level window with a text browser and a Close button.
 */
#include "app/helpwindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString &manual, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Kestrix Help"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    // Closing the window deletes it, so no pointer to it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    Browser = new QTextBrowser(this);
    // The manual's links to the web would lead nowhere either.
    Browser->setOpenExternalLinks(false);
    // A local file URL makes relative links and pictures resolve against the manual's folder.
    Browser->setSource(QUrl::fromLocalFile(manual));
    ButtonClose = new QPushButton(QStringLiteral("&Close"), this);
    ButtonClose->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Browser, 1);
    layout->addLayout(buttons);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);

    QSize size(760, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}
