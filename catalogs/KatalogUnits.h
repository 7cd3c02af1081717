#pragma once

// Twips (1440 per logical inch) and pixels of the primary screen: the
// catalogue forms keep their card sizes in twips.

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace Katalog {

inline double twipsPerPixel(bool vertical)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = !screen ? 0 : vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX();
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

inline int pixelsFromTwipsX(double twips) { return qRound(twips / twipsPerPixel(false)); }
inline int pixelsFromTwipsY(double twips) { return qRound(twips / twipsPerPixel(true)); }
inline double twipsFromPixelsY(int pixels) { return pixels * twipsPerPixel(true); }

}  // namespace Katalog
