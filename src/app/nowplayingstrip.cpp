/*
 * Builds the now-playing strip and keeps it in step with the INowPlaying player it follows. Follow
 * resets the strip's state and calls Refresh, which reads the player's state, length and position
 * and sets the title, slider, time label and buttons from them. While the player is playing or
 * paused, a 200 ms timer calls Refresh again; the timer stops once the player reports stopped. The
 * slider seeks when it is released, clicked or stepped, but not during a drag. ShowError drops the
 * player and keeps its message on the strip until the next Follow.
 */
#include "app/nowplayingstrip.h"

#include "app/artwork.h"
#include "app/elidedlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// Interval of the refresh timer in milliseconds, which gives five reads a second while something
// plays.
constexpr int kRefreshMs = 200;

// A slider that jumps to where it is clicked, as a seek bar does, instead
// of stepping a page towards it.
class SeekSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    // A left click away from the handle first sets the value to the clicked point, and then the
    // press goes on to QSlider as usual.
    void mousePressEvent(QMouseEvent *event) override
    {
        // An empty range, such as 0..0 before the length is known, has no point to jump to, so the
        // press is left to QSlider.
        if (event->button() == Qt::LeftButton && maximum() > minimum()) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            if (!handle.contains(event->position().toPoint())) {
                const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
                // The click is measured from the groove's left edge less half a handle, so the
                // handle's centre lands under the pointer, and the span is the groove less one
                // handle. For example, a groove starting at x=10 that is 210 wide, a 10-wide
                // handle and a click at 115 give 100 of a 200 span, which is 30000 on a 0..60000
                // range.
                const int x = qRound(event->position().x()) - groove.left() - handle.width() / 2;
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, groove.width() - handle.width(),
                                                         option.upsideDown));
                // SliderMove makes the slider emit actionTriggered, which the strip answers with a
                // seek; setValue alone would not emit it.
                triggerAction(SliderMove);
            }
        }
        QSlider::mousePressEvent(event);
    }
};

