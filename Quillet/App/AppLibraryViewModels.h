/*
 * Declares the adapter that lets library code read and change the selection, open sheets and
 * report imports without knowing the window models. The four models are fixed at construction,
 * while the import callbacks can be installed later and in any order. Calls made before that are
 * answered without them.
 */
#pragma once

#include "Quillet/Library/LibraryViewModels.h"

#include <functional>

namespace Quillet {

class GlobalSubstitutionPreviewModel;
class NavigationModel;
class SheetsModel;
class SnippetListModel;

// The library's view of the windows, over the shell's shared models.
class AppLibraryViewModels final : public LibraryViewModels {
public:
    AppLibraryViewModels(NavigationModel& navigation, SheetsModel& sheets, SnippetListModel& snippetList,
                         GlobalSubstitutionPreviewModel& preview);

    // The importer installs its sheet; until then no sheet is shown.
    void setImportSheet(std::function<bool(const QStringList&, bool)> show)
    {
        // Replaces a sheet installed earlier; an empty function takes it away again, and
        // showImportSheet() then returns false.
        m_importSheet = std::move(show);
    }

    void setImportReporter(std::function<void(const SnippetImportReport&)> report)
    {
        m_importReporter = std::move(report);
    }

    JtCategory* selectedCategory() const override;
    void setSelectedCategory(JtCategory* category) override;
    QSet<JtSnippet*> selectedSnippets() const override;
    void setSelectedSnippets(const QSet<JtSnippet*>& snippets) override;
    void scrollToNextSelection(JtSnippet* snippet) override;
    void editCategory(JtCategory* category, bool isNew) override;
    void setSubstitutionPreview(const Platform::AttributedString& text) override;
    bool showImportSheet(const QStringList& paths, bool importAsPlainText) override;
    void beep() override;
    void reportImport(const SnippetImportReport& report) override;

private:
    // References, not owned: the four models must outlive this object.
    NavigationModel& m_navigation;
    SheetsModel& m_sheets;
    SnippetListModel& m_snippetList;
    GlobalSubstitutionPreviewModel& m_preview;
    std::function<bool(const QStringList&, bool)> m_importSheet;
    // Empty until setImportReporter() is called; reports that arrive before then are dropped.
    std::function<void(const SnippetImportReport&)> m_importReporter;
};

} // namespace Quillet
