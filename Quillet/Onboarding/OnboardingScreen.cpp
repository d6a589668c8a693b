/*
 * Turns pages into text and back through the one switch in rawValue, so both directions agree, and
 * steps between pages by their place in allCases.
 */
#include "OnboardingScreen.h"

namespace Quillet::OnboardingScreens {

QString rawValue(OnboardingScreen screen)
{
    switch (screen) {
    case OnboardingScreen::welcome:
        return QStringLiteral("welcome");
    case OnboardingScreen::whatsNew:
        return QStringLiteral("whatsNew");
    case OnboardingScreen::setup:
        return QStringLiteral("setup");
    }
    return {};
}

std::optional<OnboardingScreen> fromRawValue(const QString& raw)
{
    for (OnboardingScreen screen : allCases)
        if (rawValue(screen) == raw)
            return screen;
    return std::nullopt;
}

OnboardingScreen next(OnboardingScreen screen)
{
    const auto index = std::size_t(screen);
    // The enum value serves as index because allCases keeps the declaration order; from setup, (2
    // + 1) % 3 gives 0, the welcome page.
    return allCases[(index + 1) % allCases.size()];
}

OnboardingScreen previous(OnboardingScreen screen)
{
    const auto index = std::size_t(screen);
    return index == 0 ? allCases.front() : allCases[index - 1];
}

} // namespace Quillet::OnboardingScreens
