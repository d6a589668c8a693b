/*
 * Checks the model behind the options macro editor without widgets: how it reads a macro string
 * into options, choice mode, separator and default marks, and how it writes changes back. Tests
 * load a string into one model, call its setters or list operations, then compare both the values
 * and the resulting text. Options and marks are tied by zero-based position, so whatever changes
 * the list has to move the marks along with it. Loading again is expected to replace all earlier
 * state, which the tables of cases rely on.
 */
#include "MacroEditorsFixture.h"

#include "Quillet/MacroEditors/OptionsMacroEditorModel.h"
#include "tests/support/StderrCapture.h"

using namespace Quillet;

namespace {

class OptionsMacroEditorTest : public QuilletTest::MacroEditorsFixture {
protected:
    // Reuses the one editor member, so state from an earlier load would show up here if reading
    // did not reset it.
    OptionsMacroEditorModel& load(const QString& macroString)
    {
        editor.takeUp(macroString);
        return editor;
    }
    OptionsMacroEditorModel editor{services()};
};

// Adds only the surrounding markers and escapes nothing, so a colon inside an option text has to
// be passed as (!(colon)!) already.
QString options(const char* arguments)
{
    return QStringLiteral("%options:") + QString::fromUtf8(arguments) + QStringLiteral(":options%");
}

TEST_F(OptionsMacroEditorTest, readsEveryFieldAndLogsOnlyBadPositions)
{
    struct Case {
        const char* arguments;
        // Options are read as name0, name1 and so on up to the first missing number: name0 and
        // name2 without name1 give one option. A present but empty name1 counts and gives an empty
        // text.
        QStringList options;
        // The words true and YES and the numbers 1 and +01 switch multiple choice on; "no" or a
        // missing argument leaves it off.
        bool multiple;
        // An unreadable choiceType such as "x" falls back to separator. Without multiple choice
        // the argument is ignored, so choiceType=2 has no effect beside multiple=no.
        MultipleChoiseType type;
        // A missing separator gives ", " while an empty one is kept as empty. Without multiple
        // choice the written separator is ignored as well.
        const char* separator;
        // With multiple choice, positions past the end are dropped silently: "2,0" with two
        // options gives {0}. An entry with a blank, as in "0, 1", is dropped and logged. With one
        // choice, 5 is kept even though there are two options, -1 is dropped silently, and "x" is
        // logged only if there are options.
        QList<qint64> defaults;
        const char* log; // empty: no log line; the values stay private
    };
    using T = MultipleChoiseType;
    const Case cases[] = {
        {"name=Fruit:default=1:name0=Apple:name1=Pear", {"Apple", "Pear"}, false, T::separator, ", ", {1}, ""},
        {"multiple=true:name0=a", {"a"}, true, T::separator, ", ", {}, ""},
        {"multiple=YES:choiceType=2:name0=a", {"a"}, true, T::dashedList, ", ", {}, ""},
        {"multiple=+01:choiceType=1:name0=a", {"a"}, true, T::bulletedList, ", ", {}, ""},
        {"multiple=1:choiceType=x:separator=:name0=a", {"a"}, true, T::separator, "", {}, ""},
        {"multiple=no:choiceType=2:separator= / :name0=a", {"a"}, false, T::separator, ", ", {}, ""},
        {"name0=a:name1=:name2=c", {"a", "", "c"}, false, T::separator, ", ", {}, ""},
        {"name0=a:name2=c", {"a"}, false, T::separator, ", ", {}, ""},
        {"multiple=1:default=2,0:name0=a:name1=b", {"a", "b"}, true, T::separator, ", ", {0}, ""},
        {"multiple=1:default=0, 1:name0=a:name1=b", {"a", "b"}, true, T::separator, ", ", {0}, "ERROR: #FINJOn - "},
        {"multiple=1:default=:name0=a", {"a"}, true, T::separator, ", ", {}, "ERROR: #FINJOn - "},
        {"default=5:name0=a:name1=b", {"a", "b"}, false, T::separator, ", ", {5}, ""},
        {"default=-1:name0=a", {"a"}, false, T::separator, ", ", {}, ""},
        {"default=x:name0=a", {"a"}, false, T::separator, ", ", {}, "ERROR: #48igH3 - "},
        {"default=x", {}, false, T::separator, ", ", {}, ""},
        {"name0=a(!(colon)!)b(!(percent)!)", {"a:b%"}, false, T::separator, ", ", {}, ""},
    };
    for (const Case& c : cases) {
        // A multiple-choice macro read before, so that nothing of it may show through.
        load(options("multiple=1:choiceType=2:separator=;:default=0:name0=old"));
        // Starts after the first load, so only messages from reading the case itself are captured.
        QuilletTest::StderrCapture log;
        load(options(c.arguments));
        const QString where = QString::fromUtf8(c.arguments);
        EXPECT_EQ(editor.options(), c.options) << where.toStdString();
        EXPECT_EQ(editor.isMultipleChoice(), c.multiple) << where.toStdString();
        EXPECT_EQ(editor.multipleChoiceType(), c.type) << where.toStdString();
        EXPECT_EQ(editor.separator(), QString::fromUtf8(c.separator)) << where.toStdString();
        EXPECT_EQ(editor.defaultOptionIndexes(), c.defaults) << where.toStdString();
        // The expected text is just the start of the message, which leaves the rest of the line
        // free. An empty entry demands that no error appears at all.
        if (*c.log)
            EXPECT_TRUE(log.text().contains(QString::fromUtf8(c.log))) << where.toStdString() << log.text().toStdString();
        else
            EXPECT_FALSE(log.text().contains(QStringLiteral("ERROR"))) << where.toStdString();
        EXPECT_EQ(editor.macroString(), options(c.arguments)) << "reading writes nothing";
        EXPECT_FALSE(editor.macroHasChanged());
    }
}

TEST_F(OptionsMacroEditorTest, writesEachChangeOnceAndOnlyWhenTheValueDiffers)
{
    // The text has no multiple argument. Setting it to false equals the value already read, so the
    // argument must not be added.
    load(options("name=Fruit:default=0:name0=Apple:name1=Pear"));
    editor.setMultipleChoice(false);
    editor.makeDefault(0);
    editor.setOptionText(1, QStringLiteral("Pear"));
    EXPECT_EQ(editor.macroString(), options("name=Fruit:default=0:name0=Apple:name1=Pear")) << "equal values stay";

    editor.setOptionText(1, QStringLiteral("Apple"));
    EXPECT_EQ(editor.macroString(), options("name=Fruit:default=0:name0=Apple:name1=Apple"))
        << "a repeated text is written at its own position";
    // The change flag compares with the loaded text; it does not remember that a setter ran. Going
    // from Pear to Apple and back therefore counts as unchanged.
    editor.setOptionText(1, QStringLiteral("Pear"));
    EXPECT_FALSE(editor.macroHasChanged()) << "typed back";

    // New arguments go to the front, so the order of calls shows in reverse: multiple, then
    // choiceType, then separator ends up first. The default argument already exists and changes in
    // place from 0 to 0,1.
    editor.setMultipleChoice(true);
    editor.setMultipleChoiceType(MultipleChoiseType::dashedList);
    editor.setSeparator(QStringLiteral(" : "));
    editor.makeDefault(1);
    EXPECT_EQ(editor.macroString(),
              options("separator= (!(colon)!) :choiceType=2:multiple=1:name=Fruit:default=0,1:name0=Apple:name1=Pear"));
    // The marks go from 0,1 to 1 to none. With multiple choice the argument stays with an empty
    // value, whereas one choice drops it altogether.
    editor.setDefault(0, false);
    editor.setDefault(1, false);
    EXPECT_EQ(editor.macroString(),
              options("separator= (!(colon)!) :choiceType=2:multiple=1:name=Fruit:default=:name0=Apple:name1=Pear"))
        << "several choices without a mark write an empty default";
}

TEST_F(OptionsMacroEditorTest, switchingToOneChoiceKeepsTheLowestMarkAtOnceAndForGood)
{
    load(options("multiple=1:default=0,2:name0=a:name1=b:name2=c"));
    // Of the marks 0 and 2 only 0 survives, and both the value and the text must show it before
    // any event is processed.
    editor.setMultipleChoice(false);
    EXPECT_EQ(editor.defaultOptionIndexes(), QList<qint64>{0});
    EXPECT_EQ(editor.macroString(), options("multiple=0:default=0:name0=a:name1=b:name2=c"));
    editor.setMultipleChoice(true);
    editor.makeDefault(1);
    // Lets queued calls run. A trim left over from the switch above would now cut {0, 1} back to
    // {0}.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.defaultOptionIndexes(), (QList<qint64>{0, 1})) << "no late trim after switching on again";
    editor.setMultipleChoice(false);
    // With one choice a new mark replaces the old one, where with multiple choice it would be
    // added.
    editor.makeDefault(2);
    EXPECT_EQ(editor.defaultOptionIndexes(), QList<qint64>{2}) << "one choice, one mark";
    EXPECT_EQ(editor.macroString(), options("multiple=0:default=2:name0=a:name1=b:name2=c"));
}

TEST_F(OptionsMacroEditorTest, listOperationsKeepEachMarkWithItsOption)
{
    struct Case {
        const char* name;
        std::function<void(OptionsMacroEditorModel&)> act;
        QStringList options;
        QList<qint64> defaults;
        // The up and down moves select the moved option at its new position. The other operations,
        // and moves that change nothing, leave no selection; loading must clear the one made by
        // the case before.
        std::optional<qsizetype> selected;
    };
    // Marks start on b and d, positions 1 and 3. Removing b drops its mark and shifts d to 2;
    // removing a shifts both to 0 and 2. A drag target counts positions in the list before the
    // move, so {0, 1} to 4 puts a and b behind d, leaving d at 1 and b at 3.
    const Case cases[] = {
        {"remove a marked option", [](auto& e) { e.removeOption(1); }, {"a", "c", "d"}, {2}, std::nullopt},
        {"remove below the marks", [](auto& e) { e.removeOption(0); }, {"b", "c", "d"}, {0, 2}, std::nullopt},
        {"move a marked option up", [](auto& e) { e.moveOptionUp(1); }, {"b", "a", "c", "d"}, {0, 3}, 0},
        {"move a marked option down", [](auto& e) { e.moveOptionDown(1); }, {"a", "c", "b", "d"}, {2, 3}, 2},
        {"move down the last does nothing", [](auto& e) { e.moveOptionDown(3); }, {"a", "b", "c", "d"}, {1, 3}, std::nullopt},
        {"move up the first does nothing", [](auto& e) { e.moveOptionUp(0); }, {"a", "b", "c", "d"}, {1, 3}, std::nullopt},
        {"drag the last to the top", [](auto& e) { e.moveOptions({3}, 0); }, {"d", "a", "b", "c"}, {0, 2}, std::nullopt},
        {"drag two to the end", [](auto& e) { e.moveOptions({0, 1}, 4); }, {"c", "d", "a", "b"}, {1, 3}, std::nullopt},
        {"drag outside the list", [](auto& e) { e.moveOptions({9}, 0); }, {"a", "b", "c", "d"}, {1, 3}, std::nullopt},
        {"add appends unmarked", [](auto& e) { e.addOption(); }, {"a", "b", "c", "d", "New option"}, {1, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        load(options("multiple=1:default=1,3:name0=a:name1=b:name2=c:name3=d"));
        c.act(editor);
        EXPECT_EQ(editor.options(), c.options) << c.name;
        EXPECT_EQ(editor.defaultOptionIndexes(), c.defaults) << c.name;
        EXPECT_EQ(editor.selectedOptionIndex(), c.selected) << c.name;
        // What is written reads back the same.
        OptionsMacroEditorModel again(services());
        again.readMacroString(editor.macroString(), true);
        EXPECT_EQ(again.options(), c.options) << c.name;
        EXPECT_EQ(again.defaultOptionIndexes(), c.defaults) << c.name;
    }
}

TEST_F(OptionsMacroEditorTest, equalTextsKeepTheirOwnMarksThroughADrag)
{
    load(options("multiple=1:default=2:name0=x:name1=y:name2=x"));
    // Moves y to the front, which shifts the first x from 0 to 1 while the marked x stays at 2.
    // Finding the mark again by its text would wrongly pick the first x.
    editor.moveOptions({1}, 0);
    EXPECT_EQ(editor.options(), (QStringList{"y", "x", "x"}));
    EXPECT_EQ(editor.defaultOptionIndexes(), QList<qint64>{2}) << "the mark stays with the third option";
}

TEST_F(OptionsMacroEditorTest, oneChoiceLosingItsMarkDropsTheDefault)
{
    load(options("default=1:name0=a:name1=b:name2=c"));
    // After b is gone, position 1 belongs to c. Leaving default=1 in the text would quietly select
    // c, so the whole argument is removed.
    editor.removeOption(1);
    EXPECT_TRUE(editor.defaultOptionIndexes().isEmpty());
    EXPECT_EQ(editor.macroString(), options("name0=a:name1=c")) << "no stale position chooses another option";
    // The new option is last in the list but its name2 argument is written first. That does no
    // harm, because options are read by number and not by their place in the text.
    editor.addOption();
    EXPECT_EQ(editor.macroString(), options("name2=New option:name0=a:name1=c")) << "a new key stands first";
}

} // namespace
