#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtCategory;
class JtSnippet;

// What an import made and what it left out, for the user.
struct SnippetImportReport {
    struct DroppedAbbreviation {
        QString abbreviation;
        QString reason;
    };
    QList<JtSnippet*> snippets;
    QList<DroppedAbbreviation> droppedAbbreviations;
    // Files, entries and saves that failed, each a sentence.
    QStringList problems;
    // CSV files, whose columns the user chooses before their snippets are made.
    QStringList csvFiles;
};

// Reads snippet files into the library. The stand-in imports nothing.
class SnippetImportService {
public:
    using Finished = std::function<void(const SnippetImportReport&)>;

    virtual ~SnippetImportService() = default;
    // Reads, makes and saves at once, on the calling thread.
    virtual QList<JtSnippet*> importSnippets(JtCategory* target, const QStringList& paths, bool importAsPlainText,
                                             Platform::ManagedObjectContext* context) = 0;
    // Reads the files off the main thread, makes the snippets on it in steps, saves, then calls
    // `finished` on the main thread.
    virtual void startImport(JtCategory* target, const QStringList& paths, bool importAsPlainText,
                             Platform::ManagedObjectContext* context, Finished finished)
    {
        SnippetImportReport report;
        report.snippets = importSnippets(target, paths, importAsPlainText, context);
        if (finished)
            finished(report);
    }

    static SnippetImportService& shared();
    static void install(SnippetImportService* service);
};

} // namespace Quillet
