/*
 * Keeps a working copy of one snippet's title, type and abbreviation, and compares it with the
 * stored values to give warnings and to decide what to write. load() fills the copy, the setters
 * change it and emit changed, and save() validates the abbreviation before it touches the snippet.
 * The snippet can vanish at any time, so each method fetches it anew through snippet() and handles
 * null.
 */
#include "SnippetSettingsModel.h"

#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/LiveObject.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Preferences/SettingsController.h"

namespace Quillet {

SnippetSettingsModel::SnippetSettingsModel(Services services, JtSnippet* snippet, QObject* parent)
    : QObject(parent), m_services(services), m_snippet(snippet)
{
    // Changes in the abbreviation model and in the preferences are passed on as this model's own
    // changed, so a view needs one connection only.
    connect(&m_abbreviation, &AbbreviationSettingsModel::changed, this, &SnippetSettingsModel::changed);
    connect(&m_services.settings, &SettingsController::preferenceChanged, this, &SnippetSettingsModel::changed);
}

JtSnippet* SnippetSettingsModel::snippet() const
{
    return liveObject(m_snippet);
}

void SnippetSettingsModel::load()
{
    JtSnippet* s = snippet();
    if (!s)
        return;
    // Title and type are assigned directly and announced by the one signal at the end. The
    // abbreviation goes through its setter, so that a conflict is already looked up when the sheet
    // opens.
    m_title = s->title();
    setAbbreviation(s->abbreviation());
    m_type = s->formatted();
    emit changed();
}

void SnippetSettingsModel::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void SnippetSettingsModel::setType(SnippetType type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit changed();
}

bool SnippetSettingsModel::typeWillChange() const
{
    JtSnippet* s = snippet();
    return s && s->formatted() != m_type;
}

// Equal text returns early, which also saves the library lookup. Otherwise the text is set first
// and the conflict found for it second, replacing the result for the previous text.
void SnippetSettingsModel::setAbbreviation(const QString& text)
{
    if (text == m_abbreviation.abbreviation())
        return;
    m_abbreviation.setAbbreviation(text);
    m_abbreviation.setAbbreviationThatConflictsWhenUsingLastSymbolTriggetType(
        m_services.persistence.fetchSnippetUsingAbbreviation(text, snippet()));
}

QString SnippetSettingsModel::quoted(const QString& text, const QLocale& locale)
{
    // Quoting an empty string yields just the locale's two marks, for example “ and ”, so "tt"
    // becomes “tt”. If the result is not exactly two characters, straight quotes are used.
    const QString marks = locale.quoteString(QString());
    if (marks.size() != 2)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return marks.at(0) + text + marks.at(1);
}

QStringList SnippetSettingsModel::abbreviationWarnings(const QLocale& locale) const
{
    QStringList warnings;
    if (const auto conflict = m_abbreviation.abbreviationThatConflictsWhenUsingLastSymbolTriggetType())
        warnings << tr("This abbreviation is in conflict with the abbreviation ") + quoted(*conflict, locale) +
                        tr(". Change the trigger type in the settings or use another abbreviation.");
    if (const auto character = m_abbreviation.unallowedAbbreviationCharacter())
        warnings << tr("The symbol ") + quoted(*character, locale) + tr(" cannot be used for an abbreviation.");
    return warnings;
}

bool SnippetSettingsModel::abbreviationsDisabled() const
{
    return !m_services.settings.abbreviationsEnabled();
}

void SnippetSettingsModel::enableAbbreviations()
{
    m_services.settings.setAbbreviationsEnabled(true);
}

QString SnippetSettingsModel::dateText(const std::optional<QDateTime>& date, const QLocale& locale)
{
    // A missing date is not "now": the user would read a wrong fact.
    if (!date || !date->isValid())
        return tr("Unknown");
    return locale.toString(date->toLocalTime(), QLocale::ShortFormat);
}

QString SnippetSettingsModel::creationDateText(const QLocale& locale) const
{
    JtSnippet* s = snippet();
    return dateText(s ? s->creationDate() : std::nullopt, locale);
}

std::optional<QString> SnippetSettingsModel::modificationDateText(const QLocale& locale) const
{
    JtSnippet* s = snippet();
    // No value means there is nothing to show: the snippet is gone or was not modified since its
    // creation.
    if (!s || s->modifiedDate() == s->creationDate())
        return std::nullopt;
    return dateText(s->modifiedDate(), locale);
}

QString SnippetSettingsModel::useCountText(const QLocale& locale) const
{
    JtSnippet* s = snippet();
    return locale.toString(s ? s->useCount() : 0);
}

QString SnippetSettingsModel::useCountToolTip() const
{
    JtSnippet* s = snippet();
    return s ? s->useCountDescription() : QString();
}

// Returns true only if the text was changed and the list is sorted by abbreviation, that is, when
// the snippet may move in the list.
bool SnippetSettingsModel::writeAbbreviation(JtSnippet* s)
{
    const QString text = m_abbreviation.abbreviation();
    if (s->abbreviation() == text)
        return false;
    s->setAbbreviation(text);
    return m_services.settings.snippetsSortOption() == SnippetSortOption::abbreviation;
}

void SnippetSettingsModel::writeTitle(JtSnippet* s)
{
    if (m_title == s->title())
        return;
    // An emptied title goes back to the generated one and is no longer marked as custom. Because
    // of the check above, an untouched title keeps its mark.
    if (m_title.isEmpty()) {
        s->setTitleIsCustom(false);
        s->setTitle(s->generatedTitle());
    } else {
        s->setTitleIsCustom(true);
        s->setTitle(m_title);
    }
}

bool SnippetSettingsModel::writeType(JtSnippet* s)
{
    if (m_type == s->formatted())
        return false;
    s->setFormatted(m_type);
    return m_services.settings.snippetsSortOption() == SnippetSortOption::type;
}

SnippetSettingsModel::SaveResult SnippetSettingsModel::save()
{
    // Deleted elsewhere while the sheet was open: there is nothing left to write into.
    JtSnippet* s = snippet();
    if (!s)
        return SaveResult::SnippetGone;
    // Validation comes before the first write, so a refused abbreviation leaves title and type
    // unwritten too.
    if (const auto message = m_services.persistence.validateAbbreviation(m_abbreviation.abbreviation(), s)) {
        m_abbreviation.setAbbreviationErrorMessage(message);
        return SaveResult::Refused;
    }
    bool moves = writeAbbreviation(s);
    writeTitle(s);
    // writeType() has to stand on the left: with the operands swapped, a true moves would skip the
    // call and the new type would not be stored.
    moves = writeType(s) || moves;
    // Sorted by modification date, the snippet is treated as moving whatever was edited. The
    // scroll request is made before saving, and only if the snippet is selected.
    if ((moves || m_services.settings.snippetsSortOption() == SnippetSortOption::modificationDate) &&
        m_services.navigation.selectedSnippets().contains(s))
        m_services.snippetList.setScrollToNextSelection(s);
    m_services.persistence.save();
    return SaveResult::Saved;
}

void SnippetSettingsModel::acknowledgeError()
{
    // The alert flag is cleared before the flash, so a refresh set off by the flash does not find
    // the alert still wanted.
    m_abbreviation.setShowAbbreviationAlert(false);
    m_abbreviation.flashAbbreviation();
}

} // namespace Quillet
