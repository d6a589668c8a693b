/*
 * Links a format token to the date and time tables in both directions: from an example text to its
 * pattern, and from a pattern to its example text and label. The second way goes through lookUp(),
 * which fills a cache member on the first successful read.
 */
#include "JtDateToken.h"

#include "DateFormatTokens.h"

namespace Quillet {

JtDateToken::JtDateToken(QString representedString, std::optional<QString> displayString)
    : m_representedString(std::move(representedString))
    , m_displayString(std::move(displayString))
{
}

std::optional<JtDateToken> JtDateToken::initWithDisplayString(const QString& exampleText)
{
    // The date map comes first, so an example text present in both maps gives the date pattern.
    for (const auto* map : {&dateFormatTokenPatternsByExample(), &timeFormatTokenPatternsByExample()}) {
        const auto it = map->constFind(exampleText);
        if (it != map->constEnd())
            return JtDateToken(u'%' + *it, exampleText);
    }
    return std::nullopt;
}

std::optional<QString> JtDateToken::lookUp(const QString& key, std::optional<QString>& cache) const
{
    // A miss leaves the cache empty and is searched again next time. The caches are written in
    // const methods, so threads sharing a token need a lock.
    if (cache || m_representedString.isEmpty())
        return cache;
    const QString pattern = m_representedString.mid(1);
    for (const FormatTokenTable* table : {&dateFormatTokens(), &timeFormatTokens()}) {
        if (const TokenDescription* description = table->find(pattern)) {
            const auto it = description->constFind(key);
            cache = it == description->constEnd() ? std::nullopt : std::optional<QString>(*it);
            return cache;
        }
    }
    return cache;
}

std::optional<QString> JtDateToken::displayString() const
{
    return lookUp(QStringLiteral("exampleDateComponent"), m_displayString);
}

std::optional<QString> JtDateToken::label() const { return lookUp(QStringLiteral("label"), m_label); }

QString JtDateToken::description() const
{
    const std::optional<QString> display = displayString();
    return QStringLiteral("JtDateToken: [") + m_representedString + QStringLiteral(", ")
           + (display ? *display : QStringLiteral("n/a")) + u']';
}

} // namespace Quillet
