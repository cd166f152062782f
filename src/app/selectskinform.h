#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// The folders whose skin files the skin list shows: the per-user skins
// folder first when the program folder cannot be written, then the
// program's own "Skins" folder.
QStringList SkinFolders();
// The folder imported skins are copied to.
QString SkinImportFolder();
// The list entries for the files of `folders`: for every plain file (no
// folders, no hidden files), whatever its extension, the part of its name
// before the first "." (empty for a name without one); sorted by file name. A file found in an earlier
// folder hides one of the same name in a later folder.
QStringList SkinEntries(const QStringList &folders);
// The skin file of an entry: entry + ".mskn" in the first folder that holds
// it, else in the program's "Skins" folder.
QString SkinFileOfEntry(const QString &entry, const QStringList &folders);

// Lets the user pick a skin or none, and import, export and delete skin
// files. Shown without being modal; the owner window takes no input while it
// is open. `skinName` is the owner's current skin name, changed by OK.
class TSelectSkinForm : public QDialog {
    Q_OBJECT
public:
    TSelectSkinForm(QString &skinName, QWidget *owner);

    static QString NoneEntry() { return QStringLiteral("None"); }

    void FillSkinList();
    void OKButtonClick();
    void CancelButtonClick();
    void ImportButtonClick();
    void OutportButtonClick();
    void DelectButtonClick();

    QLabel *Label1 = nullptr;
    QListWidget *SkinList = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *OutportButton = nullptr;
    QPushButton *DelectButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

Q_SIGNALS:
    // OK applied a skin (or none); SkinName holds its name.
    void skinSelected();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString selectedEntry(bool *any) const;

    QString &m_skinName;
    QWidget *m_owner;
};
