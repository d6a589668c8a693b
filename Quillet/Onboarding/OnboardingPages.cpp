/*
 * Builds the welcome, what's-new and setup pages of the first-start window, with the small widgets
 * that animate on them. The first two pages assemble their entrance animation once in the
 * constructor and restart it each time the program shows them; settling jumps it to its end. The
 * animations write Qt properties by name, the setters store the value and ask for a repaint, and
 * the paint methods turn it into size, opacity, height or light. The setup page has no entrance:
 * it binds its switches to the settings.
 */
#include "OnboardingPages.h"

#include "OnboardingMotion.h"
#include "Platform/Symbols/Symbols.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Settings/LaunchAtLoginSettingsView.h"
#include "Quillet/Settings/Recorder/AppShortcutView.h"
#include "Quillet/Settings/SettingsBindings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QStyleOptionSlider>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace Quillet {

namespace {

QFont pointSized(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

// Sizes are factors of the label's own font, so they follow the font in use: 1.3 on a 10 point
// font gives 13. The secondary colour is a palette role for the same reason.
QLabel* text(const QString& value, double scale, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    label->setFont(pointSized(label->font(), label->font().pointSizeF() * scale));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The texts are stored untranslated and only marked for translation; featureRow translates them
// when the page is built. The context given there must stay the one used in the table, or the
// lookup finds nothing and the English text shows. The delay is in seconds.
struct Feature {
    const char* title;
    const char* symbol;
    double bounceDelay;
    const char* description;
};

// The library is shared through a sync folder here, not through a cloud service of its own.
constexpr Feature features[] = {
    {QT_TRANSLATE_NOOP("WhatsNewView", "Sync"), "arrow.triangle.2.circlepath", 0.25,
     QT_TRANSLATE_NOOP("WhatsNewView", "Managing your snippets across multiple devices has never been easier! With "
                                       "the new sync folder, your snippet collection is always in sync on all your "
                                       "computers that share it.")},
    {QT_TRANSLATE_NOOP("WhatsNewView", "User Interface"), "rectangle.stack", 0.5,
     QT_TRANSLATE_NOOP("WhatsNewView", "The redesigned user interface is not only more visually appealing, but also more "
                                       "functional, with new features like a macro picker section and improved search "
                                       "functionality.")},
    {QT_TRANSLATE_NOOP("WhatsNewView", "Macros"), "wand.and.rays", 0.75,
     QT_TRANSLATE_NOOP("WhatsNewView", "The enhanced macro functionality makes it easier than ever to customize your "
                                       "snippets and automate repetitive tasks.")},
    {QT_TRANSLATE_NOOP("WhatsNewView", "Snippet Types"), "photo", 1.0,
     QT_TRANSLATE_NOOP("WhatsNewView", "The new image and code snippet types make it a powerful tool for developers, "
                                       "designers, and creatives looking to capture and manage all types of content in "
                                       "one place.")},
    {QT_TRANSLATE_NOOP("WhatsNewView", "Even more"), "star", 1.25,
     QT_TRANSLATE_NOOP("WhatsNewView", "On top of the previously mentioned features, over 80 new features and "
                                       "improvements have been added to the app, including both small quality of life "
                                       "improvements and significant feature upgrades")},
};

// Hands the new symbol back through the reference so that the caller can animate it; the row stays
// its owner.
QWidget* featureRow(const Feature& feature, FeatureSymbol*& symbol, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // The symbol's label reaches up into the margin, so that it has room to hop.
    QMargins margins = layout->contentsMargins();
    // What the row gives up at the top, the texts get back as their own margin. With a top margin
    // of 9 the row starts at 3, and both the texts and the resting symbol still begin at 9.
    margins.setTop(std::max(0, margins.top() - OnboardingMotion::bounceHeight));
    layout->setContentsMargins(margins);
    symbol = new FeatureSymbol(QString::fromLatin1(feature.symbol), row);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, OnboardingMotion::bounceHeight, 0, 0);
    auto* title = new QLabel(QCoreApplication::translate("WhatsNewView", feature.title), row);
    title->setFont(pointSized(title->font(), title->font().pointSizeF() * 1.25));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    auto* description = new QLabel(QCoreApplication::translate("WhatsNewView", feature.description), row);
    description->setWordWrap(true);
    description->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(description);
    layout->addLayout(texts, 1);
    row->setAccessibleName(title->text());
    return row;
}

// The property is looked up by name at run time, so a misspelt one compiles and merely fails to
// animate. The parent may be null when the animation is added to a group afterwards, as the group
// then owns it.
QPropertyAnimation* animation(QObject* target, const char* property, qreal start, qreal end, int milliseconds,
                              QObject* parent)
{
    auto* animation = new QPropertyAnimation(target, property, parent);
    animation->setStartValue(start);
    animation->setEndValue(end);
    animation->setDuration(milliseconds);
    return animation;
}

// A step that waits `delay` seconds, then plays `animation`.
QAbstractAnimation* after(double delay, QAbstractAnimation* animation, QAnimationGroup* group)
{
    auto* sequence = new QSequentialAnimationGroup(group);
    sequence->addPause(OnboardingMotion::milliseconds(delay));
    // The sequence takes ownership here, which is why callers can pass an animation without a
    // parent.
    sequence->addAnimation(animation);
    group->addAnimation(sequence);
    return sequence;
}

// Jumps an entrance to its end; it ends where the page rests.
void settleAnimation(QAbstractAnimation* animation)
{
    // The total includes the delays: the welcome entrance lasts 250 + 3141 ms, the what's-new one
    // 1250 + 600 ms, up to the end of its last hop. Stopping alone would freeze everything
    // half-way, so the jump comes first.
    animation->setCurrentTime(animation->totalDuration());
    animation->stop();
}

} // namespace

// `side` is the icon's size at scale 1 and `room` the fixed size of the label. An icon that is
// drawn larger than `side` for a while needs the extra room, or it would be clipped.
AppIcon::AppIcon(int side, int room, QWidget* parent) : QLabel(parent), m_side(side)
{
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    // Rendered at the size of the room, not of the side, so that an enlarged icon is not stretched
    // from a smaller picture.
    setPixmap(QIcon(QStringLiteral(":/quillet/org.quillet.Quillet.svg")).pixmap(QSize(room, room), ratio));
    setFixedSize(room, room);
    setAccessibleName(QCoreApplication::translate("OnboardingView", "Quillet icon"));
    setObjectName(QStringLiteral("appIcon"));
    // The page transition hides the icon while a copy glides; the page must not shift meanwhile.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

void AppIcon::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

void AppIcon::setOpacity(qreal opacity)
{
    // A spring overshoots; opacity cannot.
    m_opacity = std::clamp<qreal>(opacity, 0, 1);
    update();
}

// The icon scales about the middle of the room. On the welcome page the room is 348: the icon
// starts at 347 and rests at 320, with 14 free on each side.
QRect AppIcon::iconRect() const
{
    const int drawn = qRound(m_side * m_scale);
    QRect icon(0, 0, drawn, drawn);
    icon.moveCenter(rect().center());
    return icon;
}

void AppIcon::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(iconRect(), pixmap());
}

AppIcon* appIconLabel(int side, QWidget* parent)
{
    return new AppIcon(side, side, parent);
}

FeatureSymbol::FeatureSymbol(const QString& symbolName, QWidget* parent) : QLabel(parent)
{
    setPixmap(Platform::Symbols::icon(symbolName).pixmap(32, 32));
    // The additional height is the path of the hop; the symbol rests at the bottom of the label
    // and rises into it.
    setFixedSize(44, 32 + OnboardingMotion::bounceHeight);
}

void FeatureSymbol::setBounceProgress(qreal progress)
{
    m_progress = progress;
    update();
}

int FeatureSymbol::lift() const
{
    // Whole pixels, from 0 to bounceHeight: at progress 0.1 the fraction is 5/9, and 6 times that
    // rounds to 3.
    return qRound(OnboardingMotion::bounceLift(m_progress) * OnboardingMotion::bounceHeight);
}

void FeatureSymbol::paintEvent(QPaintEvent*)
{
    // The symbol takes the accent colour of the palette in use.
    QPixmap symbol = pixmap();
    {
        // Paints on a copy, so the label's own picture keeps its colours for the next palette.
        // SourceIn keeps the transparency of the symbol and replaces only its colour. The inner
        // block ends this painter before the copy is drawn.
        QPainter tint(&symbol);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(), symbol.deviceIndependentSize()), palette().color(QPalette::Highlight));
    }
    const QSizeF size = symbol.deviceIndependentSize();
    // The top is at 6 when at rest and at 0 at the height of the hop, so the symbol never leaves
    // the label.
    const QPointF at((width() - size.width()) / 2, OnboardingMotion::bounceHeight - lift());
    QPainter painter(this);
    painter.drawPixmap(at, symbol);
}

