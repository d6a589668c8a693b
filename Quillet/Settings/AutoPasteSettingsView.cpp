/*
 * Builds the auto-paste pane and ties its controls to the preferences. The section builders create
 * the widgets and bind each one to a getter and a setter; update() then decides from the model
 * which parts are visible or enabled and fills in the captions. Sound choices and imports go
 * through the model, which adds the preview, while the toggles write straight to the settings. The
 * builders have to run before the first update(), because it uses the widgets they leave in the
 * members.
 */
#include "AutoPasteSettingsView.h"

#include "SettingsBindings.h"
#include "Platform/Log.h"
#include "Platform/Symbols/Symbols.h"
#include "Quillet/Expansion/SoundManager.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace Quillet {

namespace {

using SettingsBindings::toggle;

// The extensions become one file dialog filter: "wav" and "ogg", for example, would give "Sounds
// (*.wav *.ogg)". getOpenFileName answers an empty string on cancel, which is what
// chooseCustomSound() takes as no choice.
QString defaultChooser(QWidget* parent)
{
    QStringList patterns;
    for (const QString& extension : SoundManager::allowedSoundFilenameExtensions())
        patterns.append(QStringLiteral("*.") + extension);
    return QFileDialog::getOpenFileName(parent, QObject::tr("Choose a Sound"), QString(),
                                        QObject::tr("Sounds (%1)").arg(patterns.join(QLatin1Char(' '))));
}

} // namespace

AutoPasteSettingsView::AutoPasteSettingsView(SettingsController& settings, SoundManager* sounds,
                                             SoundFileChooser chooser, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_model(settings, sounds), m_chooser(std::move(chooser))
{
    // Calling an empty std::function throws, so the default fills in here and chooseCustomSound()
    // can call the chooser without a check.
    if (!m_chooser)
        m_chooser = &defaultChooser;
    setObjectName(QStringLiteral("AutoPasteSettings"));
    setAccessibleName(tr("Auto Paste"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 25, 20, 25);
    layout->addWidget(enableSection());
    // Holds everything that matters only while pasting is on, so that update() can show or hide
    // the three sections in one step. The group box below is its counterpart for copying only.
    m_full = new QWidget(this);
    auto* full = new QVBoxLayout(m_full);
    full->setContentsMargins(0, 0, 0, 0);
    full->addWidget(delaySection(m_full));
    full->addWidget(restoreSection(m_full));
    full->addWidget(soundSection(m_full));
    layout->addWidget(m_full);
    auto* copyOnly = new QGroupBox(this);
    auto* copyLayout = new QVBoxLayout(copyOnly);
    auto* notify = toggle(tr("Show Notification once Snippet has been copied to the clipboard"),
                          "showNotificationForExpension", copyOnly);
    SettingsBindings::bindToggle(
        notify, m_settings, [this] { return m_settings.showNotificationForExpension(); },
        [this](bool on) { m_settings.setShowNotificationForExpension(on); });
    copyLayout->addWidget(notify);
    m_copyOnly = copyOnly;
    layout->addWidget(m_copyOnly);
    layout->addStretch();
    // Comes last because update() dereferences widgets that the sections above create, such as
    // m_restoreDelay and m_delayCaption.
    SettingsBindings::follow(this, m_settings, [this] { update(); });
}

QWidget* AutoPasteSettingsView::enableSection()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(5);
    auto* enabled = toggle(tr("Enable Auto-Paste"), "autoPasteIsEnabled", box);
    QFont large = enabled->font();
    // Scaled from the checkbox's own font, so a 10 pt font becomes 11.5 pt and a larger user font
    // grows with it.
    large.setPointSizeF(large.pointSizeF() * 1.15);
    enabled->setFont(large);
    SettingsBindings::bindToggle(
        enabled, m_settings, [this] { return m_settings.autoPasteIsEnabled(); },
        [this](bool on) { m_settings.setAutoPasteIsEnabled(on); });
    layout->addWidget(enabled);
    layout->addWidget(SettingsBindings::caption(
        tr("Once you select a snippet, it will be copied to the clipboard for your immediate use. With Auto-Paste "
           "enabled, Quillet will automatically paste the snippet for you."),
        box));
    return box;
}

// QSlider holds only integers, so the slider works in tenths of a second and the two conversions
// sit in the binding. A stored 0.2 puts the handle at 2, and moving it to 5 calls set with 0.5.
// Callers therefore deal in seconds only.
QSlider* AutoPasteSettingsView::secondsSlider(const char* name, const QString& label,
                                             std::function<double()> get, std::function<void(double)> set,
                                             QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setAccessibleName(label);
    slider->setRange(AutoPasteSettingsModel::sliderMinimum, AutoPasteSettingsModel::sliderMaximum);
    slider->setSingleStep(1);
    // QSlider's default page step of 10 is wider than the range from 1 to 9, so one page key or
    // groove click would jump to an end.
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    // Both functions move into the closures, which are used after this call has returned; get and
    // set must not be used below this point.
    SettingsBindings::bindSlider(
        slider, m_settings, [get = std::move(get)] { return AutoPasteSettingsModel::sliderPosition(get()); },
        [set = std::move(set)](int position) { set(AutoPasteSettingsModel::secondsAt(position)); });
    return slider;
}

namespace {

// A slider between its two end labels.
QHBoxLayout* sliderRow(QSlider* slider, const QString& minimum, const QString& maximum, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(minimum, parent));
    // Only the slider stretches, so the end labels keep their natural width.
    row->addWidget(slider, 1);
    row->addWidget(new QLabel(maximum, parent));
    return row;
}

} // namespace

