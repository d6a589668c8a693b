#pragma once

#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/Editor/Menus/SnippetActionPrompter.h"
#include "Quillet/Editor/Menus/SnippetActionServices.h"
#include "Quillet/Editor/Menus/SnippetShare.h"
#include "tests/App/ShellModelsFixture.h"

namespace QuilletTest {

// The snippet menus' questions without a screen: records them and gives the set answer.
struct AnsweringPrompter final : Quillet::SnippetActionPrompter {
    bool confirm(const Question& question) override
    {
        asked.append(question.text);
        return answer;
    }
    void tell(const QString& text, const QString& detail) override
    {
        told.append(text + QStringLiteral(" | ") + detail);
    }
    bool answer = true;
    QStringList asked, told;
};

// The shared models and a library, with the menus' services over them; programs are recorded
// instead of started.
class SnippetMenusFixture : public ShellModelsFixture {
protected:
    struct Run {
        QString program;
        QStringList arguments;
    };

    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        share = std::make_unique<Quillet::SnippetShare>(
            *navigation, pasteboard, prompter,
            [this](const QString& program, const QStringList& arguments, QString*) {
                runs.append({program, arguments});
                return true;
            });
        services = std::make_unique<Quillet::SnippetActionServices>(Quillet::SnippetActionServices{
            *controller, *navigation, sheets, snippetList, *settings, prompter, *share});
    }
    void TearDown() override
    {
        services.reset();
        share.reset();
        ShellModelsFixture::TearDown();
    }

    Quillet::JtSnippet* trashed(const QString& text)
    {
        Quillet::JtSnippet* s = snippet(text);
        s->setDeletionDate(now());
        return s;
    }
    // Whether the snippet is still in the library.
    bool exists(const QPointer<Quillet::JtSnippet>& s) const { return s && s->isAlive(); }

    AnsweringPrompter prompter;
    Platform::FakePasteboard pasteboard;
    QList<Run> runs;
    std::unique_ptr<Quillet::SnippetShare> share;
    std::unique_ptr<Quillet::SnippetActionServices> services;
};

} // namespace QuilletTest
