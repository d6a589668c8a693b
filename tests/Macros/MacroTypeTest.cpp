/*
 * Pins down the fixed tables behind macro types and special key values: raw strings, titles, menu
 * order, shortcut digits and insertion templates. The raw strings are what stands in stored
 * snippet text, so changing one would make existing macros unreadable. Conversions from text
 * return no value for unknown input, and callers have to handle that case.
 */
#include "Quillet/Macros/MacroType.h"
#include "Quillet/Macros/SpecialKeyMacroValue.h"

#include <gtest/gtest.h>

using namespace Quillet;

TEST(MacroType, convertsOnlyItsExactRawValues)
{
    EXPECT_EQ(fromRawValue<MacroType>(QStringLiteral("specialKey")), MacroType::key);
    EXPECT_EQ(fromRawValue<MacroType>(QStringLiteral("textfield")), MacroType::textField);
    // The match is exact in case and spacing. The enumerator names themselves are refused too
    // where they differ from the raw value: key is written "specialKey" and textField "textfield".
    for (const char* wrong : {"key", "textField", "Date", "CURSOR", "", "date "})
        EXPECT_EQ(fromRawValue<MacroType>(QString::fromLatin1(wrong)), std::nullopt) << wrong;
    for (MacroType type : macroTypesInSearchOrder())
        EXPECT_EQ(fromRawValue<MacroType>(rawValue(type)), type);
}

TEST(MacroType, menuOrderGivesTheShortcutDigits)
{
    const auto& menu = allCases<MacroType>();
    EXPECT_EQ(menu.front(), MacroType::date);
    EXPECT_EQ(menu.back(), MacroType::clipboard);
    // Search order and menu order are two separate lists: the menu begins with date, the search
    // with textField.
    EXPECT_EQ(macroTypesInSearchOrder().front(), MacroType::textField);
    const QList<std::pair<MacroType, int>> digits{{MacroType::date, 1},    {MacroType::textField, 2},
                                                  {MacroType::options, 3}, {MacroType::key, 4},
                                                  {MacroType::cursor, 5},  {MacroType::snippet, 6},
                                                  {MacroType::clipboard, 7}};
    for (const auto& [type, digit] : digits) {
        EXPECT_EQ(keyboardShortcutDigit(type), digit) << rawValue(type).toStdString();
        // Qt numbers Key_0 to Key_9 in a row, so adding the digit gives the right key as long as
        // it stays below 10.
        EXPECT_EQ(keyboardShortcut(type), QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + digit))));
    }
}

TEST(MacroType, templatesOpenAndCloseWithTheTypeName)
{
    EXPECT_EQ(insertionTemplate(MacroType::clipboard), QStringLiteral("%clipboard%"));
    EXPECT_EQ(insertionTemplate(MacroType::cursor), QStringLiteral("%cursor%"));
    EXPECT_EQ(insertionTemplate(MacroType::options),
              QStringLiteral("%options:name=:default=0:name0=option 1:name1=option 2:options%"));
    for (MacroType type : macroTypesWithArguments()) {
        // The clipboard macro can take arguments, but its template is the bare "%clipboard%",
        // which has no ":" for the checks below to find.
        if (type == MacroType::clipboard)
            continue;
        const QString text = insertionTemplate(type);
        EXPECT_TRUE(text.startsWith(u'%' + rawValue(type) + u':')) << text.toStdString();
        EXPECT_TRUE(text.endsWith(u':' + rawValue(type) + u'%')) << text.toStdString();
    }
}

TEST(MacroType, listsAndTexts)
{
    EXPECT_FALSE(macroTypesWithArguments().contains(MacroType::cursor));
    // Cursor is the one type of the seven that takes no arguments.
    EXPECT_EQ(macroTypesWithArguments().size(), 6);
    EXPECT_EQ(macroTypesThatNeedToBeFilledIn(), (QList<MacroType>{MacroType::textField, MacroType::date, MacroType::options}));
    EXPECT_EQ(title(MacroType::key), QStringLiteral("Key"));
    EXPECT_EQ(title(MacroType::textField), QStringLiteral("Text"));
    EXPECT_EQ(helpText(MacroType::cursor), QStringLiteral("Puts the cursor at the location of this macro."));
    // The id is the raw string, not the title "Key" that is shown to the user.
    EXPECT_EQ(id(MacroType::key), QStringLiteral("specialKey"));
}

TEST(SpecialKeyMacroValue, rawValuesAndTitles)
{
    EXPECT_EQ(fromRawValue<SpecialKeyMacroValue>(QStringLiteral("delete")), SpecialKeyMacroValue::delete_);
    EXPECT_EQ(fromRawValue<SpecialKeyMacroValue>(QStringLiteral("space")), SpecialKeyMacroValue::space);
    // Here too only the exact raw string counts; the Return key, for one, is not found under
    // "enter".
    for (const char* wrong : {"Delete", "enter", "LeftArrow", "f13"})
        EXPECT_EQ(fromRawValue<SpecialKeyMacroValue>(QString::fromLatin1(wrong)), std::nullopt) << wrong;
    EXPECT_EQ(allCases<SpecialKeyMacroValue>().size(), 10u);
    EXPECT_EQ(allCases<SpecialKeyMacroValue>().front(), SpecialKeyMacroValue::backspace);
    EXPECT_EQ(title(SpecialKeyMacroValue::return_), QStringLiteral("⏎ (Return)"));
    EXPECT_EQ(title(SpecialKeyMacroValue::delete_), QStringLiteral("⌦ (Forward Delete)"));
    EXPECT_EQ(title(SpecialKeyMacroValue::space), QStringLiteral("␣ (Spacebar)"));
}
