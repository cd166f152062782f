// The ripper page's disc: which drive or image, the names of the disc and its
// tracks (CD-Text, else MusicBrainz, edited in place), and where the tracks go.
#include "cd/ui/ripperpage.h"

#include "app/formutils.h"
#include "app/logcategories.h"
#include "cd/cdrip.h"
#include "platform/cdparanoia.h"
#include "platform/disctext.h"
#include "platform/musicbrainzlookup.h"
#include "settings/errors.h"
#include "settings/questions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// What an entry of the drive list stands for.
enum DriveEntry { kNoDrive = -3, kOpenImage = -2, kRecentImage = -1 };
// Each entry keeps its drive index or DriveEntry value under Qt::UserRole, which is where addItem
// puts it. This role holds the drive's name or the image's path. driveChosen reads both.
constexpr int kPathRole = Qt::UserRole + 1;

// Only the file name is shown, so "/discs/live.cue" reads "Image: live.cue". The full path goes in
// the entry's tool tip.
QString ImageEntryText(const QString &path)
{
    return QStringLiteral("Image: %1").arg(QFileInfo(path).fileName());
}

} // namespace

// Lays the disc fields out in grid rows 0 to 3 and leaves rows 4 and 5 to buildVerifyControls. The
// grid is appended to the page's layout, so that layout must already exist and be a box layout
// before this runs. The edits start with the settings' folder and pattern.
void TCDRipperPage::buildDiscControls()
{
    DriveList = new QComboBox(this);
    DriveList->setObjectName(QStringLiteral("DriveList"));
    DriveList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Narrow, so that the row keeps "Look up names" (and the releases) in
    // the narrowest window; it grows with the window.
    DriveList->setMinimumContentsLength(10);
    DriveList->setToolTip(QStringLiteral("The drive or disc image to rip from"));
    LookupButton = new QToolButton(this);
    LookupButton->setText(QStringLiteral("Look up names"));
    LookupButton->setToolTip(QStringLiteral("Look the disc up at MusicBrainz"));
    AlbumEdit = new QLineEdit(this);
    AlbumArtistEdit = new QLineEdit(this);
    YearEdit = new QLineEdit(this);
    // Wide enough for a full date in the current font, plus 16 pixels for the frame.
    YearEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
    GenreEdit = new QLineEdit(this);
    ReleaseList = new QComboBox(this);
    ReleaseList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ReleaseList->setMinimumContentsLength(10);
    ReleaseList->setToolTip(QStringLiteral("The releases MusicBrainz knows of this disc"));
    ReleaseList->hide();
    DestinationEdit = new QLineEdit(m_settings.destination, this);
    DestinationEdit->setToolTip(QStringLiteral("The folder the tracks are ripped to"));
    BrowseButton = new QToolButton(this);
    BrowseButton->setText(QStringLiteral("..."));
    BrowseButton->setToolTip(QStringLiteral("Choose the folder"));
    PatternEdit = new QLineEdit(m_settings.namingPattern, this);
    PatternEdit->setObjectName(QStringLiteral("PatternEdit"));
    PatternEdit->setToolTip(QStringLiteral("File names of the tracks. Fields: %track% %title% %artist% %album% "
                                           "%albumartist% %year% %genre%; \"/\" makes folders. Tracks without a "
                                           "title are named TrackN."));
    EncodingLabel = new QLabel(this);
    EncodingLabel->setObjectName(QStringLiteral("EncodingLabel"));
    EncodingLabel->setWordWrap(true);

    // Ties each label to the field it names, so its "&" letter moves the focus there.
    auto label = [this](const QString &text, QWidget *buddy) { return BuddyLabel(text, buddy, this); };
    auto *grid = new QGridLayout;
    grid->setContentsMargins(6, 0, 6, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    auto *driveRow = new QHBoxLayout;
    driveRow->addWidget(DriveList, 1);
    driveRow->addWidget(LookupButton);
    driveRow->addWidget(ReleaseList, 1);
    grid->addWidget(label(QStringLiteral("&Drive:"), DriveList), 0, 0);
    grid->addLayout(driveRow, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Al&bum:"), AlbumEdit), 1, 0);
    grid->addWidget(AlbumEdit, 1, 1);
    grid->addWidget(label(QStringLiteral("Album a&rtist:"), AlbumArtistEdit), 1, 2);
    grid->addWidget(AlbumArtistEdit, 1, 3);
    grid->addWidget(label(QStringLiteral("&Year:"), YearEdit), 2, 0);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(YearEdit);
    yearRow->addStretch(1);
    grid->addLayout(yearRow, 2, 1);
    grid->addWidget(label(QStringLiteral("&Genre:"), GenreEdit), 2, 2);
    grid->addWidget(GenreEdit, 2, 3);
    // Folders and patterns are long: each gets the whole width.
    grid->addWidget(label(QStringLiteral("&Save to:"), DestinationEdit), 3, 0);
    auto *destinationRow = new QHBoxLayout;
    destinationRow->addWidget(DestinationEdit, 1);
    destinationRow->addWidget(BrowseButton);
    grid->addLayout(destinationRow, 3, 1, 1, 3);
    buildVerifyControls(grid, 4);
    // Columns 1 and 3 hold the fields, so they share any extra width and the label columns stay
    // narrow.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    static_cast<QBoxLayout *>(layout())->addLayout(grid);

    connect(DriveList, &QComboBox::activated, this, &TCDRipperPage::driveChosen);
    connect(LookupButton, &QToolButton::clicked, this, &TCDRipperPage::LookUpNames);
    // Entry 0 is the "Choose one of N releases..." prompt, so entry i stands for release i - 1.
    // Picking the prompt does nothing.
    connect(ReleaseList, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            ChooseRelease(index - 1);
    });
    // textEdited comes only from the user's typing, not from setText. So showNames filling these
    // fields never loops back into namesEdited.
    for (QLineEdit *edit : {AlbumEdit, AlbumArtistEdit, YearEdit, GenreEdit})
        connect(edit, &QLineEdit::textEdited, this, &TCDRipperPage::namesEdited);
    // The destination column follows each keystroke. The settings are written only when editing
    // ends (below).
    connect(PatternEdit, &QLineEdit::textEdited, this, &TCDRipperPage::updateDestinations);
    connect(DestinationEdit, &QLineEdit::textEdited, this, &TCDRipperPage::updateDestinations);
    for (QLineEdit *edit : {PatternEdit, DestinationEdit})
        connect(edit, &QLineEdit::editingFinished, this, &TCDRipperPage::saveSettings);
    connect(BrowseButton, &QToolButton::clicked, this, &TCDRipperPage::chooseDestination);
}

// Writes the settings only when a control differs from what they hold. While m_runNames is set,
// the settings' own folder and pattern are compared, so a command-line rip's folder and pattern
// never reach the settings. A failed save is shown as an error and the values stay in memory.
void TCDRipperPage::saveSettings()
{
    // A command-line rip's own folder and pattern are not kept.
    const QString destination = m_runNames ? m_settings.destination : DestinationEdit->text().trimmed();
    const QString pattern = m_runNames ? m_settings.namingPattern : PatternEdit->text().trimmed();
    if (destination == m_settings.destination && pattern == m_settings.namingPattern
        && ParanoiaBox->isChecked() == m_settings.paranoia && TestCopyBox->isChecked() == m_settings.testAndCopy
        && OffsetEdit->value() == m_settings.readOffset
        && RipFormat() == m_settings.ripAs && FlacLevelEdit->value() == m_settings.flacLevel)
        return;
    // An empty "Save to" is stored as the default folder, not as an empty string.
    m_settings.destination = destination.isEmpty() ? DefaultRipDestination() : destination;
    m_settings.namingPattern = pattern;
    m_settings.paranoia = ParanoiaBox->isChecked();
    m_settings.testAndCopy = TestCopyBox->isChecked();
    m_settings.readOffset = OffsetEdit->value();
    m_settings.ripAs = RipFormat();
    m_settings.flacLevel = FlacLevelEdit->value();
    try {
        m_settings.Save();
    } catch (const KError &e) {
        ShowError(e.message());
    }
}

// If only one is given, only that field changes. For example, folder "D:/out" with an empty
// pattern sets m_runNames, shows the folder and leaves the file names field as it was. If both are
// empty, both fields show the settings again.
void TCDRipperPage::showRunNames(const QString &folder, const QString &pattern)
{
    m_runNames = !folder.isEmpty() || !pattern.isEmpty();
    if (!folder.isEmpty() || !m_runNames)
        DestinationEdit->setText(m_runNames ? folder : m_settings.destination);
    if (!pattern.isEmpty() || !m_runNames)
        PatternEdit->setText(m_runNames ? pattern : m_settings.namingPattern);
    updateDestinations();
}

// Opens a folder picker that starts at the folder in the field. A cancelled or empty answer
// changes nothing. Otherwise the folder is shown, the destinations are recomputed and the settings
// are saved.
void TCDRipperPage::chooseDestination()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Directory;
    request.title = QStringLiteral("Rip to Folder");
    request.directory = DestinationEdit->text();
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    DestinationEdit->setText(chosen.first());
    updateDestinations();
    saveSettings();
}

