/*
 * Lists the skin files found in the per-user and shared skin folders and lets the user apply,
 * import, export or delete one. Each show disables the owner and refills the list, with "None"
 * first and the current skin selected; hiding the dialog enables the owner again. OK applies the
 * chosen skin, writes its name into the referenced skinName and emits skinSelected. File choosers
 * and questions are shown under a QuestionOwnerGuard so that they belong to this dialog, not to
 * the disabled owner.
 */
#include "app/selectskinform.h"

#include "app/application.h"
#include "app/ownedwindow.h"
#include "app/skinengine.h"
#include "settings/apppaths.h"
#include "settings/questions.h"
#include "settings/utilfuncs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

const QString SkinFilter = S("Skin files (*.mskn)|*.mskn");

} // namespace

// The per-user folder comes first when it is used, so its files take precedence over shared files
// of the same name in SkinEntries and SkinFileOfEntry.
QStringList SkinFolders()
{
    QStringList folders;
    if (AppPaths::usesUserDir())
        folders << AppPaths::userSkinsDir();
    folders << AppPaths::skinsDir();
    return folders;
}

// Imports go to the per-user folder when there is one, and into the shared skins folder otherwise.
QString SkinImportFolder() { return AppPaths::usesUserDir() ? AppPaths::userSkinsDir() : AppPaths::skinsDir(); }

// Every plain file of the folders is listed, whatever its extension, and a name already seen in an
// earlier folder is not added again.
QStringList SkinEntries(const QStringList &folders)
{
    QStringList names;
    for (const QString &folder : folders) {
        // QDir::Files without QDir::Hidden and QDir::System: plain, visible files only.
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        for (const QString &name : files)
            if (!names.contains(name))
                names << name;
    }
    // Sorts without regard to case and uses an exact comparison only to break ties, so "Blue"
    // comes before "blue", and both come before "Dark".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QStringList entries;
    entries.reserve(names.size());
    // The part before the first "."; a name without any "." gives an empty entry.
    for (const QString &name : names) {
        // For example, "Ocean.v2.mskn" gives the entry "Ocean".
        const qsizetype dot = name.indexOf(u'.');
        entries << (dot < 0 ? QString() : name.left(dot));
    }
    return entries;
}

// Returns the first existing file named entry plus ".mskn". If no folder has one, the path in the
// shared skins folder is returned anyway, so the result may not exist.
QString SkinFileOfEntry(const QString &entry, const QStringList &folders)
{
    const QString name = entry + S(".mskn");
    for (const QString &folder : folders) {
        const QString path = JoinPath(folder, name);
        if (QFileInfo::exists(path))
            return path;
    }
    return JoinPath(AppPaths::skinsDir(), name);
}

