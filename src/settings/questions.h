#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Modal questions, message boxes and file choosers. The core asks through the
// interfaces below; the windows install the real dialogs and tests install a
// script that answers them.

// Message-box flags and results, with the values of the classic message box.
namespace mb {
constexpr unsigned OK = 0x0;
constexpr unsigned OKCANCEL = 0x1;
constexpr unsigned ABORTRETRYIGNORE = 0x2;
constexpr unsigned YESNOCANCEL = 0x3;
constexpr unsigned YESNO = 0x4;
constexpr unsigned RETRYCANCEL = 0x5;
constexpr unsigned ICONERROR = 0x10;
constexpr unsigned ICONQUESTION = 0x20;
constexpr unsigned ICONWARNING = 0x30;
constexpr unsigned ICONINFORMATION = 0x40;
constexpr unsigned DEFBUTTON2 = 0x100;
constexpr unsigned DEFBUTTON3 = 0x200;
constexpr unsigned BUTTONS_MASK = 0xF;
constexpr unsigned ICON_MASK = 0xF0;
constexpr unsigned DEFBUTTON_MASK = 0xF00;
} // namespace mb

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a custom message dialog, in the order they are created.
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;

// Modal results.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

struct MessageBoxRequest {
    QString text;
    QString caption;
    unsigned flags = 0;
};

struct CustomMessageRequest {
    QString text;
    QString caption;
    TMsgDlgType type = TMsgDlgType::mtInformation;
    QStringList captions; // for the first buttons in creation order; empty keeps the standard caption
    TMsgDlgButtons buttons = mbOK;
};

// What a file chooser is asked for. Filters use the "Name|*.a;*.b|Other|*.*" form.
struct FileDialogRequest {
    enum Kind { OpenFiles, OpenFile, SaveFile, Directory };
    Kind kind = OpenFile;
    QString title;
    QString directory;
    QString fileName;
    QString filter;
    QString defaultSuffix;
    bool confirmOverwrite = false;
};

class IQuestions {
public:
    virtual ~IQuestions() = default;
    virtual int messageBox(const MessageBoxRequest &request) = 0;
    virtual int customMessage(const CustomMessageRequest &request) = 0;
    // Returns the chosen names; empty when the user cancelled.
    virtual QStringList chooseFiles(const FileDialogRequest &request) = 0;
    // Returns the chosen colour (0x00BBGGRR); -1 when the user cancelled.
    virtual qint64 chooseColor(qint32 initial) = 0;
};

// The installed implementation; never null (a default one answers Cancel).
IQuestions &Questions();
void SetQuestions(IQuestions *questions);

int ShowMessageBox(const QString &text, const QString &caption, unsigned flags);
int ShowCustomMessageDlg(const QString &text, const QString &caption, TMsgDlgType type,
                         const QStringList &captions, TMsgDlgButtons buttons);
