#include "SnippetMacroReplacementAndPreviewViewMacroOption.h"

#include "StringSubstring.h"

namespace Quillet::SnippetMacroReplacementAndPreviewView {

namespace {

constexpr qsizetype kShortTitleLength = 40;

} // namespace

MacroOption::MacroOption(const QString& title, const QString& shortenedTitle, bool isChecked, QObject* parent)
    : QObject(parent)
    , m_title(title)
    , m_shortenedTitle(shortenedTitle)
    , m_isChecked(isChecked)
{
}

void MacroOption::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void MacroOption::setShortenedTitle(const QString& shortenedTitle)
{
    if (shortenedTitle == m_shortenedTitle)
        return;
    m_shortenedTitle = shortenedTitle;
    emit shortenedTitleChanged();
}

void MacroOption::setIsChecked(bool isChecked)
{
    if (isChecked == m_isChecked)
        return;
    m_isChecked = isChecked;
    emit isCheckedChanged();
}

QString MacroOption::description() const
{
    return QStringLiteral("<Quillet::SnippetMacroReplacementAndPreviewView::MacroOption: title = ") + m_title
        + QStringLiteral(" isChecked = ") + (m_isChecked ? QStringLiteral("true") : QStringLiteral("false")) + u'>';
}

QString MacroOption::shortened(const QString& title)
{
    if (characterCount(title) <= kShortTitleLength)
        return title;
    return substring(title, 0, kShortTitleLength) + QChar(0x2026);
}

} // namespace Quillet::SnippetMacroReplacementAndPreviewView