// ---- drives and images ----

void TCDRipperPage::SetDriveLibrary(TCdParanoiaLibrary *library)
{
    // The remembered drive is a drive name or an image path. It is acted on only when its index is
    // not the drive already active. An image that is not yet a drive is added, provided the file
    // still exists.
    m_library = library;
    // The drive chosen last time, if it is still there.
    const QString remembered = m_settings.drive;
    if (library && !remembered.isEmpty() && library->FindDrive(remembered) != m_cdrip->CDRomNum()) {
        int32_t index = library->FindDrive(remembered);
        if (index < 0 && QFileInfo(remembered).isFile())
            index = library->AddImageDrive(remembered);
        // A negative index means the drive is gone and the image could not be added. Then the
        // active drive stays and the list below shows what is there.
        if (index >= 0) {
            try {
                m_cdrip->SelectDrive(index);
            } catch (const KError &e) {
                // The drive that was there a moment ago went: the list says so.
                qCInfo(lcUi, "The drive chosen last time cannot be opened: %s", qUtf8Printable(e.message()));
            }
        }
    }
    fillDriveList();
}

// Saves and restores m_filling rather than clearing it, so a refill nested in another fill keeps
// the outer value. driveChosen ignores the activations the refill causes. The entries are ordered
// as the library's drives, then the recent images, then "Open disc image...".
void TCDRipperPage::fillDriveList()
{
    const bool filling = m_filling;
    m_filling = true;
    DriveList->clear();
    QStringList listed;
    if (m_library) {
        for (int32_t i = 0; i < m_library->CR_GetNumCDROM(); ++i) {
            const QString source = m_library->DriveName(i);
            DriveList->addItem(m_library->IsImageDrive(i) ? ImageEntryText(source) : source, i);
            DriveList->setItemData(DriveList->count() - 1, source, kPathRole);
            DriveList->setItemData(DriveList->count() - 1, source, Qt::ToolTipRole);
            listed.append(source);
        }
    }
    // An image the library already holds as a drive is listed once, as that drive, since both are
    // compared by the same path text.
    for (const QString &image : m_settings.recentImages) {
        if (listed.contains(image))
            continue;
        DriveList->addItem(ImageEntryText(image), kRecentImage);
        DriveList->setItemData(DriveList->count() - 1, image, kPathRole);
        DriveList->setItemData(DriveList->count() - 1, image, Qt::ToolTipRole);
    }
    DriveList->addItem(QStringLiteral("Open disc image..."), kOpenImage);
    // Finds the entry whose drive index matches the active drive. Image and open entries carry
    // negative values, so they never match.
    int active = DriveList->findData(m_cdrip->CDRomNum());
    // When there is no match or no drive, a disabled "No drive" entry is put first and made
    // current. The recent images and "Open disc image..." stay after it.
    if (active < 0 || !m_library || m_library->CR_GetNumCDROM() == 0) {
        // Nothing to rip from: the list says so in an entry of its own (not
        // in the greyed hint text an empty choice shows, which reads as a
        // list that cannot be used) and still offers the images.
        DriveList->insertItem(0, QStringLiteral("No drive"), kNoDrive);
        // Disabling goes through the item flags of QComboBox's standard model. The cast fails only
        // if the model was replaced.
        if (auto *model = qobject_cast<QStandardItemModel *>(DriveList->model()))
            model->item(0)->setFlags(model->item(0)->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        active = 0;
    }
    DriveList->setCurrentIndex(active);
    // Only a running rip locks the list.
    DriveList->setEnabled(!m_running);
    m_filling = filling;
}

// Does nothing while the list is being refilled or a rip runs. The entry's data decides what
// happens: a drive index, or one of the DriveEntry values.
void TCDRipperPage::driveChosen(int index)
{
    if (m_filling || m_running)
        return;
    const int entry = DriveList->itemData(index).toInt();
    const QString path = DriveList->itemData(index, kPathRole).toString();
    if (entry == kNoDrive)
        return;
    // The refill puts the current entry back on the active drive. Without it, "Open disc image..."
    // would stay selected after a cancelled dialog or a bad image.
    if (entry == kOpenImage) {
        OpenDiscImageDialog();
        fillDriveList();
        return;
    }
    if (entry == kRecentImage) {
        OpenDiscImage(m_library ? *m_library : CDRipLibrary(), path);
        fillDriveList();
        return;
    }
    // Even when selecting fails, the choice is remembered and DiscChanged runs. It then lists
    // whatever the rip component reports.
    try {
        m_cdrip->SelectDrive(entry);
    } catch (const KError &e) {
        ShowError(e.message());
    }
    m_settings.drive = path;
    try {
        m_settings.Save();
    } catch (const KError &e) {
        ShowError(e.message());
    }
    DiscChanged();
}

// Starts in the folder of the most recent image. The filter is given as description/pattern pairs
// split by "|".
void TCDRipperPage::OpenDiscImageDialog()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.title = QStringLiteral("Open Disc Image");
    request.directory =
        m_settings.recentImages.isEmpty() ? QString() : QFileInfo(m_settings.recentImages.first()).path();
    request.filter = QStringLiteral("Disc images (*.cue;*.toc;*.nrg)|*.cue;*.toc;*.nrg|All Files (*.*)|*.*");
    const QStringList chosen = Questions().chooseFiles(request);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // With no library set yet, the rip library is used. A successful open then makes it m_library.
    OpenDiscImage(m_library ? *m_library : CDRipLibrary(), chosen.first());
}