FlashingScrollBar::FlashingScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

void FlashingScrollBar::setFlashProgress(qreal progress)
{
    m_progress = progress;
    update();
}

qreal FlashingScrollBar::strength() const
{
    return OnboardingMotion::flashStrength(m_progress);
}

void FlashingScrollBar::paintEvent(QPaintEvent* event)
{
    // The style draws the complete bar first; the light is laid over it and must come second.
    QScrollBar::paintEvent(event);
    if (strength() <= 0)
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style decides where the handle is, so the light follows it while the list scrolls.
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    QColor light = palette().color(QPalette::Highlight);
    // Even at full strength the light stays at 0.7, so the handle shows through.
    light.setAlphaF(0.7 * strength());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawRoundedRect(QRectF(handle).adjusted(1, 1, -1, -1), 3, 3);
}

// Derives the three addresses from one base. An empty, invalid or non-https base gives three empty
// addresses, and onboardingLink hides a link whose address is empty, so callers need no check of
// their own.
OnboardingLinks OnboardingLinks::forWebsite(const QString& website)
{
    if (website.isEmpty())
        return {};
    QUrl base(website);
    if (!base.isValid() || base.scheme() != QLatin1String("https"))
        return {};
    QUrl releaseNotes = base;
    // Replaces the whole path: anything after the host in the base address is dropped, not
    // extended.
    releaseNotes.setPath(QStringLiteral("/releasenotes/"));
    releaseNotes.setQuery(QStringLiteral("app=quillet"));
    QUrl help = base;
    help.setPath(QStringLiteral("/quillet/help"));
    QUrl product = base;
    product.setPath(QStringLiteral("/quillet"));
    return {releaseNotes, help, product};
}

