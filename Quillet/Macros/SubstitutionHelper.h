#pragma once

#include "Platform/Text/AttributedString.h"
#include "SnippetMacroReplacementAndPreviewViewMacro.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace Quillet {

class JtSnippetMacroInterpreter;
class MacroSnippet;

// Where a SubstitutionHelper reads macros and the clipboard.
struct SubstitutionEnvironment {
    JtSnippetMacroInterpreter* interpreter = nullptr; // null: the shared one
    // The clipboard's plain text, nothing when it holds none; empty: the system clipboard.
    std::function<std::optional<QString>()> clipboardText;
};

// One snippet text while the user answers its macros: the working text (macros written out),
// one answer per fill-in macro (macros sharing a label share one), and the finished text
// assembled from the answers. Main thread only.
class SubstitutionHelper : public QObject {
    Q_OBJECT
public:
    using Macro = SnippetMacroReplacementAndPreviewView::Macro;

    using Environment = SubstitutionEnvironment;

    // With `expandMacros`, snippet references are expanded and dates without a picker filled in
    // first. `snippet` is kept for the owner.
    SubstitutionHelper(const Platform::AttributedString& text, bool expandMacros, MacroSnippet* snippet,
                       Environment environment = {}, QObject* parent = nullptr);
    // The snippet's display text, expanded.
    explicit SubstitutionHelper(MacroSnippet& snippet, Environment environment = {},
                                QObject* parent = nullptr);

    MacroSnippet* snippet() const { return m_snippet; }
    const Platform::AttributedString& snippetMacroReplacementString() const { return m_text; }
    // A new text: the clipboard is read afresh and the answers start over.
    void setSnippetMacroReplacementString(const Platform::AttributedString& text);
    // Owned by this helper; replaced by each scan.
    const QList<Macro*>& allReplacementMacros() const { return m_macros; }
    bool containsMacrosThatDontNeedNotToBeFilledIn() const
    {
        return m_containsMacrosThatDontNeedToBeFilledIn;
    }
    bool containsClipboardMacro() const { return m_containsClipboardMacro; }
    bool containsMacrosThatNeedToBeFilledIn() const { return m_containsMacrosThatNeedToBeFilledIn; }
    const std::optional<QString>& currentClipboardContent() const { return m_currentClipboardContent; }

    void scanSnippetMacros();
    // The working text with every answer filled in. Macros that need no answer (cursor, special
    // keys): kept as macro text when `showAllMacros` is absent, removed when false, shown as
    // " [title] " when true. Clipboard macros: the clipboard's text (read once per text) when
    // `showClipboardContent`, else clipboardPlaceholder(). Inserted values are literal text
    // that no later macro pass reads.
    Platform::AttributedString buildReplacementString(std::optional<bool> showAllMacros,
                                                      bool showClipboardContent);

    static const QString& clipboardPlaceholder();

signals:
    void snippetMacroReplacementStringChanged();
    void allReplacementMacrosChanged();
    void containsMacrosThatDontNeedNotToBeFilledInChanged();
    void containsClipboardMacroChanged();
    void containsMacrosThatNeedToBeFilledInChanged();

private:
    // What replaces one place of the text; nothing leaves the macro as it is.
    std::optional<QString> replacement(const Macro& macro, std::optional<bool> showAllMacros,
                                       bool showClipboardContent);
    std::optional<QString> clipboardReplacement(std::optional<bool> showAllMacros, bool showClipboardContent);
    QString multipleChoiceText(const Macro& macro) const;
    std::optional<QString> readClipboard() const;
    void setContainsMacrosThatDontNeedToBeFilledIn(bool value);
    void setContainsClipboardMacro(bool value);

    JtSnippetMacroInterpreter& m_interpreter;
    std::function<std::optional<QString>()> m_clipboardText;
    MacroSnippet* m_snippet = nullptr;
    Platform::AttributedString m_text;
    QList<Macro*> m_macros;
    bool m_containsMacrosThatDontNeedToBeFilledIn = false;
    bool m_containsClipboardMacro = false;
    bool m_containsMacrosThatNeedToBeFilledIn = false;
    std::optional<QString> m_currentClipboardContent;
};

} // namespace Quillet
