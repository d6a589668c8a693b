/*
 * Checks that a missing input permission switches abbreviations and auto-paste off, when the alert
 * appears and how often the settings are opened, and how the alert texts quote the product name.
 * The first test runs its own manager on the fixture's document and settings, with a scripted
 * alert and a counting callback; the second needs no fixture.
 */
#include "ExpansionFixture.h"

using namespace Quillet;
using namespace QuilletTest;

namespace {

class ScriptedAlert final : public AccessibilityAlertPresenter {
public:
    // True stands for the user choosing to open the settings, false for declining.
    bool answer = false;
    int shown = 0;
    QString message;
    bool showAccessibilityAlert(const QString& messageText, const QString&, const QString&) override
    {
        ++shown;
        message = messageText;
        return answer;
    }
};

} // namespace

TEST(AccessibilityManager, switchesFeaturesOffOnlyWithoutPermission)
{
    struct Case {
        const char* name;
        bool trusted;
        bool showAlert;
        bool openSettings;
        int alerts;
        int openings;
    };
    const Case cases[] = {
        {"trusted", true, true, true, 0, 0},
        {"untrusted, silent", false, false, true, 0, 0},
        {"untrusted, alert, open", false, true, true, 1, 2},
        {"untrusted, alert, deny", false, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpansionFixture f;
        ScriptedAlert alert;
        alert.answer = c.openSettings;
        int openings = 0;
        AccessibilityManager manager(f.document, *f.settings, &alert, [&] { ++openings; });
        // The fixture has already switched both features on, so a false value below comes from
        // this check.
        f.document.fake.setAvailability({c.trusted, QStringLiteral("no X11")});
        EXPECT_EQ(manager.checkAccessibility(c.showAlert), c.trusted);
        EXPECT_EQ(f.settings->abbreviationsEnabled(), c.trusted);
        EXPECT_EQ(f.settings->autoPasteIsEnabled(), c.trusted);
        EXPECT_EQ(f.monitor.isMonitoring(), c.trusted);
        EXPECT_EQ(alert.shown, c.alerts);
        f.clock->advance(0.5);
        // The openings are spread over time: in the "open" case the first has happened by 0.5 s
        // and the second by 1 s.
        EXPECT_EQ(openings, c.openings > 0 ? 1 : 0);
        f.clock->advance(0.5);
        EXPECT_EQ(openings, c.openings);
    }
}

TEST(AccessibilityManager, quotesTheProductNameAsTheLocaleDoes)
{
    EXPECT_TRUE(AccessibilityManager::alertMessageText(QLocale(QLocale::German))
                    .startsWith(QStringLiteral("„Quillet“ would like to control this computer")));
    EXPECT_EQ(
        AccessibilityManager::alertInformativeText(QLocale(QLocale::English, QLocale::UnitedStates)),
        QStringLiteral("Grant access to “Quillet” in the Security & Privacy settings located in the System "
                       "Settings."));
}
