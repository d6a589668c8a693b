/*
 * Holds the state behind a fill-in form: the macros to answer, the preview built from them, the
 * focused control and the buttons on offer. Answers arrive as signals from the macros and lead to
 * a new preview, after a short delay for text and options, at once for dates. The same class
 * serves the snippet editor and the expansion's window; the flag given at construction decides the
 * buttons and whether the preview can be folded. In the window a press ends the form, and from
 * then on further presses are ignored and the preview stays as it is.
 */
#include "SnippetMacroReplacementAndPreviewModel.h"

#include "Platform/Dispatch.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Macros/SnippetMacroReplacementAndPreviewViewMacroOption.h"

#include <QPointer>

namespace Quillet {

namespace {

constexpr double previewRefreshDelay = 0.1;
constexpr double copyConfirmationDuration = 3.1;

} // namespace

SnippetMacroReplacementAndPreviewModel::SnippetMacroReplacementAndPreviewModel(
    std::unique_ptr<SubstitutionHelper> helper, bool isBeingDisplayedWithinSnitppetEditor,
    SettingsController& settings, Actions actions, QObject* parent)
    : QObject(parent), m_helper(std::move(helper)), m_withinEditor(isBeingDisplayedWithinSnitppetEditor),
      m_settings(settings), m_actions(std::move(actions))
{
    // The list may hold new macros now, so they are connected before views are told to rebuild
    // their rows.
    connect(m_helper.get(), &SubstitutionHelper::allReplacementMacrosChanged, this, [this] {
        watchAnswers();
        emit macrosChanged();
    });
    connect(m_helper.get(), &SubstitutionHelper::containsMacrosThatDontNeedNotToBeFilledInChanged, this,
            &SnippetMacroReplacementAndPreviewModel::previewOptionsChanged);
    connect(m_helper.get(), &SubstitutionHelper::containsClipboardMacroChanged, this,
            &SnippetMacroReplacementAndPreviewModel::previewOptionsChanged);
    // The helper can already hold macros here, for which no change signal would come.
    watchAnswers();
}

SnippetMacroReplacementAndPreviewModel::~SnippetMacroReplacementAndPreviewModel() = default;

bool SnippetMacroReplacementAndPreviewModel::hasRow(const Macro& macro)
{
    return macro.type() == MacroType::textField || macro.type() == MacroType::options ||
           macro.type() == MacroType::date;
}

QList<SnippetMacroReplacementAndPreviewModel::Macro*> SnippetMacroReplacementAndPreviewModel::rows() const
{
    // Keeps the helper's order. A macro of any other type gets no row, though the helper still has
    // it when it builds the text.
    QList<Macro*> rows;
    for (Macro* macro : m_helper->allReplacementMacros())
        if (hasRow(*macro))
            rows.append(macro);
    return rows;
}

bool SnippetMacroReplacementAndPreviewModel::containsMacrosThatNeedToBeFilledIn() const
{
    return m_helper->containsMacrosThatNeedToBeFilledIn();
}

void SnippetMacroReplacementAndPreviewModel::watchAnswers()
{
    for (Macro* macro : m_helper->allReplacementMacros()) {
        connect(macro, &Macro::userTextChanged, this,
                &SnippetMacroReplacementAndPreviewModel::updatePreviewShortly);
        connect(macro, &Macro::userOptionChanged, this,
                &SnippetMacroReplacementAndPreviewModel::updatePreviewShortly);
        // A date is picked, not typed: its preview follows at once.
        connect(macro, &Macro::userDateChanged, this, &SnippetMacroReplacementAndPreviewModel::updatePreview);
    }
}

void SnippetMacroReplacementAndPreviewModel::setFocusedMacroControl(const std::optional<QUuid>& control)
{
    // Setting the same control again is silent, so a view that reports its focus back in answer to
    // the signal starts no loop.
    if (m_focusedMacroControl == control)
        return;
    m_focusedMacroControl = control;
    emit focusedMacroControlChanged();
}

void SnippetMacroReplacementAndPreviewModel::refreshMacros()
{
    // Scanning comes first: the focus is chosen from the list of macros it leaves behind.
    m_helper->scanSnippetMacros();
    focusFirstMacro();
    updatePreview();
}

void SnippetMacroReplacementAndPreviewModel::loadSnippet(
    const std::optional<Platform::AttributedString>& text)
{
    setShowCopyConfirmation(false);
    // Without a text the earlier snippet stays loaded; only the copy confirmation has gone.
    if (!text)
        return;
    m_helper->setSnippetMacroReplacementString(*text);
    // With the preview next to the editor's text, the focused control is left as it was.
    if (!m_settings.showPreviewNextToEditorText())
        focusFirstMacro();
    updatePreview();
}

void SnippetMacroReplacementAndPreviewModel::focusFirstMacro()
{
    const QList<Macro*>& macros = m_helper->allReplacementMacros();
    if (macros.isEmpty()) {
        setFocusedMacroControl(std::nullopt);
        return;
    }
    const Macro& first = *macros.first();
    // An options macro has one control for each option, known by the option's id, so the first
    // option takes the focus. With no options there is nothing to focus and the value is cleared.
    if (first.type() == MacroType::options) {
        setFocusedMacroControl(first.optionComontents().isEmpty()
                                   ? std::nullopt
                                   : std::optional<QUuid>(first.optionComontents().first()->id()));
        return;
    }
    setFocusedMacroControl(first.id());
}

std::optional<bool> SnippetMacroReplacementAndPreviewModel::previewMode() const
{
    // Holds a value in every case; the type is optional because buildReplacementString() also
    // accepts none, which finalText() passes.
    return m_settings.showAllMacrosInPreview();
}

void SnippetMacroReplacementAndPreviewModel::updatePreview()
{
    if (m_ended)
        return;
    // Both settings are read anew for each build, so the toggles below only store their value and
    // call this method.
    m_preview =
        m_helper->buildReplacementString(previewMode(), m_settings.showClipboardContentInReplacementView());
    emit previewChanged();
}

void SnippetMacroReplacementAndPreviewModel::updatePreviewShortly()
{
    // The form may have ended, or be gone, by the time the refresh runs.
    const QPointer<SnippetMacroReplacementAndPreviewModel> self(this);
    // Each call schedules a refresh of its own, and a refresh reads the answers as they are when
    // it runs, not when it was asked for. The guard is what lets the step use the pointer without
    // testing it.
    Platform::Dispatch::mainAfter(previewRefreshDelay,
                                  Platform::Guard([self] { return self && !self->m_ended; }),
                                  [self] { self->updatePreview(); });
}

bool SnippetMacroReplacementAndPreviewModel::isPreviewExpanded() const
{
    return m_withinEditor || m_settings.showMacroReplacementPreviewInReplacementView();
}

void SnippetMacroReplacementAndPreviewModel::setPreviewExpanded(bool expanded)
{
    // Within the editor the preview counts as open whatever the setting says, so folding is
    // refused and the stored value stays untouched.
    if (m_withinEditor || expanded == isPreviewExpanded())
        return;
    m_settings.setShowMacroReplacementPreviewInReplacementView(expanded);
    emit previewOptionsChanged();
    if (expanded)
        updatePreview();
}

bool SnippetMacroReplacementAndPreviewModel::offersAllMacrosToggle() const
{
    return isPreviewExpanded() && m_helper->containsMacrosThatDontNeedNotToBeFilledIn();
}

bool SnippetMacroReplacementAndPreviewModel::offersClipboardToggle() const
{
    return isPreviewExpanded() && m_helper->containsClipboardMacro();
}

bool SnippetMacroReplacementAndPreviewModel::showAllMacros() const
{
    return m_settings.showAllMacrosInPreview();
}

void SnippetMacroReplacementAndPreviewModel::setShowAllMacros(bool show)
{
    m_settings.setShowAllMacrosInPreview(show);
    updatePreview();
}

bool SnippetMacroReplacementAndPreviewModel::showClipboardContent() const
{
    return m_settings.showClipboardContentInReplacementView();
}

void SnippetMacroReplacementAndPreviewModel::setShowClipboardContent(bool show)
{
    m_settings.setShowClipboardContentInReplacementView(show);
    updatePreview();
}

QList<SnippetMacroReplacementAndPreviewModel::Button> SnippetMacroReplacementAndPreviewModel::buttons() const
{
    if (m_withinEditor)
        return {Button::copySnippet};
    QList<Button> buttons{Button::cancel};
    if (m_actions.showSourceSnippet)
        buttons.append(Button::edit);
    // Has to stay last, since defaultButton() takes the end of the list. With a source snippet and
    // automatic paste enabled the list is cancel, edit, pasteNow.
    buttons.append(m_settings.autoPasteIsEnabled() ? Button::pasteNow : Button::copyAndClose);
    return buttons;
}

SnippetMacroReplacementAndPreviewModel::Button SnippetMacroReplacementAndPreviewModel::defaultButton() const
{
    // The list has at least one button in either mode, which last() requires.
    return buttons().last();
}

void SnippetMacroReplacementAndPreviewModel::press(Button button)
{
    // Ignores a second press, and also a button that is not on offer at this moment, such as
    // cancel within the editor.
    if (m_ended || !buttons().contains(button))
        return;
    switch (button) {
    case Button::cancel:
        // Ends the form before running the callback, here and in the next three cases, so that
        // listeners of ended() can close the window before the focus goes back to the target.
        end();
        if (m_actions.cancel)
            m_actions.cancel();
        break;
    case Button::edit:
        end();
        // Needs no test for null: buttons() offers edit only when this callback is set.
        m_actions.showSourceSnippet();
        break;
    case Button::pasteNow: {
        // Built before end(), while the form still stands, because listeners of ended() may close
        // it.
        const Platform::AttributedString text = finalText();
        end();
        if (m_actions.pasteNow)
            m_actions.pasteNow(text);
        break;
    }
    case Button::copyAndClose: {
        const Platform::AttributedString text = copiedText();
        end();
        if (m_actions.copy)
            m_actions.copy(text);
        break;
    }
    case Button::copySnippet:
        // The editor's form stays; only its confirmation comes and goes.
        if (m_actions.copy)
            m_actions.copy(copiedText());
        setShowCopyConfirmation(true);
        Platform::Dispatch::mainAfter(copyConfirmationDuration, this, [this] { hideCopyConfirmation(); });
        break;
    }
}

void SnippetMacroReplacementAndPreviewModel::end()
{
    // Set before the signal: closing the window in answer to it asks hasEnded(), and a false there
    // would press cancel on top of the button just pressed.
    m_ended = true;
    emit ended();
}

void SnippetMacroReplacementAndPreviewModel::choose(Macro& macro, MacroOption& option)
{
    if (macro.isMultipleChoice())
        option.setIsChecked(!option.isChecked());
    // Done for both kinds. With several choices the check marks carry the answer, and this only
    // records the title last touched, even one just unchecked.
    macro.setUserOption(option.title());
    // Choosing the chosen option again changes no value but is still an answer.
    updatePreviewShortly();
}

bool SnippetMacroReplacementAndPreviewModel::isChosen(const Macro& macro, const MacroOption& option)
{
    // A single choice is compared by title, so it is kept as text and not as a reference to one
    // option.
    return macro.isMultipleChoice() ? option.isChecked() : macro.userOption() == option.title();
}

Platform::AttributedString SnippetMacroReplacementAndPreviewModel::finalText()
{
    // No preview mode is passed, so what is pasted does not depend on the preview's setting for
    // showing all macros. The clipboard's content goes in even when the preview hides it.
    return m_helper->buildReplacementString(std::nullopt, true);
}

Platform::AttributedString SnippetMacroReplacementAndPreviewModel::copiedText()
{
    // Unlike finalText(), this follows the preview's setting for all macros; the clipboard's
    // content is still filled in regardless of its toggle.
    return m_helper->buildReplacementString(previewMode(), true);
}

void SnippetMacroReplacementAndPreviewModel::setShowCopyConfirmation(bool show)
{
    // A timer that fires after loadSnippet() has already taken the confirmation down ends here
    // without a signal.
    if (m_showCopyConfirmation == show)
        return;
    m_showCopyConfirmation = show;
    emit copyConfirmationChanged();
}

void SnippetMacroReplacementAndPreviewModel::hideCopyConfirmation()
{
    setShowCopyConfirmation(false);
}

} // namespace Quillet
