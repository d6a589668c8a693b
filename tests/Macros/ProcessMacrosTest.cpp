/*
 * Runs processMacros over whole texts in its two modes. Plain mode replaces macros with their
 * values, removes key and cursor macros, and reports what the caller still has to do: ask for
 * input, press keys, place the cursor. Token mode turns macros into attachments, each taking one
 * character of the text. In both modes macros are handled from the last to the first, which fixes
 * the order of the reported lists and decides which of two overlapping macros survives. Text
 * marked literal is kept out of macro recognition.
 */
#include "Platform/ManualClock.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LiteralText.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

using namespace Quillet;
using Platform::AttributedString;
using Platform::TextAttributes;

namespace {

const QList<MacroType> allTypes{MacroType::textField, MacroType::options, MacroType::date, MacroType::snippet,
                                MacroType::clipboard, MacroType::cursor,  MacroType::key};

// Turns a list of types to expand into the list of types to skip, which is what processMacros
// takes.
QList<MacroType> allBut(std::initializer_list<MacroType> kept)
{
    QList<MacroType> skipped = allTypes;
    for (MacroType type : kept)
        skipped.removeAll(type);
    return skipped;
}

class ProcessMacros : public testing::Test {
protected:
    ProcessMacros() { clock->setNow(QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC)); }

    MacroProcessingResult expand(const char* text, const QList<MacroType>& skipped, bool ignoreDatePicker = false)
    {
        // The text is kept in a member because the result points to it. A second call overwrites
        // it, so an earlier result must not be used for its text after that.
        m_text = AttributedString(QString::fromUtf8(text));
        return interpreter.processMacros(m_text, std::nullopt, false, skipped, ignoreDatePicker);
    }
    MacroProcessingResult tokens(const QString& text, const std::optional<TextAttributes>& attributes = std::nullopt)
    {
        m_text = AttributedString(text);
        return interpreter.processMacros(m_text, attributes, true, {}, false);
    }
    // Lists the attachments in the order they have in the text, which is how the tests index them.
    QList<std::shared_ptr<MacroTextAttachment>> tokensIn(const AttributedString& text) const
    {
        QList<std::shared_ptr<MacroTextAttachment>> found;
        for (const auto& at : text.attachments())
            found.append(at.attachment.payloadAs<MacroTextAttachment>());
        return found;
    }

    Platform::ScopedManualClock clock;
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, nullptr}};
    AttributedString m_text;
};

struct ExpansionCase {
    const char* text;
    QList<MacroType> skipped;
    bool ignoreDatePicker;
    QString expected;
    // In the order the macros are handled, so the last one of the text comes first.
    QList<MacroType> needingInput;
};

} // namespace

