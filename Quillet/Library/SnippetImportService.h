#pragma once

#include <QList>
#include <QStringList>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtCategory;
class JtSnippet;

// Reads snippet files into the library. The import issue installs the real importer; the
// stand-in imports nothing.
class SnippetImportService {
public:
    virtual ~SnippetImportService() = default;
    virtual QList<JtSnippet*> importSnippets(JtCategory* target, const QStringList& paths, bool importAsPlainText,
                                             Platform::ManagedObjectContext* context) = 0;

    static SnippetImportService& shared();
    static void install(SnippetImportService* service);
};

} // namespace Quillet
