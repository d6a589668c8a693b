/*
 * Gives each macro kind its fixed strings, its menu shortcut and its place in the lists that the
 * macro code works from. Raw values and insertion templates are macro syntax and are returned
 * untranslated, while titles and help texts are looked up through Qt's translators on each call.
 * The shortcut is derived from the menu order held in EnumCases, whereas the three lists at the
 * end keep an order of their own. A new kind therefore needs an entry in each switch, in EnumCases
 * and in the lists that apply to it.
 */
#include "MacroType.h"

#include <QCoreApplication>

namespace Quillet {

QString rawValue(MacroType type)
{
    switch (type) {
    case MacroType::textField: return QStringLiteral("textfield");
    case MacroType::options: return QStringLiteral("options");
    case MacroType::date: return QStringLiteral("date");
    case MacroType::snippet: return QStringLiteral("snippet");
    case MacroType::clipboard: return QStringLiteral("clipboard");
    case MacroType::cursor: return QStringLiteral("cursor");
    // The written name differs from the enumerator. The template in insertionTemplate opens and
    // closes with this same word, so the two have to change together.
    case MacroType::key: return QStringLiteral("specialKey");
    }
    return {};
}

// QT_TRANSLATE_NOOP only marks a literal for extraction and yields it unchanged; the lookup
// happens in the single translate call at the end. The context "MacroType" must be the same in
// both places, or the translation is not found.
QString title(MacroType type)
{
    const char* text = "";
    switch (type) {
    case MacroType::textField: text = QT_TRANSLATE_NOOP("MacroType", "Text"); break;
    case MacroType::options: text = QT_TRANSLATE_NOOP("MacroType", "Options"); break;
    case MacroType::date: text = QT_TRANSLATE_NOOP("MacroType", "Date"); break;
    case MacroType::snippet: text = QT_TRANSLATE_NOOP("MacroType", "Snippet"); break;
    case MacroType::clipboard: text = QT_TRANSLATE_NOOP("MacroType", "Clipboard"); break;
    case MacroType::cursor: text = QT_TRANSLATE_NOOP("MacroType", "Cursor"); break;
    case MacroType::key: text = QT_TRANSLATE_NOOP("MacroType", "Key"); break;
    }
    return QCoreApplication::translate("MacroType", text);
}

QString symbolName(MacroType type)
{
    switch (type) {
    case MacroType::textField: return QStringLiteral("textbox");
    case MacroType::options: return QStringLiteral("list.bullet.rectangle");
    case MacroType::date: return QStringLiteral("calendar");
    case MacroType::snippet: return QStringLiteral("doc.plaintext");
    case MacroType::clipboard: return QStringLiteral("doc.on.clipboard");
    case MacroType::cursor: return QStringLiteral("text.cursor");
    case MacroType::key: return QStringLiteral("keyboard");
    }
    return {};
}

QString helpText(MacroType type)
{
    // QT_TRANSLATE_NOOP3 expands to a braced pair of source text and comment, so the fields must
    // stay in this order for the assignments below to work.
    struct Entry {
        const char* source;
        const char* comment;
    };
    Entry entry{"", ""};
    switch (type) {
    case MacroType::textField:
        entry = QT_TRANSLATE_NOOP3("MacroType", "When using the snippet, Quillet will prompt you to fill in a text field.",
                                   "Helper text for textfield macro");
        break;
    case MacroType::options:
        entry = QT_TRANSLATE_NOOP3("MacroType", "When using the snippet, Quillet will present you predefined options to choose from.",
                                   "Helper text for options macro");
        break;
    case MacroType::date:
        entry = QT_TRANSLATE_NOOP3("MacroType", "Inserts the current date and time or a date in the future or past.",
                                   "Helper text for date and time macro");
        break;
    case MacroType::snippet:
        entry = QT_TRANSLATE_NOOP3("MacroType", "Inserts the content of another snippet.",
                                   "Helper text for snippet macro");
        break;
    case MacroType::clipboard:
        entry = QT_TRANSLATE_NOOP3("MacroType", "Inserts the current content from the clipboard.",
                                   "Helper text for clipboard macro");
        break;
    case MacroType::cursor:
        entry = QT_TRANSLATE_NOOP3("MacroType", "Puts the cursor at the location of this macro.",
                                   "Helper text for cursor macro");
        break;
    case MacroType::key:
        entry = QT_TRANSLATE_NOOP3("MacroType", "Performs a key press or key combination at the location of this macro.",
                                   "Helper text for special key macro");
        break;
    }
    // The comment takes part in the lookup as the disambiguation, so rewording a helper comment
    // detaches existing translations just as rewording the text would.
    return QCoreApplication::translate("MacroType", entry.source, entry.comment);
}

QString insertionTemplate(MacroType type)
{
    switch (type) {
    case MacroType::textField: return QStringLiteral("%textfield:name=:default=:textfield%");
    // Option numbers count from zero: default=0 ticks name0, so a freshly inserted macro starts
    // with "option 1" chosen.
    case MacroType::options: return QStringLiteral("%options:name=:default=0:name0=option 1:name1=option 2:options%");
    case MacroType::date:
        return QStringLiteral("%date:dateLength=short:timeLength=short:math=0:mathType=days:showPicker=0:date%");
    case MacroType::snippet: return QStringLiteral("%snippet:abbreviation=:snippet%");
    case MacroType::clipboard: return QStringLiteral("%clipboard%");
    case MacroType::cursor: return QStringLiteral("%cursor%");
    case MacroType::key: return QStringLiteral("%specialKey:value=return:specialKey%");
    }
    return {};
}

// The digit is the one-based position in the menu order: date at index 0 gives 1, options at index
// 2 gives 3, clipboard at index 6 gives 7. Moving an entry in EnumCases therefore changes the
// shortcuts of its neighbours too.
int keyboardShortcutDigit(MacroType type)
{
    const auto& menuOrder = allCases<MacroType>();
    for (size_t i = 0; i < menuOrder.size(); ++i) {
        if (menuOrder[i] == type)
            return int(i) + 1;
    }
    // Reached only by a kind that EnumCases does not list; keyboardShortcut would then yield
    // Ctrl+0.
    return 0;
}

QKeySequence keyboardShortcut(MacroType type)
{
    // Qt's digit key codes are consecutive, so adding the digit to Key_0 gives the key itself: 3
    // for options becomes Key_3.
    return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + keyboardShortcutDigit(type))));
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. A caller that needs a subset has to copy it first, as allTypesBut in
// SubstitutionHelper.cpp does.
const QList<MacroType>& macroTypesInSearchOrder()
{
    static const QList<MacroType> types{MacroType::textField, MacroType::options, MacroType::date,
                                        MacroType::snippet,   MacroType::clipboard, MacroType::cursor,
                                        MacroType::key};
    return types;
}

const QList<MacroType>& macroTypesWithArguments()
{
    static const QList<MacroType> types{MacroType::textField, MacroType::options,   MacroType::date,
                                        MacroType::snippet,   MacroType::clipboard, MacroType::key};
    return types;
}

// SubstitutionHelper uses this list for two decisions: which macros may share one answer through
// their label, and whether the text needs user input at all. Adding a kind here changes both.
const QList<MacroType>& macroTypesThatNeedToBeFilledIn()
{
    static const QList<MacroType> types{MacroType::textField, MacroType::date, MacroType::options};
    return types;
}

} // namespace Quillet
