/*
 * Shows a picture at full size in a modeless tool window, but only when it is larger than the
 * thumbnail box. The picture comes in pixels and the box in twips, so sizes are converted at 15
 * twips per pixel for the comparison and back for the window. The OK button and the close box both
 * end in done, which saves the position that the constructor restores.
 */
#include "html/BildVorschau.h"

#include <QLabel>
#include <QPushButton>

#include "util/VBToolsForms.h"

namespace {

constexpr double TwipsPerPixel = 15.0;

int toPixels(int twips)
{
    return qRound(twips / TwipsPerPixel);
}

}  // namespace

BildVorschau::BildVorschau(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("BildVorschau"));
    setProperty("Tag", QStringLiteral("PICPREVIEW"));
    setWindowTitle(QStringLiteral("Bild Vorschau"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->move(0, 0);
    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    VBTools::RestoreFormPosition(this, true);
}

BildVorschau::Arrangement BildVorschau::arrange(int pictureWidth, int pictureHeight)
{
    // A picture of 3000 by 1500 twips gives a form of 3100 by 2125 with the button at 1525, 25
    // below the picture.
    Arrangement a;
    a.formHeight = pictureHeight + 625;
    a.formWidth = pictureWidth + 100;
    a.buttonTop = a.formHeight - 600;
    a.buttonWidth = pictureWidth;
    return a;
}

BildVorschau *BildVorschau::showPicture(QWidget *owner, const QPixmap &picture, int boxWidth, int boxHeight)
{
    if (picture.isNull())
        return nullptr;
    // 200 pixels become 3000 twips, the unit of the box.
    const int width = qRound(picture.width() * TwipsPerPixel);
    const int height = qRound(picture.height() * TwipsPerPixel);
    // A picture that the thumbnail shows whole needs no preview.
    if (width <= boxWidth && height <= boxHeight)
        return nullptr;
    auto *form = new BildVorschau(owner);
    form->Picture1->setPixmap(picture);
    form->Picture1->resize(picture.size());
    const Arrangement a = arrange(width, height);
    // The arrangement's height counts the title bar; here the window system
    // adds it, so the client area holds the picture and the button.
    const int button = form->Command1->sizeHint().height();
    form->setFixedSize(toPixels(a.formWidth), picture.height() + button + 8);
    form->Command1->setGeometry(0, picture.height() + 4, toPixels(a.buttonWidth), button);
    form->show();
    return form;
}

void BildVorschau::Command1_Click()
{
    close();
}

void BildVorschau::done(int result)
{
    // Saved before the base call, which hides the window and, through WA_DeleteOnClose, leads to
    // its deletion.
    VBTools::SaveFormPosition(this);
    QDialog::done(result);
}