QWidget* AutoPasteSettingsView::delaySection(QWidget* parent)
{
    auto* box = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(5);
    // The same text serves as the visible label and as the slider's accessible name, as the label
    // is not linked to the slider as a buddy.
    const QString label = tr("Delay between pasting snippet parts:");
    layout->addWidget(new QLabel(label, box));
    QSlider* slider = secondsSlider(
        "pasteBetweenSnippetPartsDelay", label, [this] { return m_settings.pasteBetweenSnippetPartsDelay(); },
        [this](double seconds) { m_settings.setPasteBetweenSnippetPartsDelay(seconds); }, box);
    // The end labels follow the user's decimal separator, as secondsCaption() does: "0.1" or
    // "0,1".
    const QLocale locale;
    layout->addLayout(sliderRow(slider, locale.toString(0.1, 'f', 1), locale.toString(0.9, 'f', 1), box));
    auto* help = new QHBoxLayout;
    help->addWidget(SettingsBindings::caption(tr("Adjusting the delay can be beneficial for improving performance "
                                                 "with slow-responding apps, but large delays can slow down the "
                                                 "insertion process."),
                                              box),
                    1, Qt::AlignTop);
    // Starts empty; update() writes the current delay into it. Without wrapping the value keeps to
    // one line, while the help text beside it takes the remaining width.
    m_delayCaption = SettingsBindings::caption(QString(), box);
    m_delayCaption->setWordWrap(false);
    help->addWidget(m_delayCaption, 0, Qt::AlignTop);
    layout->addLayout(help);
    return box;
}

QWidget* AutoPasteSettingsView::restoreSection(QWidget* parent)
{
    auto* box = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(box);
    auto* restore = toggle(tr("Restore original clipboard content"), "restorePateboardItems", box);
    SettingsBindings::bindToggle(
        restore, m_settings, [this] { return m_settings.restorePateboardItems(); },
        [this](bool on) { m_settings.setRestorePateboardItems(on); });
    layout->addWidget(restore);
    // The label, slider and caption share this parent so that update() can enable or disable them
    // together: a disabled widget disables its children.
    m_restoreDelay = new QWidget(box);
    auto* column = new QVBoxLayout(m_restoreDelay);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    const QString label = tr("Restore clipboard after:");
    column->addWidget(new QLabel(label, m_restoreDelay));
    QSlider* slider = secondsSlider(
        "restorePateboardItemsDelay", label, [this] { return m_settings.restorePateboardItemsDelay(); },
        [this](double seconds) { m_settings.setRestorePateboardItemsDelay(seconds); }, m_restoreDelay);
    column->addLayout(sliderRow(slider, QStringLiteral("0.1"), QStringLiteral("0.9"), m_restoreDelay));
    m_restoreCaption = SettingsBindings::caption(QString(), m_restoreDelay);
    m_restoreCaption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    column->addWidget(m_restoreCaption);
    layout->addWidget(m_restoreDelay);
    return box;
}

