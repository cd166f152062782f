#pragma once

#include "app/skinstyle.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPalette>
#include <QString>

// A skin file (*.mskn) is UTF-8 text:
//
//   [Kestrix Skin]
//   Name=Devoir
//   Window=#e9edf3          ; palette colours, see PaletteKeys()
//   Highlight=#2b5ea7
//   SideBarBegin=#1d3f77    ; optional side bar gradient and text colour
//   MenuTop=#3a6fb8         ; optional colours of the controls, see LookKeys()
//   Radius=4px              ; any other key is a value for the style sheet
//   [Style Sheet]           ; optional, for what the colours cannot say
//   QPushButton { border-radius: @Radius; }  ; a Qt style sheet; @Key is a value above
//
// The engine applies it to the whole application: the skin style (Fusion in
// the skin's colours), the palette and, when the skin has one, the style
// sheet, so every window and dialog shares one look.
struct TSkin {
    QString name;
    QPalette palette;
    TSkinLook look;
    QString styleSheet;
    // The side bar's colours; invalid when the skin leaves them to the user's settings.
    QColor sideBarBegin;
    QColor sideBarEnd;
    QColor sideBarText;
};

// The palette keys a skin may set, with the colour role each one fills.
struct SkinPaletteKey {
    const char *key;
    QPalette::ColorRole role;
};
const QList<SkinPaletteKey> &PaletteKeys();

// The keys of the control colours (TSkinLook) a skin may set.
struct SkinLookKey {
    const char *key;
    QColor TSkinLook::*color;
};
const QList<SkinLookKey> &LookKeys();

// Reads and checks a skin file. Throws KError with a sentence saying what is
// wrong when the file cannot be read or is not a usable skin. Only a plain
// file is read, and a url() of its style sheet must name a plain file too: a
// folder, a named pipe or a device is refused without being opened.
TSkin LoadSkinFile(const QString &fileName);
// The same for text already in memory; `origin` names it in error messages,
// and its folder is where the relative names in url()s are taken from.
TSkin ParseSkin(const QByteArray &content, const QString &origin);

// The engine the whole application draws with.
class TSkinEngine : public QObject {
    Q_OBJECT
public:
    enum Result { Applied, NoSkin, Missing, Broken };

    static TSkinEngine &instance();

    // Applies the skin in `fileName`; an empty name means no skin (plain
    // Fusion). A missing or broken file also leaves the plain look; error()
    // then says why.
    Result setSkinFile(const QString &fileName);
    QString skinFile() const { return m_file; }
    QString error() const { return m_error; }
    // The applied skin; its name is empty when none is applied.
    const TSkin &skin() const { return m_skin; }
    bool hasSkin() const { return !m_skin.name.isEmpty(); }

Q_SIGNALS:
    void skinChanged();

private:
    TSkinEngine() = default;
    void applyPlain();
    void apply(const TSkin &skin);
    void applySheet(const QString &sheet);

    QString m_file;
    QString m_error;
    TSkin m_skin;
};

inline TSkinEngine &SkinEngine() { return TSkinEngine::instance(); }

// The side bar's gradient when the user has chosen no colours of their own:
// the applied skin's, or navy to black as designed when the skin sets none.
struct SkinSideBarColors {
    QColor begin;
    QColor end;
};
SkinSideBarColors SkinSideBarGradient();

// Hands a skin file to the engine and reports a file that exists but cannot be
// used in a message box. A missing file is reported only when `reportMissing`.
TSkinEngine::Result ApplySkinFile(const QString &fileName, bool reportMissing);
