#pragma once

#include "app/mainwindow.h"
#include "support/discimage.h"
#include "support/programdir.h"
#include "support/scriptedquestions.h"

#include <QStringList>
#include <memory>
#include <string>

class TCDRipperPage;

// "None" and every shipped skin: the looks a window is checked in.
QStringList SkinsToLookAt();

// A disc image of three named tracks and a data track, in `folder`.
DiscImage NamedDiscImage(const QString &folder);

// The main window in skin `skin` (in a program folder of its own), shown on
// the CD ripper page with `image` open, one track ticked and one done, and
// "Save to" a folder as a user's would be.
struct RipperPageOnScreen {
    ProgramDir dir;
    ScriptedQuestions questions;
    std::unique_ptr<TFormMain> window;
    TCDRipperPage *page = nullptr;

    RipperPageOnScreen(const QString &skin, const DiscImage &image);
    ~RipperPageOnScreen();
};

// The page shows whole in its window: no scrolling either way, and every
// control on it visible, inside the page and given at least the room it asks
// for. `label` names the case in what fails.
void ExpectPageShowsWhole(TCDRipperPage *page, const std::string &label);
