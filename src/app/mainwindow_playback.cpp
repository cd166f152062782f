// Playback of list files and CD tracks: the main window's two players and
// the commands that drive them.
#include "app/mainwindow.h"

#include "app/nowplayingstrip.h"
#include "batch/ui/filelistmodel.h"
#include "cd/ui/mediaplayers.h"
#include "cd/ui/ripperpage.h"

#include <QAction>
#include <QFileInfo>
#include <QLayout>

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }
} // namespace

void TFormMain::createPlayers()
{
    MediaPlayer1 = new TFilePlayer(this);
    MediaPlayer1->setObjectName(S("MediaPlayer1"));
    MediaPlayer2 = new TCDPlayer(this);
    MediaPlayer2->setObjectName(S("MediaPlayer2"));

    // What plays on the converter page, under the list; shown with the first play.
    NowPlayingFiles = new TNowPlayingStrip(TabSheetWavMP3);
    TabSheetWavMP3->layout()->addWidget(NowPlayingFiles);
    NowPlayingFiles->hide();
    connect(MediaPlayer1, &TFilePlayer::ModeChanged, NowPlayingFiles, &TNowPlayingStrip::Refresh);
    connect(MediaPlayer1, &TFilePlayer::PlaybackError, this, [this](const QString &why) {
        const QString name = QFileInfo(MediaPlayer1->FileName).fileName();
        NowPlayingFiles->ShowError(name, why);
        // The media framework may stay "playing" a file it gave up on.
        MediaPlayer1->Stop();
        SetStatusText(0, S("Cannot play %1").arg(name));
    });

    for (QAction *a : {toolButton(S("Please audio files")), menuItem(S("Wav MP3 Converter"), S("Play Audio File")),
                       popupItem(S("Play"))})
        connect(a, &QAction::triggered, this, &TFormMain::ToolButtonPlayClick);
    for (QAction *a : {toolButton(S("Pause")), menuItem(S("Wav MP3 Converter"), S("Pause / Resume")),
                       popupItem(S("Pause"))})
        connect(a, &QAction::triggered, this, &TFormMain::ToolButtonPauseClick);
    for (QAction *a : {toolButton(S("Stop")), menuItem(S("Wav MP3 Converter"), S("Stop")), popupItem(S("Stop"))})
        connect(a, &QAction::triggered, this, &TFormMain::ToolButtonStopClick);

    // The CD page's commands (the page is built by the first of them if need be).
    const std::pair<const char *, void (TCDRipperPage::*)()> cdCommands[] = {
        {"Rip Tracks", &TCDRipperPage::Button1Click},   {"Cancel", &TCDRipperPage::Button2Click},
        {"Play CD", &TCDRipperPage::SpeedButton4Click}, {"Pause / Resume", &TCDRipperPage::SpeedButton5Click},
        {"Stop", &TCDRipperPage::SpeedButton6Click},
    };
    for (const auto &[caption, command] : cdCommands)
        connect(menuItem(S("CD Ripper"), S(caption)), &QAction::triggered, this,
                [this, command] { (CDRipperPage()->*command)(); });
}

void TFormMain::ToolButtonPlayClick()
{
    if (FileListModel->rowCount() == 0)
        return;
    // Nothing that goes wrong while starting a file is shown to the user.
    try {
        if (MediaPlayer1->Mode() == mpPlaying || MediaPlayer1->Mode() == mpPaused) {
            MediaPlayer1->Stop();
            MediaPlayer1->Close();
        }
        int row = -1;
        const QModelIndex current = ListViewFiles->currentIndex();
        const QList<int> selected = ListViewFiles->selectedRows();
        if (current.isValid() && selected.contains(current.row()))
            row = current.row();
        else if (!selected.isEmpty())
            row = selected.first();
        if (row < 0 || row >= FileListModel->rowCount()) {
            SetStatusText(0, S("Select a file to play"));
            return;
        }
        const QString fileName = FileListModel->item(row).fullPath();
        const QString name = QFileInfo(fileName).fileName();
        NowPlayingFiles->show();
        if (!QFileInfo(fileName).isFile()) {
            NowPlayingFiles->ShowError(name, S("the file is not there any more"));
            return;
        }
        if (!SoundOutputAvailable()) {
            NowPlayingFiles->ShowError(name, S("no sound output device"));
            SetStatusText(0, S("No sound output device"));
            return;
        }
        MediaPlayer1->FileName = fileName;
        MediaPlayer1->Open();
        NowPlayingFiles->Follow(MediaPlayer1, name);
        MediaPlayer1->Play();
        NowPlayingFiles->Refresh();
    } catch (...) {
    }
}

void TFormMain::ToolButtonPauseClick()
{
    if (MediaPlayer1->Mode() == mpPlaying)
        MediaPlayer1->Pause();
    else if (MediaPlayer1->Mode() == mpPaused)
        MediaPlayer1->Resume();
}

void TFormMain::ToolButtonStopClick()
{
    if (MediaPlayer1->Mode() == mpPaused || MediaPlayer1->Mode() == mpPlaying)
        MediaPlayer1->Stop();
}

void TFormMain::EndPlayback()
{
    // Closing must go on whatever state either player is in.
    try {
        if (MediaPlayer1 && (MediaPlayer1->Mode() == mpPlaying || MediaPlayer1->Mode() == mpPaused))
            MediaPlayer1->Stop();
    } catch (...) {
    }
    try {
        if (MediaPlayer2) {
            MediaPlayer2->Stop();
            MediaPlayer2->Close();
        }
    } catch (...) {
    }
}
