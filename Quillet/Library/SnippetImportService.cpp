/*
 * Hands out one process-wide import service: the installed one, or a fallback that returns an
 * empty list.
 */
#include "SnippetImportService.h"

namespace Quillet {

namespace {

class NoImporter final : public SnippetImportService {
public:
    QList<JtSnippet*> importSnippets(JtCategory*, const QStringList&, bool, Platform::ManagedObjectContext*) override
    {
        return {};
    }
};

SnippetImportService* installed = nullptr;

} // namespace

SnippetImportService& SnippetImportService::shared()
{
    static NoImporter none;
    return installed ? *installed : none;
}

// Ownership stays with the caller, who must keep the service alive while installed; null restores
// the fallback.
void SnippetImportService::install(SnippetImportService* service) { installed = service; }

} // namespace Quillet