QWidget* onboardingHeader(const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QHBoxLayout(header);
    layout->addStretch();
    layout->addWidget(appIconLabel(36, header));
    auto* label = new QLabel(title, header);
    label->setFont(pointSized(label->font(), 28));
    label->setAccessibleName(title);
    layout->addWidget(label);
    layout->addStretch();
    return header;
}

QWidget* onboardingLink(const QString& text, const QUrl& address, QWidget* parent)
{
    auto* link = new QPushButton(text + QStringLiteral(" ›"), parent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setAccessibleName(text);
    link->setForegroundRole(QPalette::Link);
    link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    link->setToolTip(address.toString());
    // The address is captured by value because the click comes long after the caller's reference
    // may be gone. The link as context ends the connection along with the button.
    QObject::connect(link, &QPushButton::clicked, link, [address] { QDesktopServices::openUrl(address); });
    // An explicit hide survives the later showing of the page, so a link without an address never
    // appears.
    link->setVisible(!address.isEmpty());
    return link;
}

WelcomeView::WelcomeView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setFont(pointSized(m_title->font(), 28));
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);
    // The slogan is the same in every language.
    layout->addWidget(text(QStringLiteral("Boost your typing!"), 1.6, true, this));
    // Its room is the size it starts at, so that the page stays put while it settles.
    constexpr int side = 320;
    m_icon = new AppIcon(side, qCeil(side * OnboardingMotion::iconStartScale), this);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(text(tr("Capture your snippets and wave goodbye to typing them ever again."), 1.3, true, this));
    layout->addStretch();
    // Needs both the title label and the layout, whose margins it reads, so it cannot move further
    // up.
    chooseTitle();
    // Has no parent yet; it gets its owner when it is added behind the delay below.
    auto* settle = new QParallelAnimationGroup;
    const int springTime = OnboardingMotion::milliseconds(OnboardingMotion::iconSpring.settlingSeconds());
    for (auto [property, start] : {std::pair{"scale", OnboardingMotion::iconStartScale}, std::pair{"opacity", 0.0}}) {
        QPropertyAnimation* step = animation(m_icon, property, start, 1.0, springTime, settle);
        // The spring runs slightly past its end, so the scale dips just below 1 before it rests
        // there, while setOpacity cuts the same excess off.
        step->setEasingCurve(OnboardingMotion::iconSpringCurve());
        settle->addAnimation(step);
    }
    auto* entrance = new QParallelAnimationGroup(this);
    after(OnboardingMotion::iconEntranceDelay, settle, entrance);
    m_entrance = entrance;
}

void WelcomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window returns; the
    // entrance is not replayed for it.
    if (event->spontaneous())
        return;
    // Each coming on screen starts from the larger, invisible icon.
    m_entrance->stop();
    // Set by hand because the timeline opens with a pause of 250 ms in which neither property is
    // written. Otherwise the icon of the previous visit would stand there at full size and then
    // vanish.
    m_icon->setScale(OnboardingMotion::iconStartScale);
    m_icon->setOpacity(0);
    m_entrance->start();
}

void WelcomeView::settle()
{
    settleAnimation(m_entrance);
}

void WelcomeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    chooseTitle();
}

void WelcomeView::chooseTitle()
{
    // One line when it fits the page, else broken after "to".
    const QString oneLine = tr("Welcome to Quillet 3");
    // Measured from the page, as the title has not been laid out when the constructor asks. The
    // right margin is taken to equal the left: a page 500 wide with margins of 11 leaves 478.
    const int room = contentsRect().width() - 2 * layout()->contentsMargins().left();
    const bool fits = m_title->fontMetrics().horizontalAdvance(oneLine) <= room;
    m_title->setText(fits ? oneLine : tr("Welcome to\nQuillet 3"));
    // Screen readers get the title without the line break, whichever form is shown.
    m_title->setAccessibleName(oneLine);
}

WhatsNewView::WhatsNewView(const QUrl& releaseNotes, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(onboardingHeader(tr("What's New in Quillet 3"), this));
    // Created without a parent because the scroll area takes ownership in setWidget.
    auto* list = new QWidget;
    auto* centre = new QHBoxLayout(list);
    // A column of at most 500 in the middle; its rows grow as tall as their wrapped texts.
    auto* column = new QWidget(list);
    column->setMaximumWidth(500);
    centre->addStretch();
    // Only the column has a stretch factor, so it takes all the width up to its maximum; beyond
    // 500 the two empty stretches share the rest and keep it in the middle.
    centre->addWidget(column, 1);
    centre->addStretch();
    auto* rows = new QVBoxLayout(column);
    rows->setSpacing(15);
    auto* entrance = new QParallelAnimationGroup(this);
    for (const Feature& feature : features) {
        FeatureSymbol* symbol = nullptr;
        rows->addWidget(featureRow(feature, symbol, column));
        m_symbols.append(symbol);
        after(feature.bounceDelay,
              animation(symbol, "bounceProgress", 0.0, 1.0, OnboardingMotion::bounceMilliseconds, nullptr), entrance);
    }
    rows->addWidget(onboardingLink(tr("Complete feature list"), releaseNotes, column), 0, Qt::AlignHCenter);
    rows->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    // Keeps the list as wide as the viewport, so that the descriptions wrap instead of running out
    // of sight, where no horizontal bar could reach them.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBar = new FlashingScrollBar(scroll);
    // The scroll area deletes its default bar and owns this one from here on.
    scroll->setVerticalScrollBar(m_scrollBar);
    after(OnboardingMotion::flashDelay,
          animation(m_scrollBar, "flashProgress", 0.0, 1.0, OnboardingMotion::flashMilliseconds, nullptr), entrance);
    m_entrance = entrance;
    scroll->setAccessibleName(tr("New features"));
    scroll->viewport()->setAutoFillBackground(false);
    // Must stay after setWidget, which switches the filling of the background on for the widget it
    // is given.
    list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

void WhatsNewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Starting an animation that is already running does nothing, so it is stopped first. After a
    // finished run nothing needs resetting, because the hop and the flash are 0 at progress 1 just
    // as at 0.
    m_entrance->stop();
    m_entrance->start();
}

