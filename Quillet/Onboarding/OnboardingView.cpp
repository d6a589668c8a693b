#include "OnboardingView.h"

#include "OnboardingButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Quillet {

OnboardingView::OnboardingView(Services services, QWidget* parent)
    : QDialog(parent), m_services(std::move(services)), m_model(m_services.model)
{
    setWindowTitle(tr("Welcome"));
    setAccessibleName(windowTitle());
    setObjectName(QStringLiteral("Welcome"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedLayout;
    layout->addLayout(m_pages, 1);
    auto* row = new QHBoxLayout;
    m_back = new OnboardingButton(OnboardingButton::Role::back, tr("Back"), this);
    m_primary = new OnboardingButton(OnboardingButton::Role::primary, m_model.primaryTitle(), this);
    // Equal room on both sides centres the primary button while "Back" is not offered.
    const auto space = [this] {
        auto* filler = new QWidget(this);
        filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return filler;
    };
    m_trailingSpace = space();
    row->addWidget(m_back);
    row->addWidget(space());
    row->addWidget(m_primary);
    row->addWidget(m_trailingSpace);
    layout->addLayout(row);
    connect(m_back, &QPushButton::clicked, &m_model, &OnboardingModel::goBack);
    connect(m_primary, &QPushButton::clicked, &m_model, &OnboardingModel::pressReturn);
    for (const QKeySequence key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, &m_model, &OnboardingModel::pressReturn);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, &m_model,
            &OnboardingModel::pressEscape);
    connect(&m_model, &OnboardingModel::selectionChanged, this, &OnboardingView::showPage);
    connect(&m_model, &OnboardingModel::closeRequested, this, &QWidget::close);
    showPage(m_model.selection());
}

QWidget* OnboardingView::currentPage() const
{
    return m_pages->currentWidget();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    m_model.reset();
    QDialog::showEvent(event);
}

void OnboardingView::showPage(OnboardingScreen screen)
{
    // A page that is left is made anew when it comes back, with its entrance again.
    while (QLayoutItem* old = m_pages->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    QWidget* page = nullptr;
    switch (screen) {
    case OnboardingScreen::welcome:
        page = new WelcomeView(this);
        break;
    case OnboardingScreen::whatsNew:
        page = new WhatsNewView(m_services.links.releaseNotes, this);
        break;
    case OnboardingScreen::setup:
        page = new OnboardingSetupView(
            {m_services.model.settings, m_services.shortcuts, m_services.loginItem, m_services.links.help}, this);
        break;
    }
    page->setObjectName(OnboardingScreens::rawValue(screen));
    m_pages->addWidget(page);
    // The keyboard starts on the page's first choice, else on the button that moves on.
    if (auto* setup = qobject_cast<OnboardingSetupView*>(page))
        setup->abbreviationsToggle()->setFocus();
    else
        m_primary->setFocus();
    m_back->setVisible(m_model.backOffered());
    m_trailingSpace->setVisible(!m_model.backOffered());
    m_primary->setText(m_model.primaryTitle());
    m_primary->setAccessibleName(m_primary->text());
}

} // namespace Quillet
