#pragma once

#include "FoundMacro.h"
#include "JtDateToken.h"
#include "LabeledMacro.h"
#include "MacroProcessingResult.h"
#include "MacroType.h"

#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttributes.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace Platform {
class Calendar;
class DateFormatter;
}

namespace Quillet {

class MacroSnippet;
class MacroSnippetLibrary;
class MacroTextAttachment;
class SettingsController;
class SnippetLookup;

// One object of a custom date format as the format editor's token field shows it: typed text
// or a token.
using TokenFieldObject = std::variant<QString, JtDateToken>;

// The macro language on text: finding macros, reading and rewriting their arguments, dates
// and preview texts. Main thread only.
class JtSnippetMacroInterpreter {
public:
    // The application reads its library and preferences. A display-only interpreter shows a
    // file from outside: it reaches neither, builds every label from the macro alone and
    // writes no log line of its own.
    enum class Reach { application, displayOnly };

    struct Environment {
        QString localeIdentifier;   // empty: the first of the user's preferred languages
        QString timeZoneIdentifier; // empty: the system's zone
        const SettingsController* settings = nullptr; // null: the shared preferences
        const SnippetLookup* snippets = nullptr;      // null: no snippet is found
        MacroSnippetLibrary* library = nullptr;       // null: the library holds no snippet
        Reach reach = Reach::application;
    };

    JtSnippetMacroInterpreter();
    explicit JtSnippetMacroInterpreter(Environment environment);
    ~JtSnippetMacroInterpreter();
    JtSnippetMacroInterpreter(const JtSnippetMacroInterpreter&) = delete;
    JtSnippetMacroInterpreter& operator=(const JtSnippetMacroInterpreter&) = delete;

    static JtSnippetMacroInterpreter& shared();

    // The library hands in its look-up once it is loaded.
    void setSnippetLookup(const SnippetLookup* snippets);
    void setSnippetLibrary(MacroSnippetLibrary* library);

    // The characters reserved by the syntax.
    static QString macroSyntaxControlSymbols() { return QStringLiteral("%=:"); }

    // Syntax. Ranges count UTF-16 code units.
    // The macros of `text`, the last one in the text first.
    QList<FoundMacro> findMacros(const QString& text) const;
    // The same for a rich text, where no macro contains text marked literal (LiteralText):
    // outside text that was put into a snippet is never read as macro syntax.
    QList<FoundMacro> findMacros(const Platform::AttributedString& text) const;
    // Without snippet macros, the first one in the text first.
    QList<FoundMacro> findMacrosExceptSnippets(const QString& text) const;
    QList<FoundMacro> findMacrosExceptSnippets(const Platform::AttributedString& text) const;
    // The macro strings in the order of findMacros.
    QStringList macroStrings(const QString& text) const;
    std::optional<MacroType> macroType(const QString& macroString) const;
    // The unescaped value of `key`; nothing when the key or the ":" after its value is missing.
    std::optional<QString> attributeValue(const QString& key, const QString& macroString) const;
    QString settingAttributeValue(const QString& value, const QString& key, const QString& macroString,
                                  bool escape) const;
    // Nothing when there was nothing to remove.
    std::optional<QString> removingAttribute(const QString& key, const QString& macroString) const;

    // Expansion. Token mode (`useAttachments`) turns each macro into a MacroTextAttachment;
    // expansion mode replaces macros by their values and reports the cursor, the special keys
    // and the macros that need input. Macros of `typesToSkip` stay (date macros are removed in
    // expansion mode). `attributes` go to the first token made. Changes `text` in place.
    MacroProcessingResult processMacros(Platform::AttributedString& text,
                                        const std::optional<Platform::TextAttributes>& attributes,
                                        bool useAttachments, const QList<MacroType>& typesToSkip,
                                        bool ignoreDatePicker);

    // Dates.
    QString formattedDate(const QString& macroString, const QDateTime& date, bool applyMath);
    QDateTime applyingDateMath(const QString& macroString, const QDateTime& date) const;
    QString formattedDateWithCustomFormat(const QString& format, const QDateTime& date);
    QList<TokenFieldObject> tokenFieldObjects(const QString& format) const;

    // Preview texts. A missing type is taken from macroType. Display-only: a snippet macro
    // shows its abbreviation, a key macro only its named key.
    QString previewValue(const QString& macroString, std::optional<MacroType> type = std::nullopt);
    // Every macro replaced by "[" + its type's title + "]"; changes `text` and returns it.
    QString replacingMacrosWithTitles(QString& text) const;

    // Snippet references. Replaces each snippet macro by the content of the snippet its
    // "abbreviation" names, following references in inserted content `depth` more times; a
    // reference to no snippet, to an empty abbreviation or to one already inserted is removed.
    // `prepareImages` fits the images of inserted image snippets into 128 by 128. Changes
    // `text` in place and returns it.
    Platform::AttributedString& expandSnippetMacros(Platform::AttributedString& text, const QSet<QString>& visited,
                                                    int depth, bool prepareImages);

    // The library's snippet of a record (see MacroSnippetLibrary::snippetOf).
    MacroSnippet* librarySnippet(QObject* record);

    // Labeled macros across the active snippets of the library. Each query refreshes the
    // snippets' lists of macro strings.
    // Sorted by label.
    QList<LabeledMacro> labeledMacros(MacroType type);
    std::optional<QString> macroStringForLabel(const QString& label, MacroType type);
    QStringList allMacroStrings(MacroType type, bool unique, bool onlyLabeled);
    // "nameX" in `keys` stands for the option names "name0", "name1", ...
    QHash<QString, QString> labeledMacroAttributes(const QStringList& keys, const QString& label, MacroType type);
    // Gives the matching tokens of `type` in the snippets' editor texts `newMacroString`: those
    // with `oldMacroString` when given, else the token `attachment` (by its location), else
    // those with `label`. Changed snippets store their text again. Gives how many tokens
    // took the new string.
    int replaceLabeledMacros(const QString& newMacroString, MacroType type, const std::optional<QString>& label,
                              const std::optional<QString>& oldMacroString,
                              const std::shared_ptr<MacroTextAttachment>& attachment,
                              const QList<MacroSnippet*>& snippets);
    int replaceLabeledMacrosInAllSnippets(const QString& newMacroString, MacroType type,
                                           const std::optional<QString>& label,
                                           const std::optional<QString>& oldMacroString);

private:
    struct SnippetMacroStrings {
        MacroSnippet* snippet;
        QStringList macroStrings;
    };
    // The active snippets with their macro strings, which each snippet also keeps.
    QList<SnippetMacroStrings> activeSnippetMacroStrings();
    // The macro strings of `type` labeled `label`, in search order.
    QStringList labeledMacroStrings(const QString& label, MacroType type);

    // The macros found in each stretch of `text` on its own.
    QList<FoundMacro> findMacrosInStretches(const QString& text, const QList<TextRange>& stretches) const;

    QString localeIdentifier() const;
    Platform::DateFormatter& dateAndTimeFormatter();
    const Platform::Calendar& calendar() const;
    QString styledDate(const QDateTime& date);
    QString specialKeyPreview(const QString& macroString) const;
    QString snippetPreview(const QString& macroString) const;

    Environment m_environment;
    std::unique_ptr<Platform::DateFormatter> m_dateAndTimeFormatter;
    mutable std::unique_ptr<Platform::Calendar> m_calendar;
};

} // namespace Quillet
