/*
 * Sets up a library for each test: a controller on a store of its own, recording objects in the
 * places where the library talks to windows and shortcuts, and a manual clock. SetUp() installs
 * the recorders before it makes the controller, and TearDown() lets background work finish before
 * it takes things down again. The helpers insert snippets and folders straight into the context,
 * and some of them move the clock, which matters to tests that compare dates.
 */
#pragma once

#include "Quillet/Library/CategoryShortcutsManager.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryViewModels.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"

#include "Platform/ManualClock.h"
#include "Platform/Paths.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Text/RtfdArchive.h"

#include <gtest/gtest.h>

#include <QThreadPool>

namespace QuilletTest {

// Drops the messages about failures. Tests notice a failure by the results of the calls they make.
struct QuietReporter final : Quillet::PersistenceFailureReporter {
    void storeUnavailable(const QString&) override {}
    void saveFailed(const QString&) override {}
};

// Records what the library tells the windows.
struct RecordingViewModels final : Quillet::LibraryViewModels {
    // The selection works both ways: a test can fill the fields for the library to read, or read
    // what the library has set.
    Quillet::JtCategory* selectedCategory() const override { return category; }
    void setSelectedCategory(Quillet::JtCategory* c) override { category = c; }
    QSet<Quillet::JtSnippet*> selectedSnippets() const override { return snippets; }
    void setSelectedSnippets(const QSet<Quillet::JtSnippet*>& s) override { snippets = s; }
    void scrollToNextSelection(Quillet::JtSnippet* s) override { scrolledTo = s; }
    void editCategory(Quillet::JtCategory* c, bool isNew) override { edited = c, editedIsNew = isNew; }
    void setSubstitutionPreview(const Platform::AttributedString&) override {}
    // Answers as if the sheet had been shown and keeps the paths for the test.
    bool showImportSheet(const QStringList& paths, bool) override
    {
        sheetPaths = paths;
        return true;
    }
    void beep() override { ++beeps; }

    Quillet::JtCategory* category = nullptr;
    QSet<Quillet::JtSnippet*> snippets;
    Quillet::JtSnippet* scrolledTo = nullptr;
    Quillet::JtCategory* edited = nullptr;
    bool editedIsNew = false;
    QStringList sheetPaths;
    int beeps = 0;
};

// Keeps the calls in order, repeated ones included, so the size of a list is the number of calls.
struct RecordingShortcuts final : Quillet::CategoryShortcutsManager {
    void registerShortcut(Quillet::JtCategory* c) override { registered.append(c); }
    void unregisterShortcut(Quillet::JtCategory* c) override { unregistered.append(c); }
    QList<Quillet::JtCategory*> registered, unregistered;
};

// A library on a real store in the test's fresh data folder, under a manual clock.
class LibraryFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Quillet::LibraryViewModels::install(&models);
        Quillet::CategoryShortcutsManager::install(&shortcuts);
        controller = std::make_unique<Quillet::PersistenceController>(
            Quillet::PersistenceController::Locations{Platform::Paths::storeFile(), Platform::Paths::legacyStoreFile()},
            &reporter);
        context = controller->managedObjectContext();
        // A fatal failure here keeps the test body from running with a null context.
        ASSERT_TRUE(context);
    }
    void TearDown() override
    {
        // Runs while the controller and its context still exist, since unfinished work may use
        // them. The recorders are taken out last, because they are members of the fixture and must
        // not stay installed after it is gone.
        waitForBackgroundWork();
        controller.reset();
        Quillet::LibraryViewModels::install(nullptr);
        Quillet::CategoryShortcutsManager::install(nullptr);
    }

    // A snippet whose first content and title steps have run.
    Quillet::JtSnippet* snippet(const QString& plainText, Quillet::SnippetType type = Quillet::SnippetType::plainText)
    {
        auto* s = context->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
        // Set before the text, in the same order for each type. Plain text and code then take one
        // way to store their text, the other types another.
        s->setFormatted(type);
        if (type == Quillet::SnippetType::plainText || type == Quillet::SnippetType::code)
            s->setAttributedStringTextWithAttachmetns(Platform::AttributedString(plainText));
        else
            s->setTextFromAttributedString(Platform::AttributedString(plainText));
        // Lets the delayed steps after a text change run. Each snippet therefore moves the time by
        // 0.3 seconds, and two made in a row differ in age.
        clock->advance(0.3);
        return s;
    }
    // All Snippets, the Trash and the other entries the library makes itself.
    void fixedEntries()
    {
        for (Quillet::CategoryType type : Quillet::EnumCases<Quillet::CategoryType>::all)
            if (type != Quillet::CategoryType::Folder && type != Quillet::CategoryType::SharedFolder)
                controller->fetchOrCreateCategory(type);
    }
    // Does not save and does not move the clock, so tests that need folders of different ages
    // advance it themselves. An empty title is left unset.
    Quillet::JtCategory* folder(const QString& title, Quillet::CategoryType type = Quillet::CategoryType::Folder,
                                Quillet::SourceType section = Quillet::SourceType::Folders)
    {
        auto* c = context->insertNew<Quillet::JtCategory>(QStringLiteral("Category"));
        c->setType(type);
        c->storeSourceType(section);
        if (!title.isEmpty())
            c->setTitle(title);
        return c;
    }
    void waitForBackgroundWork()
    {
        // Work in the pool can put steps on the main queue, and those can start new work, so
        // waiting once is not enough. The five rounds move the clock by one second in all.
        for (int i = 0; i < 5; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            clock->advance(0.2);
        }
    }
    QDateTime now() const { return Platform::Dispatch::now(); }

    // Members are destroyed in reverse order, so the clock, the reporter and the recorders outlive
    // the controller declared after them.
    Platform::ScopedManualClock clock;
    QuietReporter reporter;
    RecordingViewModels models;
    RecordingShortcuts shortcuts;
    std::unique_ptr<Quillet::PersistenceController> controller;
    // Comes from the controller and is usable from SetUp() until TearDown() resets it.
    Platform::ManagedObjectContext* context = nullptr;
};

} // namespace QuilletTest