TEST_F(ProcessMacros, expandsValuesAndReportsInput)
{
    const QString nnbsp = QString(QChar(0x202F));
    // For a text field the name is used if the attribute is there, even when empty, and the
    // default only if it is not; with neither, the macro stays as text but still asks for input.
    // showPicker is read leniently, so " +0007" turns the picker on. In the "%date:x %clipboard%"
    // case, removing the clipboard macro takes away the shared "%", and the date macro no longer
    // fits.
    const QList<ExpansionCase> cases{
        {"Hi %textfield:name=Customer:default=Sir:textfield%", {}, false, "Hi Customer", {MacroType::textField}},
        {"Hi %textfield:name=:default=Sir:textfield%", {}, false, "Hi ", {MacroType::textField}},
        {"Hi %textfield:default=Sir:textfield%", {}, false, "Hi Sir", {MacroType::textField}},
        {"Hi %textfield:x=1:textfield%", {}, false, "Hi %textfield:x=1:textfield%", {MacroType::textField}},
        {"%options:name=Size:name0=S:options%!", {}, false, "Size!", {MacroType::options}},
        {"%options:name0=S:options%", {}, false, "%options:name0=S:options%", {MacroType::options}},
        {"%snippet:abbreviation=sig:snippet%", {}, false, "sig", {}},
        {"%snippet:x=1:snippet%", {}, false, "%snippet:x=1:snippet%", {}},
        // Skipped text fields and options still count as needing input.
        {"%textfield:name=a:textfield%%textfield:name=b:textfield% %options:name=c:options%", allTypes, false,
         "%textfield:name=a:textfield%%textfield:name=b:textfield% %options:name=c:options%",
         {MacroType::options, MacroType::textField, MacroType::textField}},
        // A date that keeps its picker stays; ignoring pickers formats it.
        {"%date:dateLength=short:timeLength=none:showPicker=1:date%", {}, false,
         "%date:dateLength=short:timeLength=none:showPicker=1:date%", {MacroType::date}},
        {"%date:dateLength=short:timeLength=none:showPicker=1:date%", {}, true, "8/9/25", {}},
        {"%date:dateLength=short:timeLength=none:showPicker=0:date%", {}, false, "8/9/25", {}},
        {"%date:dateLength=none:timeLength=short:showPicker= +0007:date%", {}, false,
         "%date:dateLength=none:timeLength=short:showPicker= +0007:date%", {MacroType::date}},
        {"%date:dateLength=none:timeLength=short:showPicker=yes:date%", {}, true, "3:03" + nnbsp + "PM", {}},
        {"%date:dateLength=none:timeLength=short:showPicker=no:date%", {}, false, "3:03" + nnbsp + "PM", {}},
        // Skipped date macros are removed.
        {"a%date:dateLength=short:timeLength=none:showPicker=1:date%b%date:x:date%", {MacroType::date}, false, "ab", {}},
        // Overlapping macros: the earlier one is skipped once the later one is replaced.
        {"%date:x %clipboard%", allBut({MacroType::clipboard}), false, "%date:x ", {}},
        {"%cursor%cursor%", allBut({MacroType::cursor}), false, "%cursor", {}},
    };
    for (const ExpansionCase& c : cases) {
        const MacroProcessingResult result = expand(c.text, c.skipped, c.ignoreDatePicker);
        EXPECT_EQ(m_text.string(), c.expected) << c.text;
        EXPECT_EQ(result.typesNeedingInput, c.needingInput) << c.text;
        // The result refers to the caller's own text, which was changed in place.
        EXPECT_EQ(result.text, &m_text);
        // cursorFound stays false in this mode even when a cursor macro was expanded; cursorRange
        // is the one to read here.
        EXPECT_FALSE(result.cursorFound);
    }
}

TEST_F(ProcessMacros, specialKeysAndClipboardGetTheTextAfterThem)
{
    auto result = expand("ab%specialKey:value=tab:specialKey%cd%clipboard%ef", allBut({MacroType::key, MacroType::clipboard}));
    EXPECT_EQ(m_text.string(), QStringLiteral("abcdef"));
    EXPECT_EQ(result.specialKeyTypes, (QStringList{"clipboard", "tab"}));
    // Each range covers the text between its key and the next key, measured in the finished
    // "abcdef": "ef" at 4 follows the clipboard, "cd" at 2 follows the tab. A caller replaying the
    // keys can thus type each piece after its key.
    EXPECT_EQ(result.rangeOfSpecialKeys, (QList<TextRange>{{4, 2}, {2, 2}}));

    // Two keys with nothing between them.
    result = expand("x%specialKey:value=return:specialKey%%specialKey:value=space:specialKey%yz", allBut({MacroType::key}));
    EXPECT_EQ(m_text.string(), QStringLiteral("xyz"));
    EXPECT_EQ(result.specialKeyTypes, (QStringList{"space", "return"}));
    // Nothing stands between the keys, so the earlier one gets an empty range, while "yz" belongs
    // to the later one.
    EXPECT_EQ(result.rangeOfSpecialKeys, (QList<TextRange>{{1, 2}, {1, 0}}));

    result = expand("%clipboard:pasteText=1:clipboard% %clipboard:pasteText=0:clipboard%", allBut({MacroType::clipboard}));
    // The first entry comes from the second macro, with pasteText=0; pasteText=1 gives
    // "clipboardText".
    EXPECT_EQ(result.specialKeyTypes, (QStringList{"clipboard", "clipboardText"}));
}

