/*
 * Shows one page at a time and cross-fades to the next while a copy of the icon glides between its
 * two places. Buttons and shortcuts only call the model; its selectionChanged signal leads to
 * showPage, which builds the new page and either drops the old one at once or passes both to
 * startTransition. finishTransition cleans up after a change, whether it ran out, was overtaken by
 * another page or the window was hidden. m_transition, m_leaving and m_iconCopy describe the
 * running change and are null between changes.
 */
#include "OnboardingView.h"

#include "OnboardingButton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Quillet {

// The model is built from the stored m_services, since the argument has been moved from by then;
// m_services must therefore stay declared before m_model.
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
    // Both pages stay on screen while they cross-fade.
    m_pages->setStackingMode(QStackedLayout::StackAll);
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
    // Kept as a member because showPage hides it while "Back" is visible, which leaves the primary
    // button at the right edge.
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

OnboardingView::~OnboardingView()
{
    // The group dies with the other children; its end must not reach a view half gone.
    if (m_transition)
        m_transition->disconnect(this);
}

QWidget* OnboardingView::currentPage() const
{
    return m_pages->currentWidget();
}

void OnboardingView::showEvent(QShowEvent* event)
{
    // A new opening starts on its page at once, with nothing to fade from.
    m_instant = true;
    // A page change signalled by the reset reaches showPage before this call returns, while the
    // flag is still set. The window already counts as visible inside its show event, so the
    // isVisible() test there would not prevent a fade.
    m_model.reset();
    m_instant = false;
    QDialog::showEvent(event);
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    finishAnimations();
    QDialog::hideEvent(event);
}

void OnboardingView::finishAnimations()
{
    // The setup page has no entrance, so neither cast below matches it and ending the page change
    // is enough.
    finishTransition();
    if (auto* welcome = qobject_cast<WelcomeView*>(currentPage()))
        welcome->settle();
    else if (auto* whatsNew = qobject_cast<WhatsNewView*>(currentPage()))
        whatsNew->settle();
}

QWidget* OnboardingView::makePage(OnboardingScreen screen)
{
    switch (screen) {
    case OnboardingScreen::welcome:
        return new WelcomeView(this);
    case OnboardingScreen::whatsNew:
        return new WhatsNewView(m_services.links.releaseNotes, this);
    case OnboardingScreen::setup:
        return new OnboardingSetupView(
            {m_services.model.settings, m_services.shortcuts, m_services.loginItem, m_services.links.help}, this);
    }
    // Reached only by a value outside the enum; a blank page spares showPage a null pointer.
    return new QWidget(this);
}

void OnboardingView::showPage(OnboardingScreen screen)
{
    // Ending a running change first leaves at most one page in the stack, so m_leaving never has
    // to stand for two.
    finishTransition();
    // A page that is left is made anew when it comes back, with its entrance again.
    QWidget* old = m_pages->currentWidget();
    QWidget* page = makePage(screen);
    page->setObjectName(OnboardingScreens::rawValue(screen));
    m_pages->addWidget(page);
    // With StackAll this raises the new page above the old one without hiding the old one.
    m_pages->setCurrentWidget(page);
    // The keyboard starts on the page's first choice, else on the button that moves on.
    if (auto* setup = qobject_cast<OnboardingSetupView*>(page))
        setup->abbreviationsToggle()->setFocus();
    else
        m_primary->setFocus();
    m_back->setVisible(m_model.backOffered());
    m_trailingSpace->setVisible(!m_model.backOffered());
    m_primary->setText(m_model.primaryTitle());
    m_primary->setAccessibleName(m_primary->text());
    if (!old)
        return;
    // removeWidget only takes the page out of the layout, so it must also be deleted here; a
    // duration of 0 switches all changes to this path.
    if (m_instant || !isVisible() || m_duration <= 0) {
        m_pages->removeWidget(old);
        delete old;
        return;
    }
    startTransition(old, page);
}

QLabel* OnboardingView::iconCopy() const
{
    return m_iconCopy;
}

