#include "OnboardingPages.h"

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
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Quillet {

namespace {

QFont pointSized(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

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

struct Feature {
    const char* title;
    const char* symbol;
    const char* description;
};

// The sync row of this list is left out: the library is not shared with other devices here.
constexpr Feature features[] = {
    {QT_TRANSLATE_NOOP("WhatsNewView", "User Interface"), "rectangle.stack",
     QT_TRANSLATE_NOOP("WhatsNewView", "The redesigned user interface is not only more visually appealing, but also more "
                                       "functional, with new features like a macro picker section and improved search "
                                       "functionality.")},
    {QT_TRANSLATE_NOOP("WhatsNewView", "Macros"), "wand.and.rays",
     QT_TRANSLATE_NOOP("WhatsNewView", "The enhanced macro functionality makes it easier than ever to customize your "
                                       "snippets and automate repetitive tasks.")},
    {QT_TRANSLATE_NOOP("WhatsNewView", "Snippet Types"), "photo",
     QT_TRANSLATE_NOOP("WhatsNewView", "The new image and code snippet types make it a powerful tool for developers, "
                                       "designers, and creatives looking to capture and manage all types of content in "
                                       "one place.")},
    {QT_TRANSLATE_NOOP("WhatsNewView", "Even more"), "star",
     QT_TRANSLATE_NOOP("WhatsNewView", "On top of the previously mentioned features, over 80 new features and "
                                       "improvements have been added to the app, including both small quality of life "
                                       "improvements and significant feature upgrades")},
};

QWidget* featureRow(const Feature& feature, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    auto* symbol = new QLabel(row);
    symbol->setPixmap(Platform::Symbols::icon(QString::fromLatin1(feature.symbol)).pixmap(32, 32));
    symbol->setFixedWidth(44);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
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
    row->setMaximumWidth(500);
    row->setAccessibleName(title->text());
    return row;
}

} // namespace

QLabel* appIconLabel(int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap = QIcon(QStringLiteral(":/quillet/org.quillet.Quillet.svg")).pixmap(QSize(side, side), ratio);
    label->setPixmap(pixmap);
    label->setFixedSize(side, side);
    label->setAccessibleName(QCoreApplication::translate("OnboardingView", "Quillet icon"));
    label->setObjectName(QStringLiteral("appIcon"));
    // The page transition hides the icon while a copy glides; the page must not shift meanwhile.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    return label;
}

OnboardingLinks OnboardingLinks::forWebsite(const QString& website)
{
    if (website.isEmpty())
        return {};
    QUrl base(website);
    if (!base.isValid() || base.scheme() != QLatin1String("https"))
        return {};
    QUrl releaseNotes = base;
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
    QObject::connect(link, &QPushButton::clicked, link, [address] { QDesktopServices::openUrl(address); });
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
    layout->addWidget(appIconLabel(320, this), 0, Qt::AlignHCenter);
    layout->addWidget(text(tr("Capture your snippets and wave goodbye to typing them ever again."), 1.3, true, this));
    layout->addStretch();
    chooseTitle();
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
    const int room = contentsRect().width() - 2 * layout()->contentsMargins().left();
    const bool fits = m_title->fontMetrics().horizontalAdvance(oneLine) <= room;
    m_title->setText(fits ? oneLine : tr("Welcome to\nQuillet 3"));
    m_title->setAccessibleName(oneLine);
}

WhatsNewView::WhatsNewView(const QUrl& releaseNotes, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(onboardingHeader(tr("What's New in Quillet 3"), this));
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    for (const Feature& feature : features)
        rows->addWidget(featureRow(feature, list), 0, Qt::AlignHCenter);
    rows->addWidget(onboardingLink(tr("Complete feature list"), releaseNotes, list), 0, Qt::AlignHCenter);
    rows->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(tr("New features"));
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
}

OnboardingSetupView::OnboardingSetupView(Services services, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(onboardingHeader(tr("Quick Setup"), this));
    if (services.shortcuts)
        layout->addWidget(shortcutSection(services.shortcuts));
    SettingsController& settings = services.settings;
    layout->addWidget(toggleSection(m_abbreviations, tr("Enable Abbreviations"),
                                    tr("Another handy way to access your snippets is by typing an abbreviation on your "
                                       "keyboard.")));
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
    recorder->setFixedWidth(150);
    row->addSpacing(20);
    row->addWidget(recorder);
    return box;
}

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
