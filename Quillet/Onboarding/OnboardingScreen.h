#pragma once

#include <QString>
#include <array>
#include <optional>

namespace Quillet {

// The pages of the first-start window, in the order they are shown.
enum class OnboardingScreen { welcome, whatsNew, setup };

namespace OnboardingScreens {

inline constexpr std::array<OnboardingScreen, 3> allCases{OnboardingScreen::welcome, OnboardingScreen::whatsNew,
                                                         OnboardingScreen::setup};
QString rawValue(OnboardingScreen screen);
std::optional<OnboardingScreen> fromRawValue(const QString& raw);
// The last page is followed by the first; the first page has none before it but itself.
OnboardingScreen next(OnboardingScreen screen);
OnboardingScreen previous(OnboardingScreen screen);

} // namespace OnboardingScreens

} // namespace Quillet
