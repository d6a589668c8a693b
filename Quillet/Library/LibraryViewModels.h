#pragma once

#include "Platform/Text/AttributedString.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace Quillet {

class JtCategory;
class JtSnippet;
struct SnippetImportReport;

// What the library operations tell the windows: the selection of the navigation model, the
// snippet list's scroll target, the folder settings sheet, the substitution preview and the
// import sheet. The application shell installs the real models; the stand-in keeps the
// selection in memory and shows nothing.
class LibraryViewModels {
public:
    virtual ~LibraryViewModels() = default;

    virtual JtCategory* selectedCategory() const = 0;
    virtual void setSelectedCategory(JtCategory* category) = 0;
    virtual QSet<JtSnippet*> selectedSnippets() const = 0;
    virtual void setSelectedSnippets(const QSet<JtSnippet*>& snippets) = 0;
    virtual void scrollToNextSelection(JtSnippet* snippet) = 0;
    // Opens the folder settings sheet for the folder; `isNew` titles it for a new folder.
    virtual void editCategory(JtCategory* category, bool isNew) = 0;
    virtual void setSubstitutionPreview(const Platform::AttributedString& text) = 0;
    // Opens the editor window with the import sheet for the files. False when no sheet could
    // be shown.
    virtual bool showImportSheet(const QStringList& paths, bool importAsPlainText) = 0;
    virtual void beep() = 0;
    // Tells the user what an import left out (files, entries, abbreviations, a failed save).
    virtual void reportImport(const SnippetImportReport&) {}

    static LibraryViewModels& shared();
    // nullptr puts the stand-in back.
    static void install(LibraryViewModels* models);
};

} // namespace Quillet
