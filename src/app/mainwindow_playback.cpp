// Playback from the main window: the converter page's strip and the player
// commands of the tool bar and menus. The players are TPlaybackController's.
#include "app/mainwindow.h"

#include "app/filelistcontroller.h"
#include "app/nowplayingstrip.h"
#include "app/playbackcontroller.h"
#include "batch/ui/filelistmodel.h"
#include "cd/ui/mediaplayers.h"
#include "cd/ui/ripperpage.h"

#include <QAction>
#include <QLayout>

void TFormMain::createPlayers()
{
    // Parented to the window, which deletes it.
    m_playback = new TPlaybackController(this);

    // What plays on the converter page, under the list; shown with the first play.
    NowPlayingFiles = new TNowPlayingStrip(TabSheetWavMP3);
    // The page's layout must exist by now. The strip is added after the list and kept hidden until
    // the first play or error.
    TabSheetWavMP3->layout()->addWidget(NowPlayingFiles);
    NowPlayingFiles->hide();
    connect(m_playback->filePlayer(), &TFilePlayer::ModeChanged, NowPlayingFiles, &TNowPlayingStrip::Refresh);
    // A play or a failure shows the strip. A mode change or start only refreshes it, so it stays
    // hidden until something has played.
    connect(m_playback, &TPlaybackController::playing, NowPlayingFiles,
            [this](INowPlaying *player, const QString &title) {
                NowPlayingFiles->show();
                NowPlayingFiles->Follow(player, title);
            });
    connect(m_playback, &TPlaybackController::playStarted, NowPlayingFiles, &TNowPlayingStrip::Refresh);
    connect(m_playback, &TPlaybackController::cannotPlay, NowPlayingFiles,
            [this](const QString &title, const QString &why) {
                NowPlayingFiles->show();
                NowPlayingFiles->ShowError(title, why);
            });
    connect(m_playback, &TPlaybackController::statusText, this, [this](const QString &text) { SetStatusText(0, text); });

    TPlaybackController *players = m_playback;
    // The hint "Please audio files" is matched as it stands. All three items share PlayCommand and
    // so play the same row.
    for (QAction *a : {toolButton(QStringLiteral("Please audio files")),
                       menuItem(QStringLiteral("Wav MP3 Converter"), QStringLiteral("Play Audio File")),
                       popupItem(QStringLiteral("Play"))})
        connect(a, &QAction::triggered, this, &TFormMain::PlayCommand);
    for (QAction *a : {toolButton(QStringLiteral("Pause")),
                       menuItem(QStringLiteral("Wav MP3 Converter"), QStringLiteral("Pause / Resume")),
                       popupItem(QStringLiteral("Pause"))})
        connect(a, &QAction::triggered, players, &TPlaybackController::PauseCommand);
    for (QAction *a : {toolButton(QStringLiteral("Stop")), menuItem(QStringLiteral("Wav MP3 Converter"), QStringLiteral("Stop")),
                       popupItem(QStringLiteral("Stop"))})
        connect(a, &QAction::triggered, players, &TPlaybackController::StopCommand);

    // The CD page's commands, shown on their page (built by the first of them
    // if need be).
    const std::pair<const char *, void (TCDRipperPage::*)()> cdCommands[] = {
        {"Rip Tracks", &TCDRipperPage::Button1Click},   {"Cancel", &TCDRipperPage::Button2Click},
        {"Play CD", &TCDRipperPage::SpeedButton4Click}, {"Pause / Resume", &TCDRipperPage::SpeedButton5Click},
        {"Stop", &TCDRipperPage::SpeedButton6Click},
    };
    for (const auto &[caption, command] : cdCommands)
        connect(menuItem(QStringLiteral("CD Ripper"), QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, command] {
                    // The page is shown first. CDRipperPage() builds the page and its components
                    // if this is the first command to need them.
                    ShowPage(1);
                    (CDRipperPage()->*command)();
                });
}

void TFormMain::PlayCommand()
{
    const TFileListModel *model = m_fileList->model();
    // With an empty list the player is not called at all.
    if (model->rowCount() == 0)
        return;
    // The current row when it is selected, else the first selected one.
    int row = -1;
    const QModelIndex current = ListViewFiles->currentIndex();
    const QList<int> selected = ListViewFiles->selectedRows();
    // If rows 2 and 5 are selected and row 5 is current, row 5 plays. If row 3 is current but
    // unselected, the first entry of selectedRows plays. With nothing selected the row stays -1.
    if (current.isValid() && selected.contains(current.row()))
        row = current.row();
    else if (!selected.isEmpty())
        row = selected.first();
    // An out-of-range or -1 row hands PlayFile an empty path.
    m_playback->PlayFile(row >= 0 && row < model->rowCount() ? model->item(row).fullPath() : QString());
}
