#pragma once

#include "OnboardingScreen.h"

#include <QObject>
#include <functional>

namespace Quillet {

class JtCategory;
class JtSnippet;
class PersistenceController;
class SettingsController;

// The first-start window's state and rules: the page shown, which buttons the row offers, what
// Return and Escape do, and the end of the first start. Widget-free. Main thread.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    static constexpr double selectionDelay = 0.56;

    struct Services {
        SettingsController& settings;
        PersistenceController& persistence;
        std::function<void()> openEditorWindow;
        std::function<void(JtCategory*)> selectCategory;
        std::function<void(JtSnippet*)> selectOnlySnippet;
    };
    explicit OnboardingModel(Services services, QObject* parent = nullptr);

    OnboardingScreen selection() const { return m_selection; }
    bool backOffered() const { return m_selection != OnboardingScreen::welcome; }
    bool finishOffered() const { return m_selection == OnboardingScreen::setup; }
    QString primaryTitle() const;

    // Every opening of the window starts on the welcome page.
    void reset();
    void goBack();
    void goOn();
    // Return: the primary button. Escape: "Back" where it is offered, else nothing.
    void pressReturn();
    void pressEscape();
    // Ends the first start: the window closes, the editor comes forward, the preference is
    // stored, and a moment later All Snippets (and an example in an empty library) is selected.
    void finish();

signals:
    void selectionChanged(OnboardingScreen selection);
    void closeRequested();

private:
    void select(OnboardingScreen screen);
    void selectAfterFinish();

    Services m_services;
    OnboardingScreen m_selection = OnboardingScreen::welcome;
};

} // namespace Quillet
