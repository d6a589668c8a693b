/*
 * Measures the contrast between two colours and shifts a colour until it reaches a wanted ratio.
 * readable and readableBackground choose the direction of the shift and leave the search to
 * nearestReaching, which mixes with blended and measures with ratio; withReadableSelection applies
 * this to a palette. When the ratio is out of reach, the best colour found is returned, so success
 * is not guaranteed.
 */
#include "Platform/Symbols/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Platform::Contrast {

namespace {

// Undoes the sRGB curve, because luminance adds up only in linear light.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Weights are tried in steps this fine: finer than anyone sees, coarse enough to stay cheap.
constexpr int steps = 100;

} // namespace

double relativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratio(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor blended(const QColor& base, const QColor& over, double weight)
{
    const QColor b = base.toRgb();
    const QColor o = over.toRgb();
    // The upper colour's own opacity scales the weight: at half opacity, a weight of 1 mixes half
    // and half. The base's opacity is ignored and the result is opaque.
    const double a = std::clamp(weight * o.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(float(b.redF() * (1 - a) + o.redF() * a),
                            float(b.greenF() * (1 - a) + o.greenF() * a),
                            float(b.blueF() * (1 - a) + o.blueF() * a));
}

QColor nearestReaching(const QColor& from, const QColor& to, double weight, const QColor& against,
                       double minimum)
{
    const int start = std::clamp(int(std::lround(weight * steps)), 0, steps);
    QColor best = blended(from, to, double(start) / steps);
    double bestRatio = ratio(best, against);
    for (int distance = 0; distance <= steps; ++distance) {
        // The search widens from the wanted weight in both directions: 0.3 starts at step 30, then
        // tries 29, 31, 28, 32. The first hit is thus the nearest, with the lower weight preferred
        // at equal distance.
        for (const int step : {start - distance, start + distance}) {
            if (step < 0 || step > steps)
                continue;
            const QColor candidate = blended(from, to, double(step) / steps);
            const double candidateRatio = ratio(candidate, against);
            if (candidateRatio >= minimum)
                return candidate;
            // Being strict, this keeps the candidate nearest to the start when several have the
            // same ratio.
            if (candidateRatio > bestRatio) {
                best = candidate;
                bestRatio = candidateRatio;
            }
        }
    }
    return best;
}

QColor readable(const QColor& colour, const QColor& text, const QColor& background, double minimum)
{
    // The colour is laid over the background first because ratio ignores opacity. Starting at
    // weight 0, it then moves towards the text colour only as far as needed.
    return nearestReaching(blended(background, colour), text, 0.0, background, minimum);
}

QColor readableBackground(const QColor& background, const QColor& text, double minimum)
{
    if (ratio(background, text) >= minimum)
        return background;
    // The background moves away from the text: towards black under lighter text, towards white
    // otherwise.
    const bool darker = relativeLuminance(text) > relativeLuminance(background);
    return nearestReaching(background, darker ? QColor(Qt::black) : QColor(Qt::white), 0.0, text, minimum);
}

QPalette withReadableSelection(QPalette palette)
{
    // Each group has its own colours and is adjusted separately. Only the highlight changes; the
    // text on it keeps its colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Highlight,
                         readableBackground(palette.color(group, QPalette::Highlight),
                                            palette.color(group, QPalette::HighlightedText)));
    return palette;
}

} // namespace Platform::Contrast