// Makes a flat (auto-raise) tool button with the given object name, with its glyph shown beside
// its text.
QToolButton *stripButton(QWidget *parent, const char *name, const QString &text, ToolGlyph glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(S(name));
    button->setText(text);
    button->setIcon(ToolBarIcon(glyph));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Lays out the title, seek slider, time, pause and stop in one row and wires them. It ends by
// following no player, which shows an empty title, "0:00 / -:--" and disabled controls.
TNowPlayingStrip::TNowPlayingStrip(QWidget *parent)
    : QFrame(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(S("NowPlayingStrip"));
    setFrameShape(QFrame::StyledPanel);

    LabelTitle = new TElidedLabel(Qt::ElideMiddle, this);
    LabelTitle->setObjectName(S("LabelNowPlaying"));
    // The name gives way to the controls, shortened in the middle.
    LabelTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the Ignored size policy the label could shrink to nothing, so this minimum keeps room
    // for a short elided title.
    LabelTitle->setMinimumWidth(fontMetrics().horizontalAdvance(S("Playing: a...z")));
    SliderPosition = new SeekSlider(Qt::Horizontal, this);
    SliderPosition->setObjectName(S("SliderPosition"));
    SliderPosition->setToolTip(S("Position: drag or click to go elsewhere in the file"));
    SliderPosition->setMinimumWidth(fontMetrics().horizontalAdvance(S("0:00")) * 2);
    LabelTime = new QLabel(this);
    LabelTime->setObjectName(S("LabelTime"));
    LabelTime->setMinimumWidth(fontMetrics().horizontalAdvance(S("00:00 / 00:00")) + 4);
    LabelTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ButtonPause = stripButton(this, "ButtonPause", S("Pause"), ToolGlyph::Pause);
    ButtonStop = stripButton(this, "ButtonStop", S("Stop"), ToolGlyph::Stop);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    layout->setSpacing(6);
    // The title and the slider share the spare width 3 to 2, while the time label and the buttons
    // keep their natural size.
    layout->addWidget(LabelTitle, 3);
    layout->addWidget(SliderPosition, 2);
    layout->addWidget(LabelTime);
    layout->addWidget(ButtonPause);
    layout->addWidget(ButtonStop);

    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &TNowPlayingStrip::Refresh);
    // The null check covers clicks made while no player is followed, and Refresh updates the
    // button text and enabled state at once instead of waiting for the timer.
    connect(ButtonPause, &QToolButton::clicked, this, [this] {
        if (m_player)
            m_player->TogglePause();
        Refresh();
    });
    connect(ButtonStop, &QToolButton::clicked, this, [this] {
        if (m_player)
            m_player->StopPlaying();
        Refresh();
    });
    // Dragging shows where the file would go on; letting go goes there.
    connect(SliderPosition, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    // While the user drags, only the release seeks, so the player gets one seek per drag instead
    // of one for every move.
    connect(SliderPosition, &QSlider::sliderReleased, this, [this] {
        m_dragging = false;
        seekToSlider();
    });
    // During a drag the time label shows the dragged position, because Refresh leaves the label
    // alone while m_dragging is set.
    connect(SliderPosition, &QSlider::sliderMoved, this, [this](int ms) {
        LabelTime->setText(S("%1 / %2").arg(FormatTime(ms), FormatTime(SliderPosition->maximum())));
    });
    // Clicks, the wheel and keys also trigger actions. The seek waits for a zero timer because
    // actionTriggered comes before the slider's value takes the new position, and a drag's moves
    // are skipped here because the release seeks.
    connect(SliderPosition, &QSlider::actionTriggered, this, [this] {
        if (!m_dragging)
            QTimer::singleShot(0, this, &TNowPlayingStrip::seekToSlider);
    });
    Follow(nullptr, QString());
}

// Negative times show as 0:00, and milliseconds are cut off, not rounded. For example, 3725000 ms
// is 3725 s, shown as "1:02:05", and 59999 ms is shown as "0:59".
QString TNowPlayingStrip::FormatTime(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    if (seconds >= 3600)
        return S("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return S("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Replaces the followed player and clears any drag or error left over, so Refresh draws the new
// player at once; a null player shows as stopped.
void TNowPlayingStrip::Follow(INowPlaying *player, const QString &title)
{
    m_player = player;
    m_title = title;
    m_dragging = false;
    m_failed = false;
    Refresh();
}

// Stops the timer and sets m_failed so that Refresh returns early and leaves the message in place
// until Follow is called again. The slider gets an empty range, and every control is disabled.
void TNowPlayingStrip::ShowError(const QString &title, const QString &why)
{
    m_player = nullptr;
    m_title = title;
    m_failed = true;
    m_timer->stop();
    showTitle(S("Cannot play %1: %2").arg(title, why));
    LabelTitle->setToolTip(S("Cannot play %1: %2").arg(title, why));
    LabelTime->clear();
    SliderPosition->setRange(0, 0);
    SliderPosition->setEnabled(false);
    ButtonPause->setEnabled(false);
    ButtonStop->setEnabled(false);
}

void TNowPlayingStrip::Refresh()
{
    // Why the file cannot be played stays until something else plays.
    if (m_failed)
        return;
    // Without a player everything reads as stopped with no length. The position is only asked of a
    // playing or paused player, so a null m_player is never read here.
    const INowPlaying::State state = m_player ? m_player->PlayState() : INowPlaying::State::Stopped;
    const bool active = state != INowPlaying::State::Stopped;
    const qint64 length = m_player ? m_player->LengthMs() : 0;
    const qint64 position = active ? m_player->PositionMs() : 0;

    const char *what = state == INowPlaying::State::Playing  ? "Playing"
                       : state == INowPlaying::State::Paused ? "Paused"
                                                             : "Stopped";
    // An empty title leaves the line blank instead of showing the state alone. For example, a
    // paused player with the title "a.mp3" shows "Paused: a.mp3".
    showTitle(m_title.isEmpty() ? QString() : S("%1: %2").arg(S(what), m_title));
    LabelTitle->setToolTip(m_title);
    // The slider counts milliseconds: enough for files of over three weeks.
    SliderPosition->setEnabled(active && length > 0);
    // QSlider holds int values, so the length is capped at INT_MAX; a length of 0 gives the empty
    // range 0..0.
    SliderPosition->setRange(0, int(qMin<qint64>(length, INT_MAX)));
    // While the user drags, the slider and the time label keep the dragged position instead of the
    // player's.
    if (!m_dragging) {
        SliderPosition->setValue(int(qMin<qint64>(position, INT_MAX)));
        // An unknown length of 0 shows as "-:--", for example "0:12 / -:--".
        LabelTime->setText(S("%1 / %2").arg(FormatTime(position), length > 0 ? FormatTime(length) : S("-:--")));
    }
    ButtonPause->setEnabled(active);
    ButtonStop->setEnabled(active);
    const bool paused = state == INowPlaying::State::Paused;
    ButtonPause->setText(paused ? S("Resume") : S("Pause"));
    ButtonPause->setIcon(ToolBarIcon(paused ? ToolGlyph::Play : ToolGlyph::Pause));
    // Polling runs only while the player is playing or paused. Once the player reports stopped,
    // the timer ends and the strip keeps the last title.
    if (active && !m_timer->isActive())
        m_timer->start();
    else if (!active)
        m_timer->stop();
}

// Seeks to the slider's value in milliseconds and refreshes. Nothing is sent to a missing or
// stopped player, which also covers playback that ended during a drag.
void TNowPlayingStrip::seekToSlider()
{
    if (!m_player || m_player->PlayState() == INowPlaying::State::Stopped)
        return;
    m_player->SeekTo(SliderPosition->value());
    Refresh();
}

// Keeps the full text for TitleText and hands it to the label to elide; the cast relies on
// LabelTitle being the TElidedLabel made in the constructor.
void TNowPlayingStrip::showTitle(const QString &text)
{
    m_titleText = text;
    static_cast<TElidedLabel *>(LabelTitle)->SetFullText(text);
}
