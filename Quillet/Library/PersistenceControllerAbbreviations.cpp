// Checking abbreviations before they are given to a snippet, and the new-folder command.
#include "PersistenceController.h"

#include "Quillet/Preferences/AbbreviationTriggerType.h"
#include "JtCategory.h"
#include "JtSnippet.h"
#include "LibraryViewModels.h"
#include "ManagedObjectList.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetSelection.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QLocale>

namespace Quillet {

namespace {

// Decides whether a snippet may take an abbreviation, and makes a new folder ready for renaming.
// validateAbbreviation answers with a message to show, or with nothing when the abbreviation is
// free; fetchSnippetUsingAbbreviation looks for shorter abbreviations that would expand first.
// Neither calls the other, so a caller that needs both answers has to ask both. They only read the
// view context, while addFolder creates the folder, saves, and then hands it to the view models.
constexpr qsizetype longestAbbreviation = 30;

QString localized(const char* text) { return QCoreApplication::translate("PersistenceController", text); }

QString quoted(const QString& text)
{
    // Quoting an empty string gives just the marks of the locale; the first character opens and
    // the second closes. When either is missing, both become plain double quotes, so that the pair
    // always matches.
    const QLocale locale;
    QString begin = locale.quoteString(QString()).left(1);
    QString end = locale.quoteString(QString()).mid(1, 1);
    if (begin.isEmpty() || end.isEmpty())
        begin = end = QStringLiteral("\"");
    return begin + text + end;
}

QVariant objectArgument(JtSnippet* snippet) { return QVariant::fromValue<Platform::ManagedObject*>(snippet); }

} // namespace

std::optional<QString> PersistenceController::validateAbbreviation(const QString& abbreviation, JtSnippet* snippet)
{
    // The checks on the text alone come before the library is touched, so a bad abbreviation gets
    // its own message even when the store could not be loaded.
    const auto separators = abbreviationSeparatorCharacters();
    if (std::any_of(abbreviation.begin(), abbreviation.end(), [&](QChar c) { return separators.contains(c); })) {
        // What the user typed stays out of the log.
        Platform::Log::write(QStringLiteral("abbreviation <private> contains illegal characters"));
        return localized("The abbreviation contains one or more illegal characters.");
    }
    // Exactly 30 passes and 31 is refused, as counted by JtSnippet::characterCount.
    if (JtSnippet::characterCount(abbreviation) > longestAbbreviation) {
        Platform::Log::write(QStringLiteral("abbreviation <private> is too long"));
        return localized("The abbreviation is too long.");
    }
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return localized("The library cannot be read.");
    // Any live holder other than the snippet itself, however many trashed ones exist. Trashed
    // holders give the abbreviation up only when it is stored (JtSnippet::setAbbreviation).
    const Platform::Predicate holders =
        snippet ? Platform::Predicate::format(
                      QStringLiteral("abbreviation == %@ AND SELF != %@ AND ") + activeSnippetsPredicateFormat(),
                      {abbreviation, objectArgument(snippet)})
                : Platform::Predicate::format(QStringLiteral("abbreviation == %@ AND ") + activeSnippetsPredicateFormat(),
                                              {abbreviation});
    const auto found = context->fetch(Platform::FetchRequest(QStringLiteral("Snippet"), holders, {}, 1));
    if (!found) {
        Platform::Log::write(Platform::Log::format(u"ERROR: #ss7fw0Q1; Couldn't fetch Snipet. %@", {found.error()}));
        return found.error();
    }
    const auto others = objectsOfClass<JtSnippet>(found.value());
    if (others.isEmpty())
        return std::nullopt;
    // The two-argument arg() fills both places in one pass, so an abbreviation that itself
    // contains %2 is shown as typed.
    return localized("The abbreviation %1 is already in use by %2.").arg(quoted(abbreviation), quoted(others.first()->title()));
}

std::optional<QString> PersistenceController::fetchSnippetUsingAbbreviation(const QString& abbreviation,
                                                                            JtSnippet* snippet)
{
    if (SettingsController::shared().abbreviationsTriggerType() != AbbreviationTriggerType::lastSymbol)
        return std::nullopt;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || abbreviation.size() < 2)
        return std::nullopt;
    // The snippet test stands first in the format, so the arguments below must keep the order
    // snippet, candidate. For a new snippet both the test and its argument are left out.
    const QString format = (snippet ? QStringLiteral("SELF != %@ AND ") : QString())
                           + QStringLiteral("(abbreviation == %@) AND ") + activeSnippetsPredicateFormat();
    // Candidates end on code-point boundaries, so that no half of a surrogate pair is searched.
    for (qsizetype k = 1; k < abbreviation.size(); ++k) {
        if (abbreviation.at(k).isLowSurrogate())
            continue;
        // For "abcd" the candidates are "a", "ab" and "abc", one fetch each, and the shortest one
        // in use is returned. The full text is left to validateAbbreviation.
        const QString candidate = abbreviation.left(k);
        const auto found = context->fetch(Platform::FetchRequest(
            QStringLiteral("Snippet"),
            Platform::Predicate::format(format, snippet ? QVariantList{objectArgument(snippet), candidate}
                                                        : QVariantList{candidate}),
            {}, 1));
        if (!found) {
            Platform::Log::write(Platform::Log::format(u"ERROR: #HRdfhu; Couldn't fetch Snipet. %@", {found.error()}));
            return std::nullopt;
        }
        if (!found.value().isEmpty())
            return candidate;
    }
    return std::nullopt;
}

JtCategory* PersistenceController::addFolder(const QSet<JtSnippet*>& snippets)
{
    JtCategory* folder = createFolder(snippets);
    if (!folder)
        return nullptr;
    // createFolder leaves the folder unsaved. After a failed save it stays in memory, so it is
    // still selected and opened for editing.
    save();
    LibraryViewModels& models = LibraryViewModels::shared();
    models.setSelectedCategory(folder);
    models.editCategory(folder, true);
    return folder;
}

} // namespace Quillet
