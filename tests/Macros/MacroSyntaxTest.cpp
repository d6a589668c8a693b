/*
 * Checks the text level of macros: finding them in a string, telling their type, and reading,
 * writing and removing their attributes. findMacros returns locations and lengths from the end of
 * the text to its start, so a caller can replace each one without moving those still to come.
 * Attribute edits return a new string and leave the macro passed in as it was. Settings matter
 * only for the debug mode, which decides whether an unterminated macro is logged.
 */
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include "tests/Preferences/SettingsTestSupport.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

using namespace Quillet;

namespace {

struct FindCase {
    const char* text;
    QList<FoundMacro> expected;
};

FoundMacro macro(qsizetype location, qsizetype length, MacroType type) { return FoundMacro{{location, length}, type}; }

class MacroSyntax : public testing::Test {
protected:
    QuilletTest::SettingsFiles files;
    // The controller is made from files, and the interpreter gets a raw pointer to the controller,
    // so the three members must keep this order for construction and for destruction in reverse.
    std::unique_ptr<SettingsController> settings = files.makeController();
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{{}, {}, settings.get(), nullptr}};
};

} // namespace

TEST_F(MacroSyntax, findsMacrosLastFirst)
{
    // Locations and lengths count UTF-16 units, not visible characters. In the emoji case "é"
    // takes one unit, "%cursor%" eight and the emoji two, so the clipboard macro starts at 1 + 8 +
    // 2 = 11.
    const QList<FindCase> cases{
        {"%cursor%", {macro(0, 8, MacroType::cursor)}},
        {"abc", {}},
        {"", {}},
        {"%", {}},
        {"%textfield:name=a:textfield% %cursor%",
         {macro(29, 8, MacroType::cursor), macro(0, 28, MacroType::textField)}},
        // "%clipboard%" anywhere makes "%" the end of every macro with arguments.
        {"%date:x %clipboard%", {macro(8, 11, MacroType::clipboard), macro(0, 9, MacroType::date)}},
        {"%date:x %cursor%", {macro(8, 8, MacroType::cursor)}},
        // The closing "%" of one macro may open the next.
        {"%cursor%cursor%", {macro(7, 8, MacroType::cursor), macro(0, 8, MacroType::cursor)}},
        {"%date:dateLength=short", {}},
        // The start token also matches a longer name; the type then reads as none.
        {"%dates:x:date%", {macro(0, 14, MacroType::date)}},
        {"é%cursor%😀%clipboard:pasteText=1:clipboard%",
         {macro(11, 33, MacroType::clipboard), macro(1, 8, MacroType::cursor)}},
        // The last character never begins a macro.
        {"x%cursor", {}},
        {"%specialKey:value=tab:specialKey%%cursor%",
         {macro(33, 8, MacroType::cursor), macro(0, 33, MacroType::key)}},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(interpreter.findMacros(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(MacroSyntax, unterminatedMacroIsLoggedByLengthOnlyInDebugMode)
{
    const QString text = QStringLiteral("%date:dateLength=short secret");
    {
        QuilletTest::StderrCapture capture;
        EXPECT_TRUE(interpreter.findMacros(text).isEmpty());
        EXPECT_FALSE(capture.text().contains(u"#3ddsdsc"));
    }
    // The same text is searched again, so the debug setting is the only difference between the
    // silent run and the logged one.
    settings->setDebugModeEnabled(true);
    QuilletTest::StderrCapture capture;
    EXPECT_TRUE(interpreter.findMacros(text).isEmpty());
    // The line carries the length of the text in place of the text, since a snippet may hold
    // private words.
    EXPECT_TRUE(capture.text().contains(
        QStringLiteral("WARNING: #3ddsdsc string may contain unsupported macros: length %1").arg(text.size())));
    EXPECT_FALSE(capture.text().contains(u"secret"));
}

TEST_F(MacroSyntax, exceptSnippetsAndMacroStrings)
{
    const QString text = QStringLiteral("%snippet:abbreviation=x:snippet% %cursor% %clipboard%");
    // Unlike findMacros, this search lists the macros from first to last. The snippet macro takes
    // units 0 to 31 and a space follows, which puts "%cursor%" at 33.
    EXPECT_EQ(interpreter.findMacrosExceptSnippets(text),
              (QList<FoundMacro>{macro(33, 8, MacroType::cursor), macro(42, 11, MacroType::clipboard)}));
    // The strings come in the order of findMacros, so the last macro of the text is first.
    EXPECT_EQ(interpreter.macroStrings(QStringLiteral("a%cursor%b%textfield:name=n:textfield%")),
              (QStringList{QStringLiteral("%textfield:name=n:textfield%"), QStringLiteral("%cursor%")}));
}

TEST_F(MacroSyntax, macroTypeOfAString)
{
    // The cursor macro is recognised anywhere in the string and wins even over a clipboard macro
    // standing before it. For the others the name must match in full, which is why "dates" gives
    // no type although findMacros accepts its opening.
    const QList<std::pair<const char*, std::optional<MacroType>>> cases{
        {"%cursor%", MacroType::cursor},
        {"%clipboard%", MacroType::clipboard},
        {"%snippet:abbreviation=x:snippet%", MacroType::snippet},
        {"x%cursor%y", MacroType::cursor},
        {"%clipboard%%cursor%", MacroType::cursor},
        {"%dates:x:date%", std::nullopt},
        {":x", std::nullopt},
        {"", std::nullopt},
        // The first character is skipped whatever it is.
        {"xdate:y", MacroType::date},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(interpreter.macroType(QString::fromUtf8(text)), type) << text;
}

TEST_F(MacroSyntax, readsAttributeValues)
{
    // A key counts only where ":" stands before it and "=" right after it, so "name" passes over
    // "name0" and a leading "value=x" is no attribute. Escapes are turned back in the value that
    // is returned.
    const QList<std::tuple<const char*, const char*, std::optional<QString>>> cases{
        {"name", "%options:name0=A:name=B:options%", QStringLiteral("B")},
        {"default", "%textfield:name=a:default=:textfield%", QString()},
        {"value", "value=x", std::nullopt},
        {"missing", "%textfield:name=a:textfield%", std::nullopt},
        {"name", "%textfield:name=a(!(colon)!)b(!(equal)!)c(!(percent)!):textfield%", QStringLiteral("a:b=c%")},
    };
    for (const auto& [key, text, value] : cases) {
        const auto read = interpreter.attributeValue(QString::fromLatin1(key), QString::fromLatin1(text));
        EXPECT_EQ(read, value) << key << " in " << text;
        // QString compares null and empty as equal, so the check above cannot tell a missing value
        // from an empty one; isNull can.
        if (value) {
            EXPECT_FALSE(read->isNull()) << "an empty value is present, not absent";
        }
    }
}

TEST_F(MacroSyntax, setsAttributeValues)
{
    const QString field = QStringLiteral("%textfield:name=a:default=:textfield%");
    const QString written = interpreter.settingAttributeValue(QStringLiteral("a:b=c%"), QStringLiteral("default"), field, true);
    EXPECT_EQ(written, QStringLiteral("%textfield:name=a:default=a(!(colon)!)b(!(equal)!)c(!(percent)!):textfield%"));
    EXPECT_EQ(interpreter.attributeValue(QStringLiteral("default"), written), QStringLiteral("a:b=c%"));
    // Without the escapes, the ":" and "%" in the new value would have cut the macro short.
    EXPECT_EQ(interpreter.findMacros(written).size(), 1);

    // An attribute that is not there yet is inserted right after the opening "%date:", ahead of
    // the existing ones.
    EXPECT_EQ(interpreter.settingAttributeValue(QStringLiteral("0"), QStringLiteral("math"),
                                                QStringLiteral("%date:dateLength=short:date%"), true),
              QStringLiteral("%date:math=0:dateLength=short:date%"));
    // With false as the last argument the value is written as it stands, so the caller must have
    // escaped it already.
    EXPECT_EQ(interpreter.settingAttributeValue(QStringLiteral("x:y"), QStringLiteral("name"), field, false),
              QStringLiteral("%textfield:name=x:y:default=:textfield%"));
    // No type, or no opening to insert after: unchanged.
    EXPECT_EQ(interpreter.settingAttributeValue(QStringLiteral("1"), QStringLiteral("k"), QStringLiteral("plain"), true),
              QStringLiteral("plain"));
    EXPECT_EQ(interpreter.settingAttributeValue(QStringLiteral("1"), QStringLiteral("pasteText"),
                                                QStringLiteral("%clipboard%"), true),
              QStringLiteral("%clipboard%"));
}

TEST_F(MacroSyntax, removesAttributes)
{
    // One of the separating colons goes together with the attribute; otherwise "::" would be left
    // behind.
    EXPECT_EQ(interpreter.removingAttribute(QStringLiteral("name1"), QStringLiteral("%options:name0=a:name1=b:options%")),
              QStringLiteral("%options:name0=a:options%"));
    EXPECT_EQ(interpreter.removingAttribute(QStringLiteral("x"), QStringLiteral("%options:name0=a:options%")), std::nullopt);
    QuilletTest::StderrCapture capture;
    // The first "name=" is not the one after a ":".
    EXPECT_EQ(interpreter.removingAttribute(QStringLiteral("name"), QStringLiteral("%options:xname=1:name=b:options%")),
              std::nullopt);
    EXPECT_TRUE(capture.text().contains(u"WARNING: #rgjgbdd - "));
}
