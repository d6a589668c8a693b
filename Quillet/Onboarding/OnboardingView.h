#pragma once

#include "OnboardingModel.h"
#include "OnboardingPages.h"

#include <QDialog>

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

    OnboardingModel& model() { return m_model; }
    OnboardingButton* backButton() const { return m_back; }
    OnboardingButton* primaryButton() const { return m_primary; }
    QWidget* currentPage() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPage(OnboardingScreen screen);

    Services m_services;
    OnboardingModel m_model;
    QStackedLayout* m_pages;
    OnboardingButton* m_back;
    OnboardingButton* m_primary;
    QWidget* m_trailingSpace;
};

} // namespace Quillet