QRect OnboardingView::iconGeometry(QWidget* page) const
{
    // The drawn icon can be smaller than its label, so its rectangle is moved by the label's place
    // in the window: (20, 20) inside a label at (100, 40) gives (120, 60). A page without an icon
    // gives an empty rectangle.
    auto* icon = page->findChild<AppIcon*>(QStringLiteral("appIcon"));
    return icon ? icon->iconRect().translated(icon->mapTo(this, QPoint())) : QRect();
}

void OnboardingView::startTransition(QWidget* from, QWidget* to)
{
    // The old page takes no more input while it fades; from here on finishTransition is
    // responsible for deleting it.
    from->setEnabled(false);
    m_leaving = from;
    to->show();
    to->setGeometry(from->geometry());
    // The icon's place on the new page is known only once the page is laid out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* group = new QParallelAnimationGroup(this);
    // All parts share one duration and curve, so fades and glide end together; the group owns the
    // animations.
    const auto animate = [&](QObject* target, const char* property, const QVariant& start, const QVariant& end) {
        auto* animation = new QPropertyAnimation(target, property, group);
        animation->setStartValue(start);
        animation->setEndValue(end);
        animation->setDuration(m_duration);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(animation);
    };
    auto* fadeOut = new QGraphicsOpacityEffect(from);
    from->setGraphicsEffect(fadeOut);
    auto* fadeIn = new QGraphicsOpacityEffect(to);
    fadeIn->setOpacity(0.0);
    to->setGraphicsEffect(fadeIn);
    animate(fadeOut, "opacity", 1.0, 0.0);
    animate(fadeIn, "opacity", 0.0, 1.0);
    auto* fromIcon = from->findChild<AppIcon*>(QStringLiteral("appIcon"));
    auto* toIcon = to->findChild<AppIcon*>(QStringLiteral("appIcon"));
    if (fromIcon && toIcon) {
        m_iconCopy = new QLabel(this);
        // The copy uses the pixmap of the wider label whichever way it glides, so the smaller one
        // is not blown up.
        const bool fromLarger = fromIcon->width() >= toIcon->width();
        // An icon still springing in is not fully visible yet: the copy fades on its way
        // from the one to the other.
        if (!qFuzzyCompare(toIcon->opacity(), fromIcon->opacity())) {
            auto* fade = new QGraphicsOpacityEffect(m_iconCopy);
            m_iconCopy->setGraphicsEffect(fade);
            animate(fade, "opacity", fromIcon->opacity(), toIcon->opacity());
        }
        m_iconCopy->setPixmap((fromLarger ? fromIcon : toIcon)->pixmap());
        m_iconCopy->setScaledContents(true);
        m_iconCopy->setAccessibleName(toIcon->accessibleName());
        m_iconCopy->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QRect start = iconGeometry(from);
        m_iconCopy->setGeometry(start);
        m_iconCopy->show();
        m_iconCopy->raise();
        // Only the copy may be seen during the glide. finishTransition shows the new page's icon
        // again, and the old one goes with its page.
        fromIcon->hide();
        toIcon->hide();
        animate(m_iconCopy, "geometry", start, iconGeometry(to));
    }
    // Stored before the start, so that finishTransition finds the group however soon it finishes.
    m_transition = group;
    connect(group, &QAbstractAnimation::finished, this, &OnboardingView::finishTransition);
    group->start();
}

void OnboardingView::finishTransition()
{
    if (QParallelAnimationGroup* group = m_transition) {
        // Forgetting and disconnecting the group before stop() keeps its finished signal from
        // entering this method again.
        m_transition = nullptr;
        group->disconnect(this);
        // Stopping leaves the values where they are, perhaps at opacity 0.4; the end state comes
        // from the removals below.
        group->stop();
        // This may run inside the group's own signal.
        group->deleteLater();
    }
    // Deleting clears the QPointer, and a null one is harmless, so this method can be called when
    // no change is running.
    delete m_iconCopy;
    if (m_leaving) {
        m_pages->removeWidget(m_leaving);
        delete m_leaving;
    }
    // There is no page yet when the constructor's first showPage comes through here.
    QWidget* page = m_pages->currentWidget();
    if (!page)
        return;
    // Clearing the effect also deletes it, and the page is drawn at full opacity again.
    page->setGraphicsEffect(nullptr);
    if (auto* icon = page->findChild<QLabel*>(QStringLiteral("appIcon")))
        icon->show();
}

} // namespace Quillet
