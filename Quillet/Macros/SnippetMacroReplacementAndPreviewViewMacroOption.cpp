/*
 * Implements the option's setters, which signal only when the value differs, and the shortening of
 * long titles for display. Nothing here links the two titles: a new title does not refresh the
 * shortened one.
 */
#include "SnippetMacroReplacementAndPreviewViewMacroOption.h"

#include "PublishedValue.h"
#include "StringSubstring.h"

namespace Quillet::SnippetMacroReplacementAndPreviewView {

namespace {

// Counted in user-perceived characters, so an emoji or an accented letter made of several code
// units counts as one.
constexpr qsizetype kShortTitleLength = 40;

} // namespace

MacroOption::MacroOption(const QString& title, const QString& shortenedTitle, bool isChecked, QObject* parent)
    : QObject(parent), m_title(title), m_shortenedTitle(shortenedTitle), m_isChecked(isChecked)
{
}

void MacroOption::setTitle(const QString& title)
{
    assignPublished(this, m_title, title, &MacroOption::titleChanged);
}

void MacroOption::setShortenedTitle(const QString& shortenedTitle)
{
    assignPublished(this, m_shortenedTitle, shortenedTitle, &MacroOption::shortenedTitleChanged);
}

void MacroOption::setIsChecked(bool isChecked)
{
    assignPublished(this, m_isChecked, isChecked, &MacroOption::isCheckedChanged);
}

QString MacroOption::description() const
{
    return QStringLiteral("<Quillet::SnippetMacroReplacementAndPreviewView::MacroOption: title = ") +
           m_title + QStringLiteral(" isChecked = ") +
           (m_isChecked ? QStringLiteral("true") : QStringLiteral("false")) + u'>';
}

QString MacroOption::shortened(const QString& title)
{
    // A title of exactly 40 characters is returned whole; one of 41 becomes its first 40 plus the
    // ellipsis, so the result can be 41 characters long.
    if (characterCount(title) <= kShortTitleLength)
        return title;
    return substring(title, 0, kShortTitleLength) + QChar(0x2026);
}

} // namespace Quillet::SnippetMacroReplacementAndPreviewView
