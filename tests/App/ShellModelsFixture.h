/*
 * Builds connected shell models over the library fixture's store, each test getting a set of its
 * own. The settings are made first, then a navigation that is handed them together with the
 * controller and the sheet, preview and list models. SetUp runs the library's part before its own
 * because the navigation needs *controller, and TearDown goes the other way round.
 */
#pragma once

#include "Quillet/Navigation/GlobalSubstitutionPreviewModel.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SheetsModel.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "tests/Library/LibraryFixture.h"
#include "tests/Preferences/SettingsTestSupport.h"

#include <QSignalSpy>

namespace QuilletTest {

// The shell's shared models over a library on a real store, with preferences of their own.
class ShellModelsFixture : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        settings = files.makeController();
        makeNavigation();
        // The lambda looks up navigation when it is called, so it also follows the replacement
        // that a later makeNavigation installs. No selected category counts as false.
        sheets2.setLabeledMacrosSelected([this] {
            Quillet::JtCategory* category = navigation->selectedCategory();
            return category && category->type() == Quillet::CategoryType::Macros;
        });
    }
    // A navigation as at a new start of the program.
    void makeNavigation()
    {
        // The new navigation is built before the assignment destroys the old one, so for a moment
        // both exist over the same shared models.
        navigation = std::make_unique<Quillet::NavigationModel>(Quillet::NavigationModel::Services{
            *settings, *controller, sheets2, preview, snippetList, [](Quillet::JtSnippet* s) {
                return Platform::AttributedString(QStringLiteral("preview of ") + s->plainText());
            }});
    }
    void TearDown() override
    {
        navigation.reset();
        LibraryFixture::TearDown();
    }

    SettingsFiles files;
    std::unique_ptr<Quillet::SettingsController> settings;
    Quillet::SheetsModel sheets;
    Quillet::SheetsModel2 sheets2;
    Quillet::GlobalSubstitutionPreviewModel preview;
    Quillet::SnippetListModel snippetList;
    std::unique_ptr<Quillet::NavigationModel> navigation;
};

} // namespace QuilletTest