TEST_F(ProcessMacros, keyCombinationsMatchTheKeyListEntryForEntry)
{
    auto result = expand("%specialKey:code=36:modFlags=1048576:specialKey%", {});
    EXPECT_EQ(m_text.string(), QString());
    EXPECT_EQ(result.specialKeyTypes, QStringList{"combi"});
    EXPECT_EQ(result.combiKeys, (QList<std::optional<KeyCombination>>{KeyCombination{36, 1048576}}));
    EXPECT_EQ(result.combiKeys, (QList<std::optional<KeyCombination>>{KeyCombination{36, 1048576}}));

    // Three keys in a row: both combinations are kept, each beside its own entry.
    result = expand("%specialKey:code=8:modFlags=1048576:specialKey%%specialKey:value=tab:specialKey%"
                    "%specialKey:code=9:modFlags=1048576:specialKey%!",
                    {});
    EXPECT_EQ(result.specialKeyTypes, (QStringList{"combi", "tab", "combi"}));
    EXPECT_EQ(result.rangeOfSpecialKeys, (QList<TextRange>{{0, 1}, {0, 0}, {0, 0}}));
    // combiKeys has one entry per key type, with an empty one for the tab, so the same index
    // serves both lists. Dropping the empty entry would pair code 8 with the tab.
    EXPECT_EQ(result.combiKeys, (QList<std::optional<KeyCombination>>{KeyCombination{9, 1048576}, std::nullopt,
                                                                       KeyCombination{8, 1048576}}));
}

TEST_F(ProcessMacros, unreadableOrUnknownKeysAreRemovedWithoutBeingRecorded)
{
    QuilletTest::StderrCapture capture;
    // The first value names no key, the next two hold numbers that cannot be read, and the last
    // three can be read but lie outside the known codes or modifier bits. All of them vanish from
    // the text, and none leaves an entry in the lists.
    const QList<const char*> cases{
        "%specialKey:value=f13:specialKey%",
        "%specialKey:code=x:specialKey%",
        "%specialKey:code=36:modFlags=99999999999999999999:specialKey%",
        // Outside the key codes and modifier bits: never posted.
        "%specialKey:code=4000:specialKey%",
        "%specialKey:code=36:modFlags=16777216:specialKey%",
        "%specialKey:code=36:modFlags=-1:specialKey%",
    };
    for (const char* text : cases) {
        const auto result = expand(text, {});
        EXPECT_EQ(m_text.string(), QString()) << text;
        EXPECT_TRUE(result.specialKeyTypes.isEmpty()) << text;
        EXPECT_TRUE(result.combiKeys.isEmpty()) << text;
    }
    EXPECT_TRUE(capture.text().contains(u"WARNING: #Udh/3rrhd <private>"));
    // The capture spans the whole loop, so the count is a total: one line for each of the last
    // three cases.
    EXPECT_EQ(capture.text().count(u"WARNING: #kyCmb0ut - Skipped a key combination outside the known keys"), 3);
}

TEST_F(ProcessMacros, cursorRangeIsTheFirstCursorOfTheText)
{
    auto result = expand("a%cursor%b%cursor%c", allBut({MacroType::cursor}));
    EXPECT_EQ(m_text.string(), QStringLiteral("abc"));
    // The range gives the place of the first "%cursor%" and the macro's own length of 8, although
    // the finished text is only three characters long. Only the location can be used in that text,
    // not the length.
    EXPECT_EQ(result.cursorRange, (TextRange{1, 8}));
    result = expand("abc", {});
    EXPECT_EQ(result.cursorRange, std::nullopt);
    EXPECT_TRUE(result.rangeOfSpecialKeys.isEmpty());
}

