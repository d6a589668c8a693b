/*
 * Checks the short texts that stand in for macros when a snippet is previewed, and which key
 * combinations count as known. The clock, locale, time zone and snippet titles are all supplied by
 * the fixture, so a date preview has one fixed answer. previewValue gives the text for a single
 * macro, and replacingMacrosWithTitles puts such texts in brackets inside a longer string.
 */
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/KeyCombination.h"
#include "Quillet/Macros/SnippetLookup.h"

#include "Platform/ManualClock.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace Quillet;

namespace {

class SnippetTable : public SnippetLookup {
public:
    std::optional<QString> snippetTitle(const QString& abbreviation) const override
    {
        const auto it = titles.constFind(abbreviation);
        return it == titles.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    std::optional<ReferencedSnippet> snippetContent(const QString&) const override { return std::nullopt; }
    QHash<QString, QString> titles{{QStringLiteral("sig"), QStringLiteral("Signature")}};
};

class MacroPreview : public testing::Test {
protected:
    MacroPreview() { clock->setNow(QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC)); }
    Platform::ScopedManualClock clock;
    SnippetTable snippets;
    // The interpreter is given the address of snippets, so it is declared after it: members are
    // built top to bottom and destroyed in reverse, and the table outlives its user.
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, &snippets}};
};

} // namespace

TEST_F(MacroPreview, previewTextByType)
{
    // A non-empty name wins over the fallback, which is the type's title or, for a date, the
    // formatted date with its math applied: the 9th plus one day gives "8/10/25". Modifier flags
    // add up bit by bit, so 1179648 is 1048576 for Command plus 131072 for Shift.
    const QList<std::pair<const char*, QString>> cases{
        {"%textfield:name=:default=x:textfield%", QStringLiteral("Text")},
        {"%textfield:name=Customer:textfield%", QStringLiteral("Customer")},
        {"%options:name=Size:default=0:name0=S:options%", QStringLiteral("Size")},
        {"%options:default=0:options%", QStringLiteral("Options")},
        {"%date:name=Due:dateLength=short:timeLength=none:date%", QStringLiteral("Due")},
        {"%date:dateLength=short:timeLength=none:math=1:mathType=days:date%", QStringLiteral("8/10/25")},
        {"%snippet:abbreviation=:snippet%", QStringLiteral("Snippet not set")},
        {"%snippet:abbreviation=nope:snippet%", QStringLiteral("Snippet not found")},
        {"%snippet:abbreviation=sig:snippet%", QStringLiteral("Signature")},
        {"%clipboard%", QStringLiteral("Clipboard")},
        {"%cursor%", QStringLiteral("Cursor")},
        {"%specialKey:value=return:specialKey%", QStringLiteral("⏎ (Return)")},
        {"%specialKey:code=x:specialKey%", QStringLiteral("Key")},
        {"%specialKey:modFlags=1.5:code=8:specialKey%", QStringLiteral("Key")},
        // A value that names no key still previews.
        {"%specialKey:value=f13:specialKey%", QStringLiteral("Key")},
        // Key code 0 is A on the stored layout; the stored Command flag is Ctrl here.
        {"%specialKey:specialKey%", QStringLiteral("A")},
        {"%specialKey:code=8:modFlags=1179648:specialKey%", QStringLiteral("Ctrl+Shift+C")},
        {"%specialKey:code=999:specialKey%", QStringLiteral("Key")},
        {"no macro", QStringLiteral("no macro")},
    };
    for (const auto& [macro, expected] : cases)
        EXPECT_EQ(interpreter.previewValue(QString::fromUtf8(macro)), expected) << macro;
    // A type passed in overrules the one the text itself would give.
    EXPECT_EQ(interpreter.previewValue(QStringLiteral("%textfield:name=n:textfield%"), MacroType::cursor),
              QStringLiteral("Cursor"));
}

TEST_F(MacroPreview, replacesMacrosWithBracketedTitles)
{
    QString text = QStringLiteral("Dear %textfield:name=n:textfield%, %cursor%");
    // The argument is changed in place and also returned, so both have to be checked.
    EXPECT_EQ(interpreter.replacingMacrosWithTitles(text), QStringLiteral("Dear [Text], [Cursor]"));
    EXPECT_EQ(text, QStringLiteral("Dear [Text], [Cursor]"));
    // Overlapping macros: the one that no longer fits is left out.
    QString overlapping = QStringLiteral("%date:x %clipboard%");
    EXPECT_EQ(interpreter.replacingMacrosWithTitles(overlapping), QStringLiteral("%date:x [Clipboard]"));
}

TEST(KeyCombination, onlyKnownKeysAndModifierBits)
{
    // Codes run from 0 to at most 0x7E with gaps such as 0x34, and flags may use bits 16 to 23
    // only. The negative flag value fails because its sign sets the bits above those. 1LL << 40
    // would become 0, a known code, if it were cut to 32 bits before the check.
    const QList<std::pair<KeyCombination, bool>> cases{
        {{0, 0}, true},          {{36, 1048576}, true}, {{0x7E, 0x00FF0000}, true}, {{0x34, 0}, false},
        {{127, 0}, false},       {{-1, 0}, false},      {{36, 1 << 24}, false},     {{36, 0x100}, false},
        {{36, -1048576}, false}, {{1LL << 40, 0}, false},
    };
    for (const auto& [combination, known] : cases)
        EXPECT_EQ(combination.isKnown(), known) << combination.code << " " << combination.modFlags;
}
