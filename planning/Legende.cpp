/*
 * Builds two small tool windows: a legend of coloured boxes with their texts, and a notice with
 * one centred line. Both have a fixed size given in twips and delete themselves when closed, so a
 * pointer to them must not be used after that.
 */
#include "planning/Legende.h"

#include <QLabel>

#include "planning/PlanForms.h"

using namespace PlanForms;

namespace {

QString colourStyle(const QString &colour)
{
    return QStringLiteral("QLabel { background: %1; border: 1px solid gray; }").arg(colour);
}

}  // namespace

Legende::Legende(QWidget *owner, bool shortHeight)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Legende"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Legende"));
    // The first entry is the window's own palette colour, so the box for finished rows has no
    // colour of its own.
    const char *colours[] = {"palette(window)", "#00ff00", "#ffff00", "#ff0000"};
    const char *texts[] = {"=> Fertig", "=> in Bearbeitung", " => zu bearbeiten",
                           " => Datenbank konnte           nicht geöffnet werden"};
    for (int i = 0; i < 4; ++i) {
        Box[i] = makeLabel(this, QStringLiteral("Box%1").arg(i), QString());
        Box[i]->setStyleSheet(colourStyle(QString::fromLatin1(colours[i])));
        Box[i]->setEnabled(false);
        Label[i] = makeLabel(this, QStringLiteral("Label%1").arg(i), QString::fromUtf8(texts[i]));
        Label[i]->setWordWrap(true);
        place(Box[i], 180, 180 + i * 450, 300, 300);
        place(Label[i], 600, 150 + i * 450, 2100, i == 3 ? 450 : 360);
    }
    // The fourth label starts at 150 + 3 * 450 = 1500 twips and the short window is 1515 high, so
    // without hiding it a strip of the label would still show.
    Box[3]->setVisible(!shortHeight);
    Label[3]->setVisible(!shortHeight);
    // Client heights: the window frame comes on top.
    setFixedSize(twips(2900), twips(shortHeight ? 1515 : 2280));
}

PleaseWait::PleaseWait(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PleaseWait"));
    setAttribute(Qt::WA_DeleteOnClose);
    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Stationswechsel wird kontrolliert"));
    QFont f = Label1->font();
    f.setPointSize(18);
    Label1->setFont(f);
    Label1->setAlignment(Qt::AlignCenter);
    setFixedSize(twips(6000), twips(1200));
    // Must follow setFixedSize, because rect() is the size at this moment.
    Label1->setGeometry(rect());
}
