#include "LibraryViewModels.h"

#include "JtCategory.h"
#include "JtSnippet.h"

#include <QPointer>

namespace Quillet {

namespace {

class InMemoryViewModels final : public LibraryViewModels {
public:
    JtCategory* selectedCategory() const override { return m_category; }
    void setSelectedCategory(JtCategory* category) override { m_category = category; }
    QSet<JtSnippet*> selectedSnippets() const override { return m_snippets; }
    void setSelectedSnippets(const QSet<JtSnippet*>& snippets) override { m_snippets = snippets; }
    void scrollToNextSelection(JtSnippet*) override {}
    void editCategory(JtCategory*, bool) override {}
    void setSubstitutionPreview(const Platform::AttributedString&) override {}
    bool showImportSheet(const QStringList&, bool) override { return false; }
    void beep() override {}

private:
    // Becomes null by itself when the category is deleted.
    QPointer<JtCategory> m_category;
    QSet<JtSnippet*> m_snippets;
};

LibraryViewModels* installed = nullptr;

} // namespace

LibraryViewModels& LibraryViewModels::shared()
{
    static InMemoryViewModels standIn;
    return installed ? *installed : standIn;
}

// Just the pointer is kept: the caller owns the models and must install nullptr before destroying
// them.
void LibraryViewModels::install(LibraryViewModels* models) { installed = models; }

} // namespace Quillet
