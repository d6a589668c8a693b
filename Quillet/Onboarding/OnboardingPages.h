#pragma once

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <QWidget>

class QAbstractAnimation;
class QCheckBox;

namespace Platform {
class Defaults;
class LoginItem;
} // namespace Platform

namespace Quillet {

class SettingsController;

// The program's icon, drawn sharp at any size and screen scale; named "appIcon" on every page.
// It may be drawn smaller than its room and faded, so that it can spring in without moving
// the page around it.
class AppIcon : public QLabel {
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    AppIcon(int side, int room, QWidget* parent);
    int side() const { return m_side; }
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // Where the icon is drawn, in the label's own coordinates.
    QRect iconRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
    qreal m_scale = 1;
    qreal m_opacity = 1;
};
AppIcon* appIconLabel(int side, QWidget* parent);

// A feature's symbol, which can hop up without moving its row.
class FeatureSymbol : public QLabel {
    Q_OBJECT
    Q_PROPERTY(qreal bounceProgress READ bounceProgress WRITE setBounceProgress)
public:
    FeatureSymbol(const QString& symbolName, QWidget* parent);
    qreal bounceProgress() const { return m_progress; }
    void setBounceProgress(qreal progress);
    // How many pixels the symbol is above its resting place.
    int lift() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_progress = 0;
};

// A scroll bar whose handle can light up for a moment, to show that the list scrolls.
class FlashingScrollBar : public QScrollBar {
    Q_OBJECT
    Q_PROPERTY(qreal flashProgress READ flashProgress WRITE setFlashProgress)
public:
    explicit FlashingScrollBar(QWidget* parent);
    qreal flashProgress() const { return m_progress; }
    void setFlashProgress(qreal progress);
    qreal strength() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_progress = 0;
};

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
    AppIcon* icon() const { return m_icon; }
    // The icon's spring-in, played each time the page comes on screen.
    QAbstractAnimation* entrance() const { return m_entrance; }
    // Jumps the entrance to its end.
    void settle();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void chooseTitle();
    QLabel* m_title;
    AppIcon* m_icon;
    QAbstractAnimation* m_entrance;
};

// Second page: what version 3 brings, in a scrolling list, and the full release notes.
class WhatsNewView : public QWidget {
    Q_OBJECT
public:
    WhatsNewView(const QUrl& releaseNotes, QWidget* parent = nullptr);
    QList<FeatureSymbol*> symbols() const { return m_symbols; }
    FlashingScrollBar* scrollBar() const { return m_scrollBar; }
    // The symbols' hops and the scroll bar's flash, played each time the page comes on screen.
    QAbstractAnimation* entrance() const { return m_entrance; }
    void settle();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<FeatureSymbol*> m_symbols;
    FlashingScrollBar* m_scrollBar;
    QAbstractAnimation* m_entrance;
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
