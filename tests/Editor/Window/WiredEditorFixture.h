#pragma once

#include "Platform/ManualClock.h"
#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Window/SnippetEditorMainView.h"
#include "Quillet/Editor/Window/SnippetEditorWindowParts.h"
#include "tests/Editor/List/SnippetsListFixture.h"

#include <QThreadPool>
#include <QApplication>
#include <memory>

namespace QuilletTest {

// The editor window with its real parts, wired as the program does, over the list fixture's
// library.
class WiredEditorFixture : public SnippetsListFixture {
protected:
    void makeEditorWindow()
    {
        using namespace Quillet;
        panel = std::make_unique<JtSnippetEditorTextPanel>(*new JtSnippetEditorTextView);
        window = std::make_unique<SnippetEditorMainView>(SnippetEditorMainView::Services{
            *navigation, sheets, *settings, *controller, *panel, [](const Platform::AttributedString&) {}});
        parts = new SnippetEditorWindowParts(
            {*controller, *navigation, sheets, snippetList, *settings, files.standard(),
             [this]() -> SnippetSearchIndex& { return searchIndex(); }, pasteboard, [] {}},
            *window);
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            // The list reads its rows on a worker; its result is taken in at the next step.
            QThreadPool::globalInstance()->waitForDone();
            clock->advance(0.3);
            QApplication::processEvents();
        }
    }

    Platform::FakePasteboard pasteboard;
    std::unique_ptr<Quillet::JtSnippetEditorTextPanel> panel;
    std::unique_ptr<Quillet::SnippetEditorMainView> window;
    Quillet::SnippetEditorWindowParts* parts = nullptr;
};

} // namespace QuilletTest
