#pragma once

#include "OnboardingModel.h"
#include "OnboardingPages.h"

#include <QDialog>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>

class QStackedLayout;

namespace Quillet {

class OnboardingButton;

// The "Welcome" window: one page at a time above a row of large buttons ("Back", then
// "Continue" or "Finish"). Return presses the primary button, Escape "Back". Every opening
// starts on the welcome page; "Finish" closes this window itself.
class OnboardingView : public QDialog {
    Q_OBJECT
public:
    struct Services {
        OnboardingModel::Services model;
        Platform::Defaults* shortcuts;
        Platform::LoginItem* loginItem;
        OnboardingLinks links;
    };
    explicit OnboardingView(Services services, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingModel& model() { return m_model; }
    OnboardingButton* backButton() const { return m_back; }
    OnboardingButton* primaryButton() const { return m_primary; }
    QWidget* currentPage() const;

    // The running page change (cross-fade and icon glide), null when none runs.
    QParallelAnimationGroup* transition() const { return m_transition; }
    QLabel* iconCopy() const;
    void setTransitionDuration(int milliseconds) { m_duration = milliseconds; }
    // Jumps the running page change to its end state.
    void finishTransition();
    // Also brings the page's own entrance (the springing icon, the hopping symbols) to rest.
    void finishAnimations();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showPage(OnboardingScreen screen);
    QWidget* makePage(OnboardingScreen screen);
    void startTransition(QWidget* from, QWidget* to);
    QRect iconGeometry(QWidget* page) const;

    // Default length of the framework's implicit animations.
    int m_duration = 350;
    bool m_instant = false;
    QPointer<QParallelAnimationGroup> m_transition;
    QPointer<QWidget> m_leaving;
    QPointer<QLabel> m_iconCopy;

    Services m_services;
    OnboardingModel m_model;
    QStackedLayout* m_pages;
    OnboardingButton* m_back;
    OnboardingButton* m_primary;
    QWidget* m_trailingSpace;
};

} // namespace Quillet
