#include "app/formabout.h"

#include "app/artwork.h"
#include "app/ownedwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {
QString S(const char *text) { return QString::fromUtf8(text); }
} // namespace

TFormAbout::TFormAbout(const QString &appVersion, QWidget *owner)
    : QDialog(nullptr)
    , m_owner(owner)
{
    setObjectName(S("FormAbout"));
    MakeOwnedWindow(this);
    setWindowTitle(S("About"));

    Image1 = new QLabel(this);
    // The banner is drawn when the box is first shown.
    Image1->setFixedSize(360, 96);
    labVersion = new QLabel(this);
    Label2 = new QLabel(PlatformText(), this);
    labCopyright = new QLabel(this);
    Label4 = new QLabel(S("All rights reserved."), this);
    SeSkinButton2 = new QPushButton(S("OK"), this);
    SeSkinButton2->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(Image1);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(18, 10, 18, 6);
    for (QLabel *label : {labVersion, Label2, labCopyright, Label4}) {
        label->setAlignment(Qt::AlignHCenter);
        texts->addWidget(label);
    }
    QFont bold = labVersion->font();
    bold.setBold(true);
    labVersion->setFont(bold);
    layout->addLayout(texts);
    layout->addWidget(SeSkinButton2, 0, Qt::AlignHCenter);
    // SetFixedSize makes the dialog take its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SeSkinButton2, &QPushButton::clicked, this, &QDialog::close);
    FormCreate(appVersion);
}

void TFormAbout::FormCreate(const QString &appVersion)
{
    labVersion->setText(S("Version ") + appVersion);
    labCopyright->setText(S("Copyright \u00a9 2003-2026 The Kestrix developers"));
}

QString TFormAbout::PlatformText()
{
    // "Linux" (the kernel) rather than a distribution: the program runs on any of them.
    QString kernel = QSysInfo::kernelType();
    // An empty kernel type falls back to a fixed name, so kernel[0] below always exists.
    if (kernel.isEmpty())
        kernel = S("linux");
    // Only the first letter is capitalised: "linux" becomes "Linux".
    kernel[0] = kernel[0].toUpper();
    return kernel;
}

void TFormAbout::showEvent(QShowEvent *event)
{
    // The null pixmap marks the first show; later shows reuse the drawn banner.
    if (Image1->pixmap().isNull())
        Image1->setPixmap(DrawAboutBanner(Image1->size()));
    if (m_owner) {
        m_owner->setEnabled(false);
        PlaceOverOwner(this, m_owner);
    }
    QDialog::showEvent(event);
}

void TFormAbout::hideEvent(QHideEvent *event)
{
    // Closing by OK or by the title bar both hide the box, so either one gives input back to the
    // owner.
    if (m_owner)
        m_owner->setEnabled(true);
    QDialog::hideEvent(event);
}