TEST_F(ProcessMacros, outsideTextIsNeverPartOfAMacro)
{
    // "{...}" stands for text from outside the snippet (an answer, the clipboard, the typed
    // delimiter), marked literal.
    const auto withLiterals = [](const char* pattern) {
        AttributedString text;
        // Every piece after the first begins with literal text that ends at "}". For
        // "{a}%cursor%{b}" the pieces are "", "a}%cursor%" and "b}": "a" and "b" are appended as
        // literal and "%cursor%" as ordinary text. A piece without "}" has close at -1, so mid(0)
        // takes all of it.
        for (const QString& piece : QString::fromUtf8(pattern).split(u'{')) {
            const qsizetype close = piece.indexOf(u'}');
            if (close >= 0)
                LiteralText::append(text, piece.left(close));
            text.append(piece.mid(close + 1), {});
        }
        return text;
    };
    // Outside text must not complete a macro in any position: as its value, as its closing "%", or
    // as the whole of it.
    const struct {
        const char* text;
        const char* expanded;
        QStringList keys;
        std::optional<TextRange> cursor;
    } cases[] = {
        {"%specialKey:value={tab}:specialKey%", "%specialKey:value=tab:specialKey%", {}, {}},
        {"x%clipboard{%}", "x%clipboard%", {}, {}},
        {"{%specialKey:value=tab:specialKey%}", "%specialKey:value=tab:specialKey%", {}, {}},
        {"%textfield:name={Ann}:textfield%", "%textfield:name=Ann:textfield%", {}, {}},
        {"{%cursor%}", "%cursor%", {}, {}},
        // Macros beside outside text are still macros.
        {"%specialKey{ }%specialKey:value=tab:specialKey%", "%specialKey ", {"tab"}, {}},
        {"{a}%cursor%{b}", "ab", {}, TextRange{1, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_text = withLiterals(c.text);
        const auto result = interpreter.processMacros(m_text, std::nullopt, false, {}, false);
        EXPECT_EQ(m_text.string(), QString::fromUtf8(c.expanded));
        EXPECT_EQ(result.specialKeyTypes, c.keys);
        EXPECT_EQ(result.cursorRange, c.cursor);
    }
}

TEST_F(ProcessMacros, tokenModeMakesOneTokenPerMacro)
{
    auto result = tokens(QStringLiteral("%cursor% %cursor%"));
    EXPECT_TRUE(result.cursorFound);
    // Only one cursor token is made. As the work starts at the end, the last cursor macro gets it
    // and the earlier one stays as typed. U+FFFC is the placeholder character of an attachment.
    EXPECT_EQ(m_text.string(), QStringLiteral("%cursor% ") + QChar(0xFFFC));
    ASSERT_EQ(tokensIn(m_text).size(), 1);
    EXPECT_EQ(tokensIn(m_text)[0]->type(), MacroType::cursor);

    const QString source = QStringLiteral("Dear %textfield:name=n:textfield%,\n%date:x %clipboard%");
    result = tokens(source);
    EXPECT_FALSE(result.cursorFound);
    // The date macro overlaps the clipboard token and stays text.
    EXPECT_EQ(m_text.string(), QStringLiteral("Dear ") + QChar(0xFFFC) + QStringLiteral(",\n%date:x ") + QChar(0xFFFC));
    const auto made = tokensIn(m_text);
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0]->macroString(), QStringLiteral("%textfield:name=n:textfield%"));
    EXPECT_EQ(made[1]->type(), MacroType::clipboard);
    // Turning tokens back into their macro strings restores the source exactly, including the "%"
    // that the date and clipboard macros share.
    EXPECT_EQ(MacroTextAttachment::macroText(m_text).string(), source);
}

