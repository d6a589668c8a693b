#pragma once

#include <QString>

#include <optional>

namespace Quillet {

// One token of a custom date or time format: "%" followed by a date-format pattern. Its
// example text and group name come from the token tables, date table first, on first read.
class JtDateToken {
public:
    explicit JtDateToken(QString representedString, std::optional<QString> displayString = std::nullopt);
    // The token whose pattern gives that example text; nothing when no pattern does.
    static std::optional<JtDateToken> initWithDisplayString(const QString& exampleText);

    const QString& representedString() const { return m_representedString; }
    std::optional<QString> displayString() const;
    std::optional<QString> label() const;
    QString description() const;

    // Equal when the represented strings are.
    friend bool operator==(const JtDateToken& a, const JtDateToken& b)
    {
        return a.m_representedString == b.m_representedString;
    }

private:
    std::optional<QString> lookUp(const QString& key, std::optional<QString>& cache) const;

    QString m_representedString;
    mutable std::optional<QString> m_displayString;
    mutable std::optional<QString> m_label;
};

} // namespace Quillet
