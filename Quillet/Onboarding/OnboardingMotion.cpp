/*
 * Computes the onboarding motions as plain functions of time or progress, without touching a
 * widget. The hop and the flash are 0 at both ends, so they leave no trace once they are over.
 */
#include "OnboardingMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Quillet::OnboardingMotion {

double Spring::valueAt(double seconds) const
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double decay = damping * omega;
    const double envelope = std::exp(-decay * seconds);
    // With damping of 1 there is no swing, and the formula below would divide by zero.
    if (damping >= 1)
        return 1 - envelope * (1 + omega * seconds);
    const double swing = omega * std::sqrt(1 - damping * damping);
    return 1 - envelope * (std::cos(swing * seconds) + decay / swing * std::sin(swing * seconds));
}

double Spring::settlingSeconds() const
{
    const double omega = 2 * std::numbers::pi / response;
    // The envelope falls to 1/1000 after ln(1000) / (damping * omega) seconds: for response 2.0
    // and damping 0.7 that is 6.908 / 2.199, about 3.14.
    return std::log(1000.0) / (std::min(damping, 1.0) * omega);
}

namespace {

qreal iconSpringProgress(qreal progress)
{
    // The last thousandth is dropped so that the end is exactly the end.
    if (progress >= 1)
        return 1;
    return iconSpring.valueAt(progress * iconSpring.settlingSeconds());
}

} // namespace

QEasingCurve iconSpringCurve()
{
    QEasingCurve curve;
    curve.setCustomType(&iconSpringProgress);
    return curve;
}

double bounceLift(double progress)
{
    constexpr double rise = 0.3;
    if (progress <= 0 || progress >= 1)
        return 0;
    if (progress < rise) {
        // Slows towards the top: at progress 0.1, a third of the rise, the lift is already 5/9.
        const double up = 1 - progress / rise;
        return 1 - up * up;
    }
    // Falls back and lands with a small rebound.
    static const QEasingCurve landing(QEasingCurve::OutBounce);
    return 1 - landing.valueForProgress((progress - rise) / (1 - rise));
}

double flashStrength(double progress)
{
    constexpr double on = 0.12;
    constexpr double hold = 0.45;
    if (progress <= 0 || progress >= 1)
        return 0;
    if (progress < on)
        return progress / on;
    if (progress < hold)
        return 1;
    return 1 - (progress - hold) / (1 - hold);
}

} // namespace Quillet::OnboardingMotion
