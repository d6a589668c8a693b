#pragma once

#include <QColor>
#include <QPalette>

// Contrast between colours as readers perceive it (relative luminance, sRGB), and the colour
// choices that keep text and symbols readable on whatever palette the desktop gives.
namespace Platform::Contrast {

// What text needs against its background, and what a symbol needs.
inline constexpr double textMinimum = 4.5;
inline constexpr double symbolMinimum = 3.0;

double relativeLuminance(const QColor& colour);
// From 1 (the same) to 21 (black and white); translucent colours count as laid on nothing.
double ratio(const QColor& a, const QColor& b);
// `over` laid with `weight` (times its own alpha) on the opaque `base`; opaque.
QColor blended(const QColor& base, const QColor& over, double weight = 1.0);
// The blend of `to` on `from` whose weight is nearest `weight` and whose contrast with `against`
// reaches `minimum`; the blend with the best contrast when none reaches it.
QColor nearestReaching(const QColor& from, const QColor& to, double weight, const QColor& against,
                       double minimum);
// `colour` laid on `background` when it reads there; else moved towards `text` just as far as
// it takes (or all the way when even `text` falls short).
QColor readable(const QColor& colour, const QColor& text, const QColor& background,
                double minimum = textMinimum);

// `background` when `text` reads on it; else moved towards black or white, whichever `text`
// stands out from, just as far as it takes. Styles pair selected text with a selection colour
// that does not always read (white on a middle blue is 3.7:1).
QColor readableBackground(const QColor& background, const QColor& text, double minimum = textMinimum);
// `palette` with the selection colour of each group moved so that selected text reads on it.
QPalette withReadableSelection(QPalette palette);

} // namespace Platform::Contrast
