/*
 * Converts window geometry between twips and pixels using the primary screen's logical DPI, with
 * 96 assumed when there is no screen, and rounds doubles with halves going to the even neighbour.
 */
#include "desktop/Geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <limits>

namespace {

double dpiX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double dpiY()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

int RoundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode is to-nearest-even
}

qint16 RoundToInt16(double value)
{
    // NaN gives 0, and values outside 16 bits clamp: 40000.0 gives 32767, while 2.5 gives 2.
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);
    if (r < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    if (r > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    return static_cast<qint16>(r);
}

// lround sends halves away from zero, unlike RoundHalfEven; at 96 DPI, 15 twips gives 1 pixel.
int TwipsToPixelsX(int twips) { return static_cast<int>(std::lround(twips * dpiX() / 1440.0)); }
int TwipsToPixelsY(int twips) { return static_cast<int>(std::lround(twips * dpiY() / 1440.0)); }
double PixelsToTwipsX(int pixels) { return pixels * 1440.0 / dpiX(); }
double PixelsToTwipsY(int pixels) { return pixels * 1440.0 / dpiY(); }
