#pragma once

#include <QString>

// Where the program's files live. Read-only data (the info-message file,
// skins, help) comes from the program folder; what the program writes
// (settings, log, list, ripped tracks) goes to the program folder when it can
// be written, else to a per-user folder.
class AppPaths {
public:
    // `exePath` is the executable's full path. `userDir` is the per-user
    // folder used when the program folder is not writable.
    static void init(const QString &exePath, const QString &userDir);

    // The executable's folder, without a trailing "/" (a root stays "/").
    static QString appDir();
    // The folder that receives the files the program writes.
    static QString dataDir();
    static bool usesUserDir();

    // The executable's file name in lower case ("kestrix").
    static QString exeBaseName();

    static QString programIniFile(); // <data>/kestrix.ini
    static QString sondrikIniFile(); // <data>/sondrik.ini
    static QString logFile();        // <data>/kestrix.log
    static QString listFile();       // <data>/kestrix.lst
    static QString infoFile();       // <app>/kestrix.dat
    static QString skinsDir();       // <app>/Skins
    static QString userSkinsDir();   // <data>/Skins when it differs from the installed one
    static QString helpFile();       // <app>/help/index.html
};

// `folder` + "/" + `name` without doubling the "/" of a root folder.
QString JoinPath(const QString &folder, const QString &name);