void WhatsNewView::settle()
{
    settleAnimation(m_entrance);
}

OnboardingSetupView::OnboardingSetupView(Services services, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(onboardingHeader(tr("Quick Setup"), this));
    // Without a store for shortcuts the page leaves this section out entirely.
    if (services.shortcuts)
        layout->addWidget(shortcutSection(services.shortcuts));
    SettingsController& settings = services.settings;
    // Creates the check box and sets the member that the binding below takes, so the order of the
    // two calls matters.
    layout->addWidget(toggleSection(m_abbreviations, tr("Enable Abbreviations"),
                                    tr("Another handy way to access your snippets is by typing an abbreviation on your "
                                       "keyboard.")));
    // The callbacks refer to the settings object itself, not to the local name, so they stay valid
    // after the constructor returns, but only as long as the settings exist.
    SettingsBindings::bindToggle(
        m_abbreviations, settings, [&settings] { return settings.abbreviationsEnabled(); },
        [&settings](bool on) { settings.setAbbreviationsEnabled(on); });
    layout->addWidget(toggleSection(m_autoPaste, tr("Enable Auto-Paste"),
                                    tr("Once you select a snippet, it will be copied to the clipboard for your immediate "
                                       "use. With Auto-Paste enabled, Quillet will automatically paste the snippet for "
                                       "you.")));
    SettingsBindings::bindToggle(
        m_autoPaste, settings, [&settings] { return settings.autoPasteIsEnabled(); },
        [&settings](bool on) { settings.setAutoPasteIsEnabled(on); });
    auto* login = new QGroupBox(this);
    (new QVBoxLayout(login))->addWidget(new LaunchAtLoginSettingsView(services.loginItem, login));
    layout->addWidget(login);
    layout->addStretch();
    layout->addWidget(onboardingLink(tr("Open Quick Start Guide"), services.help, this), 0, Qt::AlignHCenter);
}

QWidget* OnboardingSetupView::shortcutSection(Platform::Defaults* shortcuts)
{
    auto* box = new QGroupBox(this);
    auto* row = new QHBoxLayout(box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(new QLabel(tr("Snippets Keyboard Shortcut"), box));
    // The program's icon lives in the tray here, not in a menu bar.
    texts->addWidget(SettingsBindings::caption(
        tr("You can access your snippets by clicking the icon in the tray or with a keyboard shortcut."), box));
    row->addLayout(texts, 1);
    auto* recorder = new AppShortcutView(*shortcuts, QStringLiteral("SnippetMenuViewShortcut"), box);
    recorder->setObjectName(QStringLiteral("snippetMenuShortcut"));
    recorder->setAccessibleName(tr("Snippets Keyboard Shortcut"));
    // A fixed width keeps the recorder the same whatever shortcut it shows; the texts have the
    // stretch and take the remaining width.
    recorder->setFixedWidth(150);
    row->addSpacing(20);
    row->addWidget(recorder);
    return box;
}

// Returns the box and sets `toggle` to the new check box inside it, which the box owns. The
// caption is shown below and also given to screen readers as the description of the switch.
QWidget* OnboardingSetupView::toggleSection(QCheckBox*& toggle, const QString& title, const QString& caption)
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(5);
    toggle = new QCheckBox(title, box);
    toggle->setAccessibleDescription(caption);
    layout->addWidget(toggle);
    layout->addWidget(SettingsBindings::caption(caption, box));
    return box;
}

} // namespace Quillet
