/*
 * Runs the macro insertion menu against a fixture's library: the model turns the library's macros
 * into entries by macro type, and the view builds a Qt menu from such entries. The model reads the
 * library when an entry is requested, so a test may add snippets after building it. The view works
 * through two callbacks, one that inserts a macro and one that fetches an entry.
 */
#include "Quillet/Editor/Menus/MacroInsertionMenuModel.h"
#include "Quillet/Editor/Menus/MacroInsertionMenuView.h"
#include "tests/MacroEditors/MacroEditorsFixture.h"

#include <QMenu>

using namespace Quillet;

namespace {

class MacroInsertionMenuTest : public QuilletTest::MacroEditorsFixture {
protected:
    QStringList titles(const MacroInsertionMenuModel::Entry& entry)
    {
        QStringList out;
        for (const auto& item : entry.items)
            out.append(item.title);
        return out;
    }
};

TEST_F(MacroInsertionMenuTest, anEmptyLibraryOffersPlainItemsAndTheSnippetSubmenu)
{
    const MacroInsertionMenuModel model(interpreter, *controller);
    for (const auto& entry : model.entries())
        EXPECT_EQ(entry.submenu, entry.type == MacroType::snippet) << rawValue(entry.type).toStdString();
    EXPECT_TRUE(model.entry(MacroType::snippet).items.isEmpty());
}

TEST_F(MacroInsertionMenuTest, submenusListTheLibrarysMacrosOnceEachAndSnippetsWithTheirAbbreviationEscaped)
{
    // Both texts hold the same city macro, which should be listed once. The unnamed ones differ
    // only in their default, a and b, so they stay two items that share the title Text.
    snippet(QStringLiteral("%textfield:name=city:default=:textfield% %textfield:name=:default=a:textfield%"));
    snippet(QStringLiteral("%textfield:name=city:default=:textfield% %textfield:name=:default=b:textfield%"));
    JtSnippet* trashed = snippet(QStringLiteral("%textfield:name=zoo:textfield% %clipboard:pasteText=1:clipboard%"));
    // The deletion date takes this snippet out of the listing: zoo must be missing below, and its
    // clipboard macro must not give that entry a submenu.
    trashed->setDeletionDate(now());
    JtSnippet* odd = titled(QStringLiteral("Odd"), QStringLiteral("text"));
    odd->setAbbreviation(QStringLiteral("a:b=c%"));
    titled(QStringLiteral("Empty"), QStringLiteral("no abbreviation"));

    const MacroInsertionMenuModel model(interpreter, *controller);
    const auto text = model.entry(MacroType::textField);
    EXPECT_TRUE(text.submenu);
    EXPECT_EQ(titles(text), (QStringList{QStringLiteral("Text"), QStringLiteral("Text"), QStringLiteral("city")}));
    EXPECT_FALSE(model.entry(MacroType::clipboard).submenu);
    EXPECT_FALSE(model.entry(MacroType::date).submenu);
    const auto snippets = model.entry(MacroType::snippet);
    ASSERT_EQ(snippets.items.size(), 1);
    EXPECT_EQ(snippets.items.first().title, QStringLiteral("a:b=c% [Odd]"));
    // Colon, equal sign and percent delimit the macro syntax, so each is replaced by a token:
    // a:b=c% keeps its letters and loses only those three signs.
    EXPECT_EQ(snippets.items.first().macroString,
              QStringLiteral("%snippet:abbreviation=a(!(colon)!)b(!(equal)!)c(!(percent)!):snippet%"));
}

TEST_F(MacroInsertionMenuTest, theMenuReadsTheLibraryOnlyWhenItOpens)
{
    int reads = 0;
    QList<std::pair<MacroType, std::optional<QString>>> inserted;
    const MacroInsertionMenuModel model(interpreter, *controller);
    std::unique_ptr<QMenu> menu(MacroInsertionMenuView::build(
        [&](MacroType type, const std::optional<QString>& macro) { inserted.append({type, macro}); },
        [&](MacroType type) {
            ++reads;
            return model.entry(type);
        },
        nullptr));
    EXPECT_EQ(reads, 0);
    snippet(QStringLiteral("%textfield:name=city:default=:textfield%"));
    emit menu->aboutToShow();
    EXPECT_EQ(reads, 7);
    QAction* text = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Text"))
            text = action;
    ASSERT_TRUE(text && text->menu());
    const QList<QAction*> items = text->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("New Text"));
    EXPECT_TRUE(items[1]->isSeparator());
    items[2]->trigger();
    // An action that owns a submenu can still be triggered; it passes no macro string, unlike the
    // item triggered before it.
    text->trigger();
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[0].second, QStringLiteral("%textfield:name=city:default=:textfield%"));
    EXPECT_EQ(inserted[1].second, std::nullopt) << "the entry itself inserts the template";
}

} // namespace