// Shows the reason in a message box. The return value tells the caller whether the image is now
// the active drive.
bool TCDRipperPage::OpenDiscImage(TCdParanoiaLibrary &library, const QString &path)
{
    const QString error = openDiscImage(library, path);
    if (!error.isEmpty())
        ShowError(error);
    return error.isEmpty();
}

// The order matters. The image is added and selected first, and only after both succeed are
// m_library, the remembered drive and the recent images changed. A failure before that point
// leaves the page as it was. An empty return means success.
QString TCDRipperPage::openDiscImage(TCdParanoiaLibrary &library, const QString &path)
{
    if (m_running)
        return QStringLiteral("A disc image cannot be opened while a rip runs.");
    QString error;
    const int index = library.AddImageDrive(path, &error);
    if (index < 0)
        return error;
    try {
        m_cdrip->SelectDrive(index);
    } catch (const KError &e) {
        return e.message();
    }
    m_library = &library;
    // The absolute path is stored, so the same image opened through different relative paths is
    // one recent entry.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_settings.drive = absolute;
    m_settings.AddRecentImage(absolute);
    try {
        m_settings.Save();
    } catch (const KError &e) {
        // The image is open all the same; only remembering it failed.
        if (!m_unattended)
            ShowError(e.message());
        else
            qCWarning(lcUi, "%s", qUtf8Printable(e.message()));
    }
    fillDriveList();
    Q_EMIT RecentImagesChanged();
    DiscChanged();
    return {};
}

