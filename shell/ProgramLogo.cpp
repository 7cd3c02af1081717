#include "shell/ProgramLogo.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace shell {

QPixmap ProgramLogo(int side)
{
    // Drawn once per size and kept: the splash screen paints it at every
    // start, the program information again.
    const QString key = QStringLiteral("meravo-logo-%1").arg(side);
    QPixmap logo;
    if (QPixmapCache::find(key, &logo))
        return logo;
    logo = QPixmap(side, side);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 64.0, side / 64.0);
    // A blue tile with a white drop that carries a green cross.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x6e, 0x9e));
    p.drawRoundedRect(QRectF(0, 0, 64, 64), 10, 10);
    QPainterPath drop;
    drop.moveTo(32, 7);
    drop.cubicTo(40, 20, 50, 30, 50, 40);
    drop.arcTo(QRectF(14, 22, 36, 36), 0, -180);
    drop.cubicTo(14, 30, 24, 20, 32, 7);
    p.setBrush(Qt::white);
    p.drawPath(drop);
    p.setBrush(QColor(0x3c, 0x96, 0x50));
    p.drawRect(QRectF(28.5, 30, 7, 20));
    p.drawRect(QRectF(22, 36.5, 20, 7));
    p.end();
    QPixmapCache::insert(key, logo);
    return logo;
}

}  // namespace shell
