#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace Quillet {

// The abbreviation being edited in place: its text, whether the capsule shows, the error
// alert and the red flash after a rejected edit. Widget-free; main thread.
class AbbreviationSettingsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString abbreviation() const { return m_abbreviation; }
    // Also shows the capsule exactly when the text is not empty.
    void setAbbreviation(const QString& text);
    bool showAbbreviation() const { return m_showAbbreviation; }
    void setShowAbbreviation(bool show);
    // The capsule's text is red during a flash, in the primary colour otherwise.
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
    bool m_showAbbreviation = false;
    bool m_red = false;
    std::optional<QString> m_errorMessage;
    bool m_showAlert = false;
};

} // namespace Quillet
