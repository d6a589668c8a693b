#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace Quillet {

// The abbreviation being typed into one field (the snippet settings sheet, a row of the snippet
// list): its text, the reserved macro character in it, another snippet's abbreviation that would
// expand first, the error alert and the red flash after a rejected edit. Its owner runs the
// library's checks and writes their results here. Widget-free; main thread.
class AbbreviationSettingsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString abbreviation() const { return m_abbreviation; }
    // A changed text is checked for the reserved characters and shows the capsule exactly when it
    // is not empty; the same text again changes nothing.
    void setAbbreviation(const QString& text);
    // "%", "=" or ":" (the first of them in that order that the text holds), or none.
    std::optional<QString> unallowedAbbreviationCharacter() const { return m_unallowedCharacter; }
    // Kept until the owner writes a new result.
    std::optional<QString> abbreviationThatConflictsWhenUsingLastSymbolTriggetType() const { return m_conflict; }
    void setAbbreviationThatConflictsWhenUsingLastSymbolTriggetType(const std::optional<QString>& conflict);
    bool showAbbreviation() const { return m_showAbbreviation; }
    void setShowAbbreviation(bool show);
    // The field's text is red during a flash, in the primary colour otherwise.
    bool abbreviationIsRed() const { return m_red; }
    std::optional<QString> abbreviationErrorMessage() const { return m_errorMessage; }
    // Raises the alert exactly when a message is set.
    void setAbbreviationErrorMessage(const std::optional<QString>& message);
    bool showAbbreviationAlert() const { return m_showAlert; }
    void setShowAbbreviationAlert(bool show);
    // Red at once, then primary, red and primary again 0.2 s apart.
    void flashAbbreviation();

signals:
    void changed();

private:
    void setRed(bool red);

    QString m_abbreviation;
    std::optional<QString> m_unallowedCharacter;
    std::optional<QString> m_conflict;
    bool m_showAbbreviation = false;
    bool m_red = false;
    std::optional<QString> m_errorMessage;
    bool m_showAlert = false;
};

} // namespace Quillet