// The dialog is made without a parent so it is a top-level window. skinName is held by reference
// and must outlive the dialog, because OK writes the chosen name into it.
TSelectSkinForm::TSelectSkinForm(QString &skinName, QWidget *owner)
    : QDialog(nullptr)
    , m_skinName(skinName)
    , m_owner(owner)
{
    setObjectName(S("SelectSkinForm"));
    MakeOwnedWindow(this);
    setWindowTitle(S("Select a skin"));

    Label1 = new QLabel(S("Skins:"), this);
    SkinList = new QListWidget(this);
    SkinList->setObjectName(S("SkinList"));
    SkinList->setSelectionMode(QAbstractItemView::SingleSelection);
    SkinList->setUniformItemSizes(true);
    Label1->setBuddy(SkinList);

    ImportButton = new QPushButton(S("Import Skins"), this);
    OutportButton = new QPushButton(S("Export Skins"), this);
    DelectButton = new QPushButton(S("Delete Skins"), this);
    OKButton = new QPushButton(S("OK"), this);
    CancelButton = new QPushButton(S("Cancel"), this);
    OKButton->setDefault(true);

    auto *side = new QVBoxLayout;
    side->addWidget(ImportButton);
    side->addWidget(OutportButton);
    side->addWidget(DelectButton);
    side->addStretch(1);
    side->addWidget(OKButton);
    side->addWidget(CancelButton);

    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(Label1);
    listColumn->addWidget(SkinList, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(listColumn, 1);
    layout->addLayout(side);
    resize(380, 300);

    connect(SkinList, &QListWidget::itemDoubleClicked, this, [this] { OKButtonClick(); });
    connect(ImportButton, &QPushButton::clicked, this, &TSelectSkinForm::ImportButtonClick);
    connect(OutportButton, &QPushButton::clicked, this, &TSelectSkinForm::OutportButtonClick);
    connect(DelectButton, &QPushButton::clicked, this, &TSelectSkinForm::DelectButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &TSelectSkinForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSelectSkinForm::CancelButtonClick);
}

// The list is refilled on every show so that it matches the skin folders as they are at that
// moment.
void TSelectSkinForm::showEvent(QShowEvent *event)
{
    // The owner takes no input while the dialog is open.
    if (m_owner) {
        m_owner->setEnabled(false);
        PlaceOverOwner(this, m_owner);
    }
    FillSkinList();
    QDialog::showEvent(event);
}

void TSelectSkinForm::hideEvent(QHideEvent *event)
{
    if (m_owner)
        m_owner->setEnabled(true);
    QDialog::hideEvent(event);
}

// Row 0 is selected first, so if the current name is not in the list, the first row stays
// selected.
void TSelectSkinForm::FillSkinList()
{
    SkinList->clear();
    SkinList->addItem(NoneEntry());
    SkinList->addItems(SkinEntries(SkinFolders()));
    SkinList->setFocus();
    SkinList->setCurrentRow(0);
    for (int i = 0; i < SkinList->count(); ++i) {
        if (SkinList->item(i)->text() == m_skinName) {
            SkinList->setCurrentRow(i);
            break;
        }
    }
}

// Returns the text of the first selected item, or an empty string; *any tells an empty selection
// apart from an item whose text is empty.
QString TSelectSkinForm::selectedEntry(bool *any) const
{
    const QList<QListWidgetItem *> selected = SkinList->selectedItems();
    *any = !selected.isEmpty();
    return *any ? selected.first()->text() : QString();
}

void TSelectSkinForm::OKButtonClick()
{
    // Closing first runs hideEvent, which enables the owner again before the skin is applied.
    close();
    if (SkinList->selectedItems().isEmpty()) {
        // Every entry may have been deleted, "None" included: then nothing changes.
        if (SkinList->count() == 0)
            return;
        // With nothing selected, the first row is used, which is "None" unless that row has been
        // deleted.
        SkinList->setCurrentRow(0);
    }
    bool any = false;
    const QString entry = selectedEntry(&any);
    if (entry == NoneEntry()) {
        // The "None" entry applies no file and is stored under its own text as the skin name.
        ApplySkinFile(QString(), false);
        m_skinName = NoneEntry();
    } else {
        ApplySkinFile(SkinFileOfEntry(entry, SkinFolders()), true);
        m_skinName = entry;
    }
    Q_EMIT skinSelected();
}

void TSelectSkinForm::CancelButtonClick() { close(); }

void TSelectSkinForm::ImportButtonClick()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::OpenFile;
    request.title = S("Import Skins");
    request.filter = SkinFilter;
    QStringList chosen;
    {
        // The guard lives only for the question, so the questions go back to their previous owner
        // right after it.
        const QuestionOwnerGuard guard(this);
        chosen = Questions().chooseFiles(request);
    }
    if (chosen.isEmpty())
        return;
    // Only the first chosen file is used. A path that NotAPlainFile reports as something else is
    // refused, and its kind is named in the message.
    if (const QString kind = NotAPlainFile(chosen.first()); !kind.isEmpty()) {
        ShowErrorMessage(S("\"%1\" is %2, not a skin file.").arg(chosen.first(), kind));
        return;
    }
    const QString folder = SkinImportFolder();
    // mkpath creates the import folder on first use and also succeeds when the folder already
    // exists.
    QDir().mkpath(folder);
    // QFile::copy never replaces an existing file: a skin of the same name stays as it is.
    QFile::copy(chosen.first(), JoinPath(folder, QFileInfo(chosen.first()).fileName()));
    // Refilling shows the new entry and selects the current skin again.
    FillSkinList();
}

void TSelectSkinForm::OutportButtonClick()
{
    bool any = false;
    const QString entry = selectedEntry(&any);
    if (!any)
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::SaveFile;
    request.title = S("Export Skins");
    request.filter = SkinFilter;
    request.defaultSuffix = S("mskn");
    // The suggested file name is the entry plus ".mskn", for example "Ocean.mskn".
    request.fileName = entry + S(".mskn");
    QStringList chosen;
    {
        const QuestionOwnerGuard guard(this);
        chosen = Questions().chooseFiles(request);
    }
    if (chosen.isEmpty())
        return;
    // An existing file is left as it is.
    QFile::copy(SkinFileOfEntry(entry, SkinFolders()), chosen.first());
}

// After a yes, deletes the file of the selected entry if there is one, then takes the row out of
// the list either way.
void TSelectSkinForm::DelectButtonClick()
{
    const QList<QListWidgetItem *> selected = SkinList->selectedItems();
    if (selected.isEmpty())
        return;
    int answer;
    {
        const QuestionOwnerGuard guard(this);
        answer = ShowMessageBox(S("Are you sure to delete the skin?"), S("Information"),
                                mb::YESNO | mb::ICONINFORMATION);
    }
    if (answer != IDYES)
        return;
    QListWidgetItem *item = selected.first();
    // Only the file SkinFileOfEntry finds is removed: a per-user copy goes, while a shared file of
    // the same name stays on disk.
    const QString file = SkinFileOfEntry(item->text(), SkinFolders());
    if (QFileInfo(file).isFile())
        QFile::remove(file);
    // takeItem removes the item from the list without freeing it, so it is deleted here.
    delete SkinList->takeItem(SkinList->row(item));
}
