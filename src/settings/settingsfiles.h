#pragma once

#include <QString>

// Reading and writing the settings files: the program settings file
// (kestrix.ini), sondrik.ini and option-set files (*.kxo).

// Reads the system settings and the MP3 settings block from the program
// settings file; when it does not exist, writes the current values instead
// and returns false.
bool LoadSystemSettings();
// Writes the [System] keys, then the MP3 settings block.
void SaveSystemSettings();
// The MP3 settings block (with [System] LastOpenDir) from / to `fileName`.
void LoadMP3Settings(const QString &fileName);
void SaveMP3Settings(const QString &fileName);
// An option-set file (*.kxo): the MP3 settings block and nothing else,
// replacing what the file held, whole or not at all.
void SaveOptionSet(const QString &fileName);

// Single keys of the program settings file.
void WriteIniInteger(const QString &section, const QString &key, int value);
void WriteIniString(const QString &section, const QString &key, const QString &value);
void WriteIniBool(const QString &section, const QString &key, bool value);
bool ReadIniBool(const QString &section, const QString &key, bool def);
int ReadIniInteger(const QString &section, const QString &key, int def);

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool operator==(const WindowPlacement &) const = default;
};

// Reads a placement stored in `section` of `fileName` (blank: the program
// settings file); missing keys keep the values of `current`. The result is
// not yet fitted to the screen.
WindowPlacement ReadWindowPlacement(const QString &section, const WindowPlacement &current,
                                    const QString &fileName = {});
// Fits a placement into a screen of the given size.
WindowPlacement FitPlacementToScreen(WindowPlacement placement, int screenWidth, int screenHeight);
void WriteWindowPlacement(const QString &section, const WindowPlacement &placement, const QString &fileName = {});

// sondrik.ini: the side bar's background.
struct SideBarBackground {
    bool useColor = true;
    // Whether the colours are the user's own choice. Without one the skin's
    // side bar colours are shown, and the colours below are only defaults:
    // writing the background then leaves them out of the file.
    bool ownColors = false;
    qint32 beginColor = 8388608; // navy, as 0x00BBGGRR
    qint32 endColor = 0;
    QString image;
};
SideBarBackground ReadSideBarBackground();
void WriteSideBarBackground(const SideBarBackground &background);
