#pragma once

#include "Platform/Text/AttributedString.h"
#include "Quillet/Macros/SubstitutionHelper.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace Quillet {

class SettingsController;

namespace SnippetMacroReplacementAndPreviewView {
class MacroOption;
}

// The state and rules of the fill-in form, in its own window or inside the editor: one row per
// macro that needs an answer, the control with the keyboard focus, the live preview, the
// buttons offered and what each does. The window binds to it; the actions go to the host.
class SnippetMacroReplacementAndPreviewModel : public QObject {
    Q_OBJECT
public:
    using Macro = SnippetMacroReplacementAndPreviewView::Macro;
    using MacroOption = SnippetMacroReplacementAndPreviewView::MacroOption;

    // What the host does when the form ends; an action left empty is not offered.
    struct Actions {
        // "Paste Now", with the final text (macros that need no answer kept as macro text).
        std::function<void(const Platform::AttributedString&)> pasteNow;
        // "Copy and Close" and "Copy Snippet", with the text in its preview form.
        std::function<void(const Platform::AttributedString&)> copy;
        std::function<void()> cancel;
        // "Edit": open the snippet the text came from.
        std::function<void()> showSourceSnippet;
    };

    enum class Button { cancel, edit, pasteNow, copyAndClose, copySnippet };

    SnippetMacroReplacementAndPreviewModel(std::unique_ptr<SubstitutionHelper> helper,
                                           bool isBeingDisplayedWithinSnitppetEditor,
                                           SettingsController& settings, Actions actions,
                                           QObject* parent = nullptr);
    ~SnippetMacroReplacementAndPreviewModel() override;

    SubstitutionHelper& substitutionHelper() { return *m_helper; }
    bool isBeingDisplayedWithinSnitppetEditor() const { return m_withinEditor; }

    // The macros that get a row (text fields, options, dates), in the order of the text.
    QList<Macro*> rows() const;
    static bool hasRow(const Macro& macro);
    bool containsMacrosThatNeedToBeFilledIn() const;

    // A macro's id, or an option's id for an options macro; nothing when no control has it.
    const std::optional<QUuid>& focusedMacroControl() const { return m_focusedMacroControl; }
    void setFocusedMacroControl(const std::optional<QUuid>& control);

    // When the form is shown: fresh answers, the focus on the first control, a new preview.
    void refreshMacros();
    // A new text to fill in (the editor's selection changed); nothing keeps the old text.
    void loadSnippet(const std::optional<Platform::AttributedString>& text);
    void focusFirstMacro();
    void updatePreview();
    // A refresh 0.1 s later, for typing: every change schedules its own.
    void updatePreviewShortly();
    const std::optional<Platform::AttributedString>& previewSnippedText() const { return m_preview; }

    // The preview section and its two check boxes, bound to the preferences.
    bool isPreviewExpanded() const;
    void setPreviewExpanded(bool expanded);
    bool offersAllMacrosToggle() const;
    bool offersClipboardToggle() const;
    bool showAllMacros() const;
    void setShowAllMacros(bool show);
    bool showClipboardContent() const;
    void setShowClipboardContent(bool show);

    // The buttons, left to right; the last one is the one Return presses.
    QList<Button> buttons() const;
    Button defaultButton() const;
    void press(Button button);

    // A click or Space on an option: single choice chooses it, multiple choice toggles it.
    void choose(Macro& macro, MacroOption& option);
    static bool isChosen(const Macro& macro, const MacroOption& option);

    // The text Paste Now hands over, and the text the copy actions write.
    Platform::AttributedString finalText();
    Platform::AttributedString copiedText();

    bool showCopyConfirmation() const { return m_showCopyConfirmation; }
    void hideCopyConfirmation();

    // Once an action has ended the form, later refreshes and presses do nothing.
    bool hasEnded() const { return m_ended; }

signals:
    void macrosChanged();
    void focusedMacroControlChanged();
    void previewChanged();
    // The preferences or flags that decide the preview section's check boxes changed.
    void previewOptionsChanged();
    void copyConfirmationChanged();
    void ended();

private:
    void watchAnswers();
    void end();
    void setShowCopyConfirmation(bool show);
    std::optional<bool> previewMode() const;

    std::unique_ptr<SubstitutionHelper> m_helper;
    const bool m_withinEditor;
    SettingsController& m_settings;
    Actions m_actions;
    std::optional<QUuid> m_focusedMacroControl;
    std::optional<Platform::AttributedString> m_preview;
    bool m_showCopyConfirmation = false;
    bool m_ended = false;
};

} // namespace Quillet