// Builds three rows that depend on one another: the toggle, the picker that shows while sound is
// on, and the custom row that shows only while the custom sound is also selected. Only the toggle
// is visible in every case, and update() handles the other two.
QWidget* AutoPasteSettingsView::soundSection(QWidget* parent)
{
    auto* box = new QGroupBox(parent);
    auto* layout = new QVBoxLayout(box);
    auto* play = toggle(tr("Play Sound"), "playSound", box);
    SettingsBindings::bindToggle(
        play, m_settings, [this] { return m_settings.playSound(); }, [this](bool on) { m_settings.setPlaySound(on); });
    layout->addWidget(play);

    m_soundPicker = new QWidget(box);
    auto* pickerRow = new QFormLayout(m_soundPicker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    auto* sound = new QComboBox(m_soundPicker);
    sound->setObjectName(QStringLiteral("snippetExpansionSound"));
    sound->setAccessibleName(tr("Sound"));
    // The names of the sounds themselves, as stored.
    for (const SnippetExpansionSound value : allCases<SnippetExpansionSound>())
        sound->addItem(rawValue(value));
    // A combo index is also an index into allCases, because the items were added in that order.
    // The getter finds the stored sound's position and the setter maps the index back, so sorting
    // or filtering the items would break both directions. The setter calls the model instead of
    // the settings so that a new choice is also played.
    SettingsBindings::bindCombo(
        sound, m_settings,
        [this] {
            const auto& cases = allCases<SnippetExpansionSound>();
            return int(std::find(cases.begin(), cases.end(), m_settings.snippetExpansionSound()) - cases.begin());
        },
        [this](int index) { m_model.chooseSound(allCases<SnippetExpansionSound>().at(index)); });
    pickerRow->addRow(tr("Sound"), sound);
    layout->addWidget(m_soundPicker);

    m_customRow = new QWidget(box);
    auto* custom = new QHBoxLayout(m_customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setSpacing(5);
    m_customIcon = new QLabel(m_customRow);
    m_customIcon->setPixmap(Platform::Symbols::icon(QStringLiteral("doc.plaintext")).pixmap(16, 16));
    custom->addWidget(m_customIcon);
    m_customName = new QLabel(m_customRow);
    m_customName->setObjectName(QStringLiteral("customSnippetSound"));
    // The name is shown literally; with automatic format detection, a name containing tags could
    // be rendered as rich text.
    m_customName->setTextFormat(Qt::PlainText);
    custom->addWidget(m_customName);
    custom->addStretch();
    m_choose = new QPushButton(tr("Choose"), m_customRow);
    m_choose->setObjectName(QStringLiteral("chooseCustomSound"));
    m_choose->setAccessibleName(tr("Choose a custom sound"));
    connect(m_choose, &QPushButton::clicked, this, &AutoPasteSettingsView::chooseCustomSound);
    custom->addWidget(m_choose);
    layout->addWidget(m_customRow);
    return box;
}

// Runs the chooser, then the import, and shows a warning only when the import is refused. A
// cancelled choice ends without a message and leaves the current sound alone.
void AutoPasteSettingsView::chooseCustomSound()
{
    // A plain this could not tell whether the view was destroyed in the meantime; the QPointer
    // turns null when that happens.
    const QPointer<AutoPasteSettingsView> self(this);
    const QString file = m_chooser(this);
    // The window may have gone while the chooser ran.
    if (!self || file.isEmpty())
        return;
    if (m_model.importCustomSound(file))
        return;
    // open() returns at once, so the box has to outlive this method: it lives on the heap and
    // deletes itself when closed, or goes with the view if that is destroyed first. Window
    // modality blocks only the window it belongs to.
    auto* alert = new QMessageBox(QMessageBox::Warning, AutoPasteSettingsModel::soundErrorTitle(),
                                  AutoPasteSettingsModel::soundErrorTitle(), QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("customSoundError"));
    alert->setInformativeText(AutoPasteSettingsModel::soundErrorMessage());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

// Hides QWidget::update(), so a plain update() in this class refreshes the controls and does not
// request a repaint. It reads everything afresh from the model and the settings, so it can run at
// any time after construction and repeated calls do no harm.
void AutoPasteSettingsView::update()
{
    const bool full = m_model.showsFullLayout();
    m_full->setVisible(full);
    // The opposite of the line above, so exactly one of the two layouts is set to show.
    m_copyOnly->setVisible(!full);
    // Disabled, not hidden, so the pane keeps its height when restoring is switched off.
    m_restoreDelay->setEnabled(m_model.restoreDelayEnabled());
    m_soundPicker->setVisible(m_model.showsSoundPicker());
    m_customRow->setVisible(m_model.showsCustomSoundRow());
    const QString name = m_settings.customSnippetSound();
    m_customName->setText(name);
    // With no custom sound stored, the name and icon disappear and the row is left with the Choose
    // button.
    m_customName->setVisible(!name.isEmpty());
    m_customIcon->setVisible(!name.isEmpty());
    m_delayCaption->setText(AutoPasteSettingsModel::secondsCaption(m_settings.pasteBetweenSnippetPartsDelay()));
    m_restoreCaption->setText(AutoPasteSettingsModel::secondsCaption(m_settings.restorePateboardItemsDelay()));
}

} // namespace Quillet
