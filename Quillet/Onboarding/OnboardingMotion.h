#pragma once

#include <QEasingCurve>

namespace Quillet::OnboardingMotion {

// A damped spring from 0 to 1: `response` is the period of the undamped swing in seconds,
// `damping` the fraction of critical damping (below 1 it overshoots once, a little).
struct Spring {
    double response;
    double damping;

    double valueAt(double seconds) const;
    // When the swing has died down to a thousandth of the distance: the animation's length.
    double settlingSeconds() const;
};

// The welcome icon: starts larger and invisible, then settles with the spring.
inline constexpr Spring iconSpring{2.0, 0.7};
inline constexpr double iconEntranceDelay = 0.25;
inline constexpr double iconStartScale = 380.0 / 350.0;
// The spring over the icon's settling time, as an easing curve from 0 to 1.
QEasingCurve iconSpringCurve();

// The what's-new symbols hop once, each a little later than the one above it.
inline constexpr int bounceMilliseconds = 600;
inline constexpr int bounceHeight = 6;
// How far up a symbol is, as a fraction of the hop's height, `progress` through the hop.
double bounceLift(double progress);

// The feature list's scroll bar lights up once this long after the page comes on screen.
inline constexpr double flashDelay = 0.3;
inline constexpr int flashMilliseconds = 900;
// How strongly the scroll bar is lit, `progress` through the flash.
double flashStrength(double progress);

// A button's fill darkens and lightens over this long when it is pressed and released.
inline constexpr int pressMilliseconds = 200;

inline int milliseconds(double seconds)
{
    return static_cast<int>(seconds * 1000.0 + 0.5);
}

} // namespace Quillet::OnboardingMotion