// ---- names ----

TDiscToc TCDRipperPage::discToc() const
{
    return m_cdrip->DiscToc();
}

void TCDRipperPage::DiscChanged()
{
    // Cancelling first keeps an answer for the previous disc from arriving later. The old disc's
    // releases are dropped too.
    m_lookup->Cancel();
    m_releases.clear();
    ReleaseList->hide();
    TDiscInfo names;
    if (m_library && m_cdrip->TrackCount() > 0) {
        const int32_t drive = m_cdrip->CDRomNum();
        names = ReadDiscText(m_library->DriveName(drive), m_library->IsImageDrive(drive));
    }
    // Replaced even when there is no CD-Text, so the previous disc's names never carry over to
    // this one.
    m_disc = names;
    listbox1->clear();
    FillTrackList();
    // A disc with no tracks gets an empty list and no look-up.
    if (m_cdrip->TrackCount() == 0)
        return;
    // CD-Text titles win. MusicBrainz is asked only when the disc has none and the settings allow
    // looking up.
    if (names.hasTitles())
        SetPanel(0, QStringLiteral("Track names from CD-Text."));
    else if (m_settings.lookUpNames)
        LookUpNames();
}

void TCDRipperPage::LookUpNames()
{
    const TDiscToc toc = discToc();
    // toc.audio holds one flag per track. A disc with no audio track is not looked up.
    if (!toc.audio.contains(true)) {
        SetPanel(0, QStringLiteral("There is no audio disc to look up."));
        return;
    }
    // Kept so lookupFinished can tell whether its answer is for the disc still in the drive.
    m_lookupToc = toc;
    SetPanel(0, QStringLiteral("Looking up track names at MusicBrainz..."));
    // The timeout is set in seconds and passed in milliseconds, so 15 becomes 15000.
    m_lookup->Start(toc, m_settings.musicBrainzServer, m_settings.lookupTimeoutSeconds * 1000);
}

bool TCDRipperPage::LookupRunning() const { return m_lookup->Running(); }

