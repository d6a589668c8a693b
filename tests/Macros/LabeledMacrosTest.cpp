/*
 * Checks how the interpreter treats macros that share a label across the snippets of a library.
 * Queries gather the macros of the active snippets by label and type, and replacements write a new
 * macro string back into the snippets that hold a match. A match can be made by label, by the
 * exact old macro string or by the place of one token. The fake library records texts and write
 * counts, so the tests can see what changed and what was left alone. The last test covers the
 * substring helpers, which count in characters.
 */
#include "FakeSnippetLibrary.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "Quillet/Macros/StringSubstring.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

using namespace Quillet;
using QuilletTest::FakeSnippet;
using QuilletTest::FakeSnippetLibrary;

namespace {

// The first two share label and type but differ in their default, so they are one labeled macro
// with two macro strings. The date repeats the label under another type, and the unnamed field has
// an empty label.
const QString kCity1 = QStringLiteral("%textfield:name=City:default=Perth:textfield%");
const QString kCity2 = QStringLiteral("%textfield:name=City:default=Rome:textfield%");
const QString kCityDate = QStringLiteral("%date:name=City:dateLength=short:timeLength=none:date%");
const QString kUnnamed = QStringLiteral("%textfield:name=:default=x:textfield%");
const QString kAge = QStringLiteral("%textfield:name=Age:textfield%");

class LabeledMacros : public testing::Test {
protected:
    LabeledMacros()
    {
        // The snippet holds four text fields in the order City, City, unnamed, Age. The expected
        // texts and lists below depend on that order.
        first = &library.add(QStringLiteral("a"), kCity1 + u' ' + kCity2 + u' ' + kUnnamed + u' ' + kAge);
        second = &library.add(QStringLiteral("b"), QStringLiteral("in ") + kCity2 + u' ' + kCityDate);
        trashed = &library.add(QStringLiteral("c"), QStringLiteral("%textfield:name=Zoo:textfield%"));
        // An inactive snippet stays in the library but must not take part in queries or
        // replacements.
        trashed->active = false;
    }

    // Declared before the interpreter, which gets its address, so the library is built first and
    // destroyed last.
    FakeSnippetLibrary library;
    FakeSnippet* first = nullptr;
    FakeSnippet* second = nullptr;
    FakeSnippet* trashed = nullptr;
    // The library is passed twice, once for each interface it implements.
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, &library, &library}};
};

} // namespace

TEST_F(LabeledMacros, macrosWithOneLabelAndTypeAreOneLabeledMacro)
{
    const QList<LabeledMacro> fields = interpreter.labeledMacros(MacroType::textField);
    ASSERT_EQ(fields.size(), 2);
    // Sorted by label; unnamed macros and inactive snippets are left out.
    EXPECT_EQ(fields[0].label, QStringLiteral("Age"));
    EXPECT_EQ(fields[1].label, QStringLiteral("City"));
    // Counts occurrences, not distinct strings: two in the first snippet and one in the second,
    // although kCity2 appears in both.
    EXPECT_EQ(fields[1].numberOfMacrosWithSameLabel, 3);
    EXPECT_EQ(fields[1].snippets, (QSet<MacroSnippet*>{first, second}));
    // Macro strings list the last macro of a text first.
    EXPECT_EQ(fields[1].macroString, kCity2);

    // The same label on another type is another labeled macro.
    const QList<LabeledMacro> dates = interpreter.labeledMacros(MacroType::date);
    ASSERT_EQ(dates.size(), 1);
    EXPECT_EQ(dates[0].macroString, kCityDate);
    // The label is the same, but the type is part of a labeled macro's identity.
    EXPECT_FALSE(dates[0] == fields[1]);

    // Each query refreshes the snippets' lists of macro strings.
    ASSERT_TRUE(second->macroStrings);
    EXPECT_EQ(*second->macroStrings, (QStringList{kCityDate, kCity2}));
}

TEST_F(LabeledMacros, macroStringsOfALabelAndOfAType)
{
    EXPECT_EQ(interpreter.macroStringForLabel(QStringLiteral("City"), MacroType::date), kCityDate);
    // Labels are matched with regard to case.
    EXPECT_EQ(interpreter.macroStringForLabel(QStringLiteral("city"), MacroType::textField), std::nullopt);
    // Zoo exists only in the inactive snippet, so it is not found.
    EXPECT_EQ(interpreter.macroStringForLabel(QStringLiteral("Zoo"), MacroType::textField), std::nullopt);

    // The first snippet gives its four fields from last to first, then the second gives its one.
    // The first flag drops duplicates and the second drops macros without a label.
    EXPECT_EQ(interpreter.allMacroStrings(MacroType::textField, false, false),
              (QStringList{kAge, kUnnamed, kCity2, kCity1, kCity2}));
    EXPECT_EQ(interpreter.allMacroStrings(MacroType::textField, false, true),
              (QStringList{kAge, kCity2, kCity1, kCity2}));
    // The order of the distinct strings is not part of the contract, so both lists are sorted
    // before they are compared.
    QStringList unique = interpreter.allMacroStrings(MacroType::textField, true, false);
    unique.sort();
    QStringList distinct{kUnnamed, kCity1, kCity2, kAge};
    distinct.sort();
    EXPECT_EQ(unique, distinct);
    library.add(QStringLiteral("clip"), QStringLiteral("%clipboard%"));
    // An active snippet now holds a clipboard macro, yet that type gives no macro strings.
    EXPECT_TRUE(interpreter.allMacroStrings(MacroType::clipboard, false, false).isEmpty());
}

