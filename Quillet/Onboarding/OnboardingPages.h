#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QCheckBox;

namespace Platform {
class Defaults;
class LoginItem;
} // namespace Platform

namespace Quillet {

class SettingsController;

// The program's icon, drawn sharp at any size and screen scale; named "appIcon" on every page.
QLabel* appIconLabel(int side, QWidget* parent);

// Addresses of the program's web pages; an empty one hides its link.
struct OnboardingLinks {
    QUrl releaseNotes;
    QUrl help;
    QUrl productPage;
    // The pages of a website given as a build setting; all empty for an empty address.
    static OnboardingLinks forWebsite(const QString& website);
};

// First page: the greeting, the slogan, the icon and what the program does.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseTitle();
    QLabel* m_title;
};

// Second page: what version 3 brings, in a scrolling list, and the full release notes.
class WhatsNewView : public QWidget {
    Q_OBJECT
public:
    WhatsNewView(const QUrl& releaseNotes, QWidget* parent = nullptr);
};

// Third page: the four choices that decide how the program is reached. Every control stores
// its preference the moment it changes.
class OnboardingSetupView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        SettingsController& settings;
        Platform::Defaults* shortcuts; // null: no shortcut recorder
        Platform::LoginItem* loginItem;
        QUrl help;
    };
    explicit OnboardingSetupView(Services services, QWidget* parent = nullptr);

    QCheckBox* abbreviationsToggle() const { return m_abbreviations; }
    QCheckBox* autoPasteToggle() const { return m_autoPaste; }

private:
    QWidget* shortcutSection(Platform::Defaults* shortcuts);
    QWidget* toggleSection(QCheckBox*& toggle, const QString& title, const QString& caption);

    QCheckBox* m_abbreviations = nullptr;
    QCheckBox* m_autoPaste = nullptr;
};

// A page header: the small icon beside a large title.
QWidget* onboardingHeader(const QString& title, QWidget* parent);
// A link in the accent colour with a chevron; opens its address in the default browser.
QWidget* onboardingLink(const QString& text, const QUrl& address, QWidget* parent);

} // namespace Quillet