TEST_F(ProcessMacros, callerAttributesGoToTheLastMacrosToken)
{
    TextAttributes bold;
    bold.setBold(true);
    TextAttributes red;
    red.setForegroundColor(Qt::red);
    // The first macro is red and the second has no attributes, so it can be told whether a token
    // took its look from the text or from the caller.
    m_text = AttributedString(QStringLiteral("%cursor% and "), red);
    m_text.append(AttributedString(QStringLiteral("%textfield:name=x:textfield%")));
    // The bold attributes go to the macro handled first, which is the last in the text. The other
    // token keeps the red of the text it replaces and gets no pointing-hand cursor property.
    interpreter.processMacros(m_text, bold, true, {}, false);
    const auto made = tokensIn(m_text);
    ASSERT_EQ(made.size(), 2);
    EXPECT_TRUE(made[1]->attributes().bold());
    EXPECT_EQ(made[1]->attributes().charFormat().property(MacroTextAttachment::CursorProperty).toInt(),
              int(Qt::PointingHandCursor));
    EXPECT_EQ(made[0]->attributes().foregroundColor(), QColor(Qt::red));
    EXPECT_FALSE(made[0]->attributes().bold());
    EXPECT_FALSE(made[0]->attributes().charFormat().hasProperty(MacroTextAttachment::CursorProperty));
    EXPECT_TRUE(m_text.attributesAt(0).foregroundColor() == QColor(Qt::red));
}

TEST_F(ProcessMacros, noMacrosLeavesTheTextAlone)
{
    // A single "%" neither opens nor closes anything, so even token mode changes nothing.
    const auto result = tokens(QStringLiteral("plain % text"));
    EXPECT_EQ(m_text.string(), QStringLiteral("plain % text"));
    EXPECT_FALSE(result.cursorFound);
    EXPECT_TRUE(result.specialKeyTypes.isEmpty() && result.typesNeedingInput.isEmpty());
}

TEST(MacroTextAttachment, typeLabelPreviewAndDescription)
{
    EXPECT_EQ(MacroTextAttachment::make(QStringLiteral("%cursor%"), {})->type(), MacroType::cursor);
    EXPECT_EQ(MacroTextAttachment::make(QStringLiteral("%clipboard%"), {})->type(), MacroType::clipboard);
    EXPECT_EQ(MacroTextAttachment::make(QStringLiteral("%textfield:name=:default=:textfield%"), {})->type(),
              MacroType::textField);
    // Text without a macro gives a null pointer, so callers must check before using the token.
    EXPECT_EQ(MacroTextAttachment::make(QStringLiteral("plain"), {}), nullptr);

    auto token = MacroTextAttachment::make(insertionTemplate(MacroType::date), {});
    EXPECT_EQ(token->label(), QString());
    auto field = MacroTextAttachment::make(QStringLiteral("%textfield:name=Customer:textfield%"), {});
    EXPECT_EQ(field->label(), QStringLiteral("Customer"));
    EXPECT_EQ(field->previewValue(), QStringLiteral("Customer"));
    // Preview and id are both expected to follow the new string at once, so nothing derived from
    // the old one may linger.
    field->setMacroString(QStringLiteral("%textfield:name=Client:textfield%"));
    EXPECT_EQ(field->previewValue(), QStringLiteral("Client"));
    EXPECT_EQ(field->id(), QStringLiteral("%textfield:name=Client:textfield%"));
    EXPECT_EQ(MacroTextAttachment::make(QStringLiteral("%cursor%"), {})->description(),
              QStringLiteral("<MacroTextAttachment: macroString: %cursor%>"));
    // The id depends on the macro string alone: two separate tokens with the same text share it,
    // so it cannot tell them apart.
    EXPECT_EQ(MacroTextAttachment::make(QStringLiteral("%cursor%"), {})->id(),
              MacroTextAttachment::make(QStringLiteral("%cursor%"), {})->id());
    // This token was never put into a text, so it has no location.
    EXPECT_EQ(token->location(), std::nullopt);
}