void TCDRipperPage::lookupFinished(const TLookupResult &result)
{
    // An answer for a disc that is no longer there names nothing here.
    const TDiscToc toc = discToc();
    // Discs are matched by their track starts and lead-out. A mismatch drops the answer without a
    // message.
    if (toc.starts != m_lookupToc.starts || toc.leadout != m_lookupToc.leadout)
        return;
    // The look-up's message is shown whatever the outcome. Names change only when the disc was
    // found.
    SetPanel(0, result.message);
    if (result.status != TLookupResult::Status::Found)
        return;
    if (result.releases.size() == 1) {
        m_releases.clear();
        ReleaseList->hide();
        applyNames(result.releases.first());
        return;
    }
    // Several releases: the user picks one; until then the names stay.
    m_releases = result.releases;
    ReleaseList->clear();
    // With three releases the list reads: prompt, release 0, release 1, release 2. Entry 2 then
    // stands for release 1.
    ReleaseList->addItem(QStringLiteral("Choose one of %1 releases...").arg(m_releases.size()));
    for (const TDiscInfo &release : m_releases)
        ReleaseList->addItem(release.description);
    ReleaseList->setCurrentIndex(0);
    ReleaseList->show();
}

// An index outside the releases is ignored. The list's current entry is moved to index + 1, past
// the prompt, so a choice made in code shows the same as one picked by hand.
void TCDRipperPage::ChooseRelease(int index)
{
    if (index < 0 || index >= m_releases.size())
        return;
    ReleaseList->setCurrentIndex(index + 1);
    applyNames(m_releases.at(index));
}

void TCDRipperPage::applyNames(const TDiscInfo &info)
{
    m_disc = info;
    showNames();
}

// Writes m_disc into the fields and rows while m_filling is set, so trackNameEdited ignores these
// writes. Rows beyond m_disc.tracks get an empty TTrackInfo from value(). Rows that are not audio
// stay blank.
void TCDRipperPage::showNames()
{
    const bool filling = m_filling;
    m_filling = true;
    AlbumEdit->setText(m_disc.album);
    AlbumArtistEdit->setText(m_disc.albumArtist);
    YearEdit->setText(m_disc.year);
    GenreEdit->setText(m_disc.genre);
    for (int r = 0; r < listbox1->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = listbox1->topLevelItem(r);
        const TTrackInfo track = m_disc.tracks.value(r);
        item->setText(ColTitle, isAudioRow(r) ? track.title : QString());
        item->setText(ColArtist, isAudioRow(r) ? track.artist : QString());
    }
    m_filling = filling;
    updateDestinations();
}

// Takes only the album fields into m_disc. Track names are left as they are.
void TCDRipperPage::namesEdited()
{
    m_disc.album = AlbumEdit->text().trimmed();
    m_disc.albumArtist = AlbumArtistEdit->text().trimmed();
    m_disc.year = YearEdit->text().trimmed();
    m_disc.genre = GenreEdit->text().trimmed();
    updateDestinations();
}

// Only title and artist edits count, and writes the page makes itself are ignored.
void TCDRipperPage::trackNameEdited(QTreeWidgetItem *item, int column)
{
    if (m_filling || (column != ColTitle && column != ColArtist))
        return;
    const int row = listbox1->indexOfTopLevelItem(item);
    if (row < 0)
        return;
    // Pads the track list so its index matches the row. An edit in row 5 with three tracks known
    // appends entries 3, 4 and 5.
    while (m_disc.tracks.size() <= row)
        m_disc.tracks.append(TTrackInfo{});
    TTrackInfo &track = m_disc.tracks[row];
    (column == ColTitle ? track.title : track.artist) = item->text(column).trimmed();
    updateDestinations();
}

// Gives each row the path TrackDestinations makes for it from the folder, the pattern, the names
// and the extension of the chosen format. An empty folder means the default one. A row with no
// path from it gets empty text.
void TCDRipperPage::updateDestinations()
{
    const QString folder = DestinationEdit->text().trimmed().isEmpty() ? DefaultRipDestination()
                                                                        : DestinationEdit->text().trimmed();
    const QStringList destinations =
        TrackDestinations(folder, PatternEdit->text(), m_disc, listbox1->topLevelItemCount(), Extension());
    // The item writes raise item change notices, and m_filling makes trackNameEdited skip them.
    const bool filling = m_filling;
    m_filling = true;
    for (int r = 0; r < listbox1->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = listbox1->topLevelItem(r);
        item->setText(ColDestination, isAudioRow(r) ? destinations.value(r) : QString());
        // The column seldom shows a whole path.
        item->setToolTip(ColDestination, item->text(ColDestination));
    }
    m_filling = filling;
}
