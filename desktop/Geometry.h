#pragma once

#include <QtGlobal>

// Window geometry is kept in twips (1/1440 inch); the screen's logical DPI turns it into pixels.
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
double PixelsToTwipsX(int pixels);
double PixelsToTwipsY(int pixels);

// Rounds to the nearest integer with halves to the even neighbour, clamped into 16 bits.
qint16 RoundToInt16(double value);
// Rounds halves to even without clamping.
int RoundHalfEven(double value);
