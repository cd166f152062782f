/*
 * Shows a fixed-size countdown before the computer is shut down. A timer ticks once per interval
 * and the label counts down from 30. When the count passes zero, the dialog accepts on its own,
 * while Cancel, Esc or the close button reject it. Accepted therefore means the countdown ran out,
 * and Rejected means the user stopped it. The interval is a constructor argument, with one second
 * as the default.
 */
#include "batch/ui/shutdownwindow.h"

#include "app/formutils.h"
#include "settings/mp3settings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }

QString timeLeftText(int seconds) { return S("Time left: %1").arg(seconds); }
} // namespace

std::chrono::milliseconds TFormShutdown::DefaultInterval{1000};

TFormShutdown::TFormShutdown(QWidget *owner, std::chrono::milliseconds interval)
    : QDialog(owner)
{
    setWindowTitle(S("Shutdown"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);

    LabelWarning = new QLabel(S("Warning!"), this);
    QFont warningFont(S("Arial"));
    warningFont.setStyleHint(QFont::SansSerif);
    warningFont.setPixelSize(19);
    warningFont.setBold(true);
    LabelWarning->setFont(warningFont);
    LabelWarning->setAlignment(Qt::AlignHCenter);

    LabelShutdownDescription =
        new QLabel(S("If you don't press cancel now, \nKestrix will shutdown \nthe computer."), this);
    LabelShutdownDescription->setAlignment(Qt::AlignHCenter);

    LabelTimeOut = new QLabel(S("Time left:"), this);
    LabelTimeOut->setAlignment(Qt::AlignHCenter);

    ButtonCancel = new QPushButton(S("&Cancel"), this);
    ButtonCancel->setDefault(true);
    ButtonCancel->setAutoDefault(true);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(LabelWarning);
    layout->addWidget(LabelShutdownDescription);
    layout->addWidget(LabelTimeOut);
    layout->addStretch(1);
    layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);

    ReplaceFontName(this, DesignFontName(), GlobalVars.Font);
    resize(172, 149);
    ScaleFormForScreen(this, 96);
    // The fixed size never drops below the size hint, so scaled or substituted fonts do not clip
    // the text.
    setFixedSize(size().expandedTo(sizeHint()));

    // The label is set before the first tick, so the window opens showing 30 and not a bare "Time
    // left:".
    SecondsLeft = 30;
    LabelTimeOut->setText(timeLeftText(SecondsLeft));
    TimerShutdown = new QTimer(this);
    TimerShutdown->setInterval(interval);
    connect(TimerShutdown, &QTimer::timeout, this, &TFormShutdown::TimerShutdownTimer);
    TimerShutdown->start();
}

void TFormShutdown::TimerShutdownTimer()
{
    // Starting from 30, tick 30 shows 0 and tick 31 gives -1. The timer then stops and the dialog
    // accepts, about 31 seconds after start at the default interval.
    --SecondsLeft;
    if (SecondsLeft < 0) {
        // Stopped before accept, so no later tick can reach accept a second time.
        TimerShutdown->stop();
        accept();
        return;
    }
    LabelTimeOut->setText(timeLeftText(SecondsLeft));
}

void TFormShutdown::showEvent(QShowEvent *event)
{
    // Centred on the screen whatever position the creator gave it.
    QDialog::showEvent(event);
    // Falls back to the primary screen while the window has no screen yet; with neither, the
    // position is left as it is.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize own = frameGeometry().size();
        // frameGeometry includes the title bar, so the outer window is centred. An area of
        // 1920x1040 at (0,0) and a 180x160 frame give (870,440).
        move(area.left() + (area.width() - own.width()) / 2, area.top() + (area.height() - own.height()) / 2);
    }
}