TEST(LabeledMacroAttributes, readsKeysAndOptionNamesOfTheLabel)
{
    FakeSnippetLibrary library;
    library.add(QStringLiteral("s"),
                QStringLiteral("%options:name=Size:default=1:name0=S:name1=:name2=L:options%"));
    JtSnippetMacroInterpreter interpreter{
        JtSnippetMacroInterpreter::Environment{{}, {}, nullptr, &library, &library}};
    // The key nameX asks for the numbered option keys name0, name1 and so on. The empty name1 is
    // left out, and the label's own key "name" does not count as one of them.
    const QHash<QString, QString> expected{{QStringLiteral("default"), QStringLiteral("1")},
                                           {QStringLiteral("name0"), QStringLiteral("S")},
                                           {QStringLiteral("name2"), QStringLiteral("L")}};
    EXPECT_EQ(interpreter.labeledMacroAttributes({QStringLiteral("default"), QStringLiteral("nameX")},
                                                 QStringLiteral("Size"), MacroType::options),
              expected);
    // A later macro without the key removes what an earlier one set.
    library.add(QStringLiteral("t"), QStringLiteral("%options:name=Size:name0=M:options%"));
    const auto merged = interpreter.labeledMacroAttributes(
        {QStringLiteral("default"), QStringLiteral("nameX")}, QStringLiteral("Size"), MacroType::options);
    EXPECT_FALSE(merged.contains(QStringLiteral("default")));
    // For a key that both macros have, the later one wins: M replaces S.
    EXPECT_EQ(merged.value(QStringLiteral("name0")), QStringLiteral("M"));
}

TEST_F(LabeledMacros, renamingByLabelWritesOnlyTheChangedSnippets)
{
    const QString renamed = QStringLiteral("%textfield:name=Town:textfield%");
    interpreter.replaceLabeledMacrosInAllSnippets(renamed, MacroType::textField, QStringLiteral("City"),
                                                  std::nullopt);
    // Both City fields become the same string, whatever their old default was.
    EXPECT_EQ(first->text, renamed + u' ' + renamed + u' ' + kUnnamed + u' ' + kAge);
    // The date macro with the same label is of another type.
    EXPECT_EQ(second->text, QStringLiteral("in ") + renamed + u' ' + kCityDate);
    EXPECT_EQ(trashed->writes, 0);

    interpreter.replaceLabeledMacrosInAllSnippets(kAge, MacroType::textField, QStringLiteral("Nobody"),
                                                  std::nullopt);
    // The count is still 1: two replacements in one snippet took a single write, and a label
    // without a match caused none.
    EXPECT_EQ(first->writes, 1);
}

TEST_F(LabeledMacros, renamingByOldMacroStringOrByTokenLocation)
{
    const QString changed = QStringLiteral("%textfield:name=Country:textfield%");
    // An exact old macro string is narrower than a label: the other City field has a different
    // default and keeps its text.
    interpreter.replaceLabeledMacrosInAllSnippets(changed, MacroType::textField, std::nullopt, kCity1);
    EXPECT_EQ(first->text, changed + u' ' + kCity2 + u' ' + kUnnamed + u' ' + kAge);

    // One token, found by where its view last drew it: the second token of the first snippet.
    const auto tokens = first->attributedStringTextWithAttachmetns().attachments();
    const auto token = tokens.at(1).attachment.payloadAs<MacroTextAttachment>();
    // Does what a view does when it draws the token. The replacement relies on this position to
    // tell which token is meant, so it has to be set first.
    token->setLocation(tokens.at(1).position);
    (void)token->previewValue();
    const QString edited = QStringLiteral("%textfield:name=Street:textfield%");
    // With neither a label nor an old macro string, the token alone selects what is replaced.
    interpreter.replaceLabeledMacros(edited, MacroType::textField, std::nullopt, std::nullopt, token,
                                     {first});
    EXPECT_EQ(first->text, changed + u' ' + edited + u' ' + kUnnamed + u' ' + kAge);
    EXPECT_EQ(token->previewValue(), QStringLiteral("Street"));
}

TEST_F(LabeledMacros, renamingWithoutAnyCriterionChangesNothing)
{
    QuilletTest::StderrCapture log;
    interpreter.replaceLabeledMacros(kAge, MacroType::textField, std::nullopt, std::nullopt, nullptr,
                                     {first});
    EXPECT_EQ(first->writes, 0);
    // The snippet has four text fields, and four lines are expected for them.
    EXPECT_EQ(log.text().count(QStringLiteral("ERROR: #rjscdlll")), 4);
}

TEST(StringSubstring, countsUserPerceivedCharacters)
{
    const QString abc = QStringLiteral("abcdef");
    struct Case {
        QString string;
        // The range is half open and counts characters: 1 to 2 takes just the second character.
        qsizetype start, end;
        QString expected;
    };
    // Bounds outside the text are clamped, so -3 becomes 0 and 100 becomes 6. A start at or after
    // the end gives an empty string.
    const QList<Case> cases{
        {abc, -3, 2, QStringLiteral("ab")},
        {abc, 4, 100, QStringLiteral("ef")},
        {abc, 4, 2, QString()},
        {abc, 2, 2, QString()},
        {QString(), 0, 5, QString()},
        // A flag and an accented letter written with a combining mark are one character each.
        {QStringLiteral("🇦🇺e\u0301x"), 1, 2, QStringLiteral("e\u0301")},
        {QStringLiteral("🇦🇺e\u0301x"), 0, 1, QStringLiteral("🇦🇺")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(substring(c.string, c.start, c.end), c.expected)
            << c.string.toStdString() << ' ' << c.start;
    // Three characters, although the string has seven UTF-16 units: four for the flag, two for the
    // accented letter and one for x.
    EXPECT_EQ(characterCount(QStringLiteral("🇦🇺e\u0301x")), 3);
}
