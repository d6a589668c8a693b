/*
 * Builds the abbreviations pane and keeps it in step with the preferences, the application list
 * and the typing demo. The constructor makes the sections first and connects the updates
 * afterwards, since the update methods use the widgets that the section builders store in members.
 * Bound controls write to the settings or the model, and the changes come back through
 * updateSections, updateWarning, updateApps and updateExample. Visibility steers the costlier
 * work: the demo starts and stops with its row, and the warning is worked out only while the pane
 * shows.
 */
#include "AbbreviationsSettingsView.h"

#include "AbbreviationExampleModel.h"
#include "AbbreviationsSettingsModel.h"
#include "ApplicationChooserDialog.h"
#include "SettingsBindings.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Workspace/DesktopEntry.h"
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// The width in pixels that is shared out among the delimiter columns; it sets how many checkboxes
// fit in a row.
constexpr int gridWidth = 380;

// What a screen reader says for a delimiter key: its name, not a bare symbol.
QString spokenName(const DelimiterKeys key)
{
    // The table holds the source texts, and translate() turns them into the user's language at
    // lookup. The context named here must match the one passed to translate(), or the translations
    // are not found.
    static const std::pair<char16_t, const char*> names[] = {
        {u'!', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Exclamation mark")},
        {u'#', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Number sign")},
        {u'$', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Dollar sign")},
        {u'%', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Percent sign")},
        {u'&', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Ampersand")},
        {u'\'', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Apostrophe")},
        {u'"', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Quotation mark")},
        {u'*', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Asterisk")},
        {u'+', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Plus sign")},
        {u'=', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Equals sign")},
        {u',', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Comma")},
        {u'-', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Hyphen")},
        {u'_', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Underscore")},
        {u'.', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Full stop")},
        {u':', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Colon")},
        {u';', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Semicolon")},
        {u'?', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Question mark")},
        {u'<', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Less-than sign")},
        {u'>', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Greater-than sign")},
        {u'(', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Left parenthesis")},
        {u')', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Right parenthesis")},
        {u'[', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Left square bracket")},
        {u']', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Right square bracket")},
        {u'{', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Left curly bracket")},
        {u'}', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Right curly bracket")},
        {u'@', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "At sign")},
        {u'/', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Slash")},
        {u'\\', QT_TRANSLATE_NOOP("AbbreviationsSettingsView", "Backslash")},
    };
    const QString character = DelimiterKeys::keyString(key.rawValue);
    // Only a key whose string is exactly one of these characters matches; the other keys fall
    // through to their title.
    for (const auto& [symbol, name] : names)
        if (character == QChar(symbol))
            return QCoreApplication::translate("AbbreviationsSettingsView", name);
    return DelimiterKeys::title(key.rawValue); // "Space", "Tab", "Return"
}

int delimiterColumnWidth()
{
    // French key names are longer.
    return QLocale().name().contains(QStringLiteral("fr")) ? 80 : 60;
}

} // namespace

AbbreviationsSettingsView::AbbreviationsSettingsView(SettingsController& settings, PersistenceController& persistence,
                                                     ApplicationChooser chooser, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_model(new AbbreviationsSettingsModel(settings, persistence, this)),
      m_example(new AbbreviationExampleModel(settings, {}, this)), m_chooser(std::move(chooser))
{
    // A caller can pass its own chooser in place of the dialog; an empty one means the dialog.
    if (!m_chooser)
        m_chooser = &ApplicationChooserDialog::choose;
    setObjectName(QStringLiteral("AbbreviationsSettings"));
    setAccessibleName(tr("Abbreviations"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 25, 20, 25);
    layout->addWidget(enableSection());
    layout->addWidget(m_trigger = triggerSection());
    layout->addWidget(m_appsSection = appsSection());
    layout->addStretch();
    // Taken before follow() is set up, so that updateSections compares with the current preference
    // and not with a default, and does not restart the demo for a change that never happened.
    m_lastWithinWord = m_settings.expandAbbreviationWithinWord();
    SettingsBindings::follow(this, m_settings, [this] { updateSections(); });
    // The warning has its own connection because it queries the library. It is worked out again
    // only for the preferences listed here, not for each one that changes.
    connect(&m_settings, &SettingsController::preferenceChanged, this, [this](const QString& key) {
        static const QStringList keys{QStringLiteral("AbbreviationDelimiterKey"), QStringLiteral("AbbreviationsTriggerType"),
                                      QStringLiteral("AbbreviationsEnabled")};
        if (keys.contains(key))
            updateWarning();
    });
    // The example labels get their first text from here, when the row is shown and the demo
    // starts.
    connect(m_example, &AbbreviationExampleModel::changed, this, &AbbreviationsSettingsView::updateExample);
    connect(m_model, &AbbreviationsSettingsModel::appsChanged, this, &AbbreviationsSettingsView::updateApps);
    // The model filled its list in its constructor, before the connection above existed, so the
    // first fill has to be asked for.
    updateApps();
}

AbbreviationsSettingsView::~AbbreviationsSettingsView() = default;

QWidget* AbbreviationsSettingsView::enableSection()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(5);
    auto* enabled = new QCheckBox(tr("Enable Abbreviations"), box);
    enabled->setObjectName(QStringLiteral("abbreviationsEnabled"));
    QFont large = enabled->font();
    // Scaled from the widget's own font, so it follows the user's font size: 10 pt becomes 11.5
    // pt.
    large.setPointSizeF(large.pointSizeF() * 1.15);
    enabled->setFont(large);
    SettingsBindings::bindToggle(
        enabled, m_settings, [this] { return m_settings.abbreviationsEnabled(); },
        [this](bool on) { m_settings.setAbbreviationsEnabled(on); });
    layout->addWidget(enabled);
    layout->addWidget(SettingsBindings::caption(
        tr("A convenient way to access your snippets is by typing an abbreviation."), box));
    auto* learnMore = new QPushButton(tr("Learn more…"), box);
    learnMore->setObjectName(QStringLiteral("learnMore"));
    learnMore->setFlat(true);
    learnMore->setForegroundRole(QPalette::Link);
    // Keeps the flat button as wide as its text; otherwise the layout could stretch the clickable
    // area across the box.
    learnMore->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->addWidget(learnMore);
    QLabel* note = SettingsBindings::caption(
        tr("If you use the Abbreviations feature, your keyboard input will be monitored in order to recognize "
           "abbreviations. None of your typing is permanently saved or analyzed. Only the last word typed is "
           "retained briefly to check if it is part of an abbreviation. Once an abbreviation is triggered or a new "
           "word is typed, the last word is immediately removed from memory. None of your typed words will leave "
           "this device."),
        box);
    note->setObjectName(QStringLiteral("privacyNote"));
    // The note stays hidden until "Learn more…" is clicked, and nothing in this class hides it
    // again.
    note->hide();
    layout->addWidget(note);
    // The button gives way to the note for good. The note takes the focus because the button that
    // had it is now hidden, and keyboard users would lose their place.
    connect(learnMore, &QPushButton::clicked, this, [learnMore, note] {
        learnMore->hide();
        note->show();
        note->setFocus(Qt::OtherFocusReason);
    });
    // A label takes no focus by default; this lets the Tab key reach the note.
    note->setFocusPolicy(Qt::TabFocus);
    return box;
}

QWidget* AbbreviationsSettingsView::triggerSection()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    // The same text serves as the visible label and as the accessible name, so a screen reader
    // says what is on screen.
    const QString triggerLabel = tr("Pressing these keys, triggers an abbreviation to expand:");
    auto* triggerRow = new QFormLayout;
    auto* trigger = new QComboBox(box);
    trigger->setObjectName(QStringLiteral("abbreviationsTriggerType"));
    trigger->setAccessibleName(triggerLabel);
    // The items are added in the order of allCases, and the setter below uses the row as an index
    // into the same list. The getter's 0 and 1 rely on lastSymbol being the first case, so a new
    // or moved case means changing the getter too.
    for (const AbbreviationTriggerType type : allCases<AbbreviationTriggerType>())
        trigger->addItem(title(type));
    SettingsBindings::bindCombo(
        trigger, m_settings,
        [this] { return m_settings.abbreviationsTriggerType() == AbbreviationTriggerType::lastSymbol ? 0 : 1; },
        [this](int index) { m_settings.setAbbreviationsTriggerType(allCases<AbbreviationTriggerType>().at(index)); });
    auto* triggerText = new QLabel(triggerLabel, box);
    triggerText->setWordWrap(true);
    triggerText->setBuddy(trigger);
    triggerRow->addRow(triggerText);
    triggerRow->addRow(trigger);
    layout->addLayout(triggerRow);

    // The delimiter checkboxes sit in a widget of their own so that updateSections can hide label
    // and grid together.
    m_delimiterRow = new QWidget(box);
    auto* delimiterLayout = new QHBoxLayout(m_delimiterRow);
    delimiterLayout->setContentsMargins(0, 0, 0, 0);
    delimiterLayout->setSpacing(20);
    auto* delimitersLabel = new QLabel(tr("Delimiters"), m_delimiterRow);
    delimitersLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    delimiterLayout->addWidget(delimitersLabel, 0, Qt::AlignTop);
    delimiterLayout->addStretch();
    delimiterLayout->addWidget(delimiterGrid(m_delimiterRow));
    layout->addWidget(m_delimiterRow);

    auto* removeTrigger = new QCheckBox(tr("Remove delimiter after expansion"), box);
    removeTrigger->setObjectName(QStringLiteral("removeTriggerKey"));
    SettingsBindings::bindToggle(
        removeTrigger, m_settings, [this] { return m_settings.removeTriggerKey(); },
        [this](bool on) { m_settings.setRemoveTriggerKey(on); });
    // Kept in a member because the checkbox shows only in delimiter mode.
    m_removeTrigger = removeTrigger;
    layout->addWidget(removeTrigger);
    m_warning = new QLabel(box);
    // Hidden until updateWarning has a text for it, so no empty line takes up room.
    m_warning->hide();
    m_warning->setObjectName(QStringLiteral("delimiterWarning"));
    m_warning->setWordWrap(true);
    // The warning names the user's own abbreviations, so its text can be selected and copied, with
    // the keyboard as well.
    m_warning->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_warning->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(m_warning);

    auto* withinWord = new QCheckBox(tr("Also expand abbreviations at the end of a word"), box);
    withinWord->setObjectName(QStringLiteral("expandAbbreviationWithinWord"));
    SettingsBindings::bindToggle(
        withinWord, m_settings, [this] { return m_settings.expandAbbreviationWithinWord(); },
        [this](bool on) { m_settings.setExpandAbbreviationWithinWord(on); });
    layout->addWidget(withinWord);
    QLabel* likeThis = SettingsBindings::caption(tr("Like *quillet* in sky**quillet**"), box);
    // The caption marks the abbreviation with asterisks, which show as emphasis only when read as
    // Markdown.
    likeThis->setTextFormat(Qt::MarkdownText);
    layout->addWidget(likeThis);
    // The member is set only once exampleRow returns. The event filter compares with it, so events
    // that reach the row before this point start nothing.
    layout->addWidget(m_exampleRow = exampleRow(box));
    return box;
}

QWidget* AbbreviationsSettingsView::delimiterGrid(QWidget* parent)
{
    auto* grid = new QWidget(parent);
    grid->setAccessibleName(tr("Delimiters"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    // A width of 60 gives 380 / 60 = 6 columns and a width of 80 gives 4. qMax keeps at least one
    // column, as the division and remainder below need a divisor above zero.
    const int columns = qMax(1, gridWidth / delimiterColumnWidth());
    int index = 0;
    for (const DelimiterKeys key : DelimiterKeys::allMembers()) {
        // "&" would be taken for a mnemonic.
        auto* check = new QCheckBox(DelimiterKeys::title(key.rawValue).replace(QLatin1Char('&'), QStringLiteral("&&")), grid);
        // Set apart from the title, which may hold a bare symbol or the doubled "&&".
        check->setAccessibleName(spokenName(key));
        // The raw value makes a name that does not change with the language of the title.
        check->setObjectName(QStringLiteral("delimiter") + QString::number(key.rawValue));
        check->setMinimumWidth(delimiterColumnWidth());
        // The key is captured by value, as the loop variable is gone by the time the checkbox is
        // used.
        SettingsBindings::bindToggle(
            check, m_settings, [this, key] { return m_model->isDelimiterOn(key); },
            [this, key](bool on) { m_model->setDelimiter(key, on); });
        // Fills the grid row by row: with 6 columns, index 7 lands in row 1, column 1.
        layout->addWidget(check, index / columns, index % columns, Qt::AlignLeft);
        ++index;
    }
    return grid;
}

QWidget* AbbreviationsSettingsView::exampleRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("exampleRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* text = new QVBoxLayout;
    text->setSpacing(5);
    text->addWidget(new QLabel(tr("Example"), row));
    // Empty until the demo first reports a change; updateExample then puts in the sentence.
    m_exampleSentence = SettingsBindings::caption(QString(), row);
    text->addWidget(m_exampleSentence);
    layout->addLayout(text, 1);
    m_exampleOutput = new QLabel(row);
    m_exampleOutput->setObjectName(QStringLiteral("exampleOutput"));
    // The output can hold a delimiter such as "<", which must show as it is and not be taken for
    // markup.
    m_exampleOutput->setTextFormat(Qt::PlainText);
    // Room is kept for the growing text, so the sentence beside it does not shift with each typed
    // character as long as the output fits in 140 pixels.
    m_exampleOutput->setMinimumWidth(140);
    m_exampleOutput->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_exampleOutput);
    // The demo runs only while the row is on screen.
    row->installEventFilter(this);
    return row;
}

QWidget* AbbreviationsSettingsView::appsSection()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(5);
    const QString heading = tr("Never expand abbreviations in one of these applications:");
    auto* label = new QLabel(heading, box);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_apps = new QListWidget(box);
    m_apps->setObjectName(QStringLiteral("excludedApps"));
    m_apps->setAccessibleName(heading);
    m_apps->setMaximumHeight(400);
    m_apps->setIconSize(QSize(16, 16));
    layout->addWidget(m_apps);
    auto* buttons = new QHBoxLayout;
    m_add = new QToolButton(box);
    m_add->setText(QStringLiteral("+"));
    m_add->setAccessibleName(tr("Add application"));
    m_add->setToolTip(m_add->accessibleName());
    m_remove = new QToolButton(box);
    m_remove->setText(QStringLiteral("−"));
    m_remove->setAccessibleName(tr("Remove application"));
    // The button shows only a symbol, so its spoken name doubles as the tooltip.
    m_remove->setToolTip(m_remove->accessibleName());
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::VLine);
    buttons->addWidget(m_add);
    buttons->addWidget(divider);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_add, &QToolButton::clicked, this, &AbbreviationsSettingsView::chooseApps);
    // The click goes straight to the model. Its appsChanged then brings the list and this button
    // up to date through updateApps.
    connect(m_remove, &QToolButton::clicked, m_model, &AbbreviationsSettingsModel::removeSelectedApp);
    connect(m_apps, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt reports -1 when no row is current, which the model takes as no selection.
        m_model->setSelectedRow(row >= 0 ? std::optional(row) : std::nullopt);
        m_remove->setEnabled(m_model->canRemove());
    });
    return box;
}

void AbbreviationsSettingsView::chooseApps()
{
    const QPointer<AbbreviationsSettingsView> self(this);
    // The chooser may run its own event loop, and this view may be deleted during it. The guard is
    // therefore made before the call and members are used only after testing it. An empty list
    // changes nothing.
    const QStringList ids = m_chooser(this);
    // The window may have gone while the chooser ran.
    if (self && !ids.isEmpty())
        m_model->addApps(ids);
}

void AbbreviationsSettingsView::updateApps()
{
    // clear() and setCurrentRow() would emit currentRowChanged. The -1 from clearing would reach
    // setSelectedRow and wipe the model's selection before it is read below.
    const QSignalBlocker quiet(m_apps);
    m_apps->clear();
    const auto& apps = m_model->excludedApps();
    for (const AbbreviationsSettingsModel::ExcludedApp& app : apps) {
        // Passing the list as parent appends the item, so rows here match the rows of
        // excludedApps(), on which setSelectedRow depends.
        auto* item = new QListWidgetItem(app.name, m_apps);
        item->setToolTip(app.bundleID);
        // A desktop entry names its icon either by an absolute path or by a theme name, and each
        // is loaded its own way. An application without an entry or icon keeps a plain text row.
        if (const auto entry = Platform::DesktopEntry::find(app.bundleID); entry && !entry->icon.isEmpty())
            item->setIcon(entry->icon.startsWith(QLatin1Char('/')) ? QIcon(entry->icon)
                                                                     : QIcon::fromTheme(entry->icon));
    }
    m_apps->setCurrentRow(m_model->selectedRow().value_or(-1));
    // Signals are blocked here, so the currentRowChanged handler does not run and the button has
    // to be set by hand.
    m_remove->setEnabled(m_model->canRemove());
}

void AbbreviationsSettingsView::updateSections()
{
    m_trigger->setVisible(m_model->showsTriggerSection());
    m_appsSection->setVisible(m_model->showsTriggerSection());
    // The delimiter row and the checkbox lie inside the trigger section, so they stay off screen
    // while that section is hidden, whatever is set here.
    m_delimiterRow->setVisible(m_model->showsDelimiters());
    m_removeTrigger->setVisible(m_model->showsDelimiters());
    const bool withinWord = m_settings.expandAbbreviationWithinWord();
    // This runs for other preferences too, and the comparison keeps those from restarting the
    // demo.
    if (withinWord != m_lastWithinWord) {
        m_lastWithinWord = withinWord;
        // A hidden row needs no restart: its next Show event starts the demo with the preference
        // as it is then.
        if (m_exampleRow->isVisible())
            m_example->startDemo(withinWord);
    }
}

void AbbreviationsSettingsView::updateWarning()
{
    // It reads every abbreviation of the library: only while the pane shows.
    if (!isVisible())
        return;
    const QString warning = m_model->delimiterWarning();
    m_warning->setText(warning);
    // An empty text means there is nothing to warn about, and the label gives up its space.
    m_warning->setVisible(!warning.isEmpty());
    m_warning->setAccessibleName(warning);
}

void AbbreviationsSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Changes made while the pane was hidden were skipped by updateWarning, so it catches up here.
    // The widget already counts as visible during its show event, so the check there passes.
    updateWarning();
}

void AbbreviationsSettingsView::updateExample()
{
    // The sentence is set along with the output because startDemo may have switched to the other
    // pair of example texts.
    m_exampleSentence->setText(
        AbbreviationsSettingsModel::exampleSentence(m_example->exampleAbbreviation(), m_example->exampleSnippetText()));
    m_exampleOutput->setText(m_example->exampleOutput());
    m_exampleOutput->setAccessibleName(m_example->exampleOutput());
    // The expansion stands out in the highlight colour until the model's timer clears the flag and
    // emits changed() again.
    m_exampleOutput->setForegroundRole(m_example->showExpansionEffect() ? QPalette::Highlight : QPalette::WindowText);
}

bool AbbreviationsSettingsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_exampleRow) {
        // Each time the row appears the demo starts from the beginning, with the texts that suit
        // the current preference.
        if (event->type() == QEvent::Show)
            m_example->startDemo(m_settings.expandAbbreviationWithinWord());
        else if (event->type() == QEvent::Hide)
            m_example->stopDemo();
    }
    // The filter only listens: the event goes on to the row as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace Quillet
