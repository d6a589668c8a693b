#pragma once

#include "Quillet/Editor/List/SnippetsListItemModel.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "tests/App/ShellModelsFixture.h"

#include <QLocale>
#include <memory>

namespace QuilletTest {

// The snippet list's models over a small library, with the navigation and list models of the
// shell and a search index of their own.
class SnippetsListFixture : public ShellModelsFixture {
protected:
    void SetUp() override
    {
        // Quotation marks and digit grouping as in English (United States).
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ShellModelsFixture::SetUp();
    }
    void TearDown() override
    {
        index.reset();
        ShellModelsFixture::TearDown();
    }
    Quillet::SnippetSearchIndex& searchIndex()
    {
        if (!index)
            index = std::make_unique<Quillet::SnippetSearchIndex>(context);
        return *index;
    }
    Quillet::SnippetsListItemModel::Services listServices()
    {
        return {context,          *settings,
                files.standard(), [this]() -> Quillet::SnippetSearchIndex& { return searchIndex(); },
                *navigation,      snippetList};
    }
    std::unique_ptr<Quillet::SnippetsListItemModel> makeModel(Quillet::JtCategory* category)
    {
        return std::make_unique<Quillet::SnippetsListItemModel>(listServices(), category);
    }
    // The services of a list that reads its rows on a worker, as in the editor window.
    Quillet::SnippetsListItemModel::Services listServicesOnAWorker()
    {
        Quillet::SnippetsListItemModel::Services services = listServices();
        services.container = controller->persistentContainer();
        return services;
    }
    Quillet::JtCategory* fixedEntry(Quillet::CategoryType type)
    {
        return folder(QString(), type, Quillet::SourceType::General);
    }
    Quillet::JtSnippet* titled(const QString& title, const QString& text, Quillet::JtCategory* in = nullptr)
    {
        Quillet::JtSnippet* s = snippet(text);
        s->setTitleIsCustom(true);
        s->setTitle(title);
        if (in)
            s->setCategory(in);
        return s;
    }
    static QStringList titles(const Quillet::SnippetsListItemModel& model)
    {
        QStringList out;
        for (Quillet::JtSnippet* s : model.snippets())
            out.append(s->title());
        return out;
    }

    std::unique_ptr<Quillet::SnippetSearchIndex> index;
};

} // namespace QuilletTest
