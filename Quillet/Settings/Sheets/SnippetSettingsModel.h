#pragma once

#include "AbbreviationSettingsModel.h"
#include "Quillet/Values/SnippetType.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace Quillet {

class JtSnippet;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SnippetListModel;

// What the snippet settings sheet edits: the title, the type and the abbreviation of one
// snippet, held here until "Save" writes them in one go. Widget-free; main thread.
class SnippetSettingsModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        PersistenceController& persistence;
        SettingsController& settings;
        NavigationModel& navigation;
        SnippetListModel& snippetList;
    };
    enum class SaveResult { Saved, Refused, SnippetGone };

    SnippetSettingsModel(Services services, JtSnippet* snippet, QObject* parent = nullptr);

    // The snippet, while it still exists.
    JtSnippet* snippet() const;
    // Takes title, abbreviation and type from the snippet, as the sheet comes on screen.
    void load();

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    SnippetType type() const { return m_type; }
    void setType(SnippetType type);
    // The picker's warning: the type differs from the stored one.
    bool typeWillChange() const;
    AbbreviationSettingsModel& abbreviationModel() { return m_abbreviation; }
    // Also looks for a snippet whose abbreviation would expand first.
    void setAbbreviation(const QString& text);
    // The warnings under the abbreviation field, in their order.
    QStringList abbreviationWarnings(const QLocale& locale = QLocale()) const;
    bool abbreviationsDisabled() const;
    void enableAbbreviations();

    // Dates for the user; a missing date is unknown. The modification date only when it differs.
    QString creationDateText(const QLocale& locale = QLocale()) const;
    std::optional<QString> modificationDateText(const QLocale& locale = QLocale()) const;
    QString useCountText(const QLocale& locale = QLocale()) const;
    QString useCountToolTip() const;

    // Tests the abbreviation, then writes what changed and saves the library. Refused: the
    // abbreviation model holds the message and nothing is written.
    SaveResult save();
    // The alert's "Ok": the field flashes for the user to correct it.
    void acknowledgeError();

    static QString quoted(const QString& text, const QLocale& locale);
    static QString dateText(const std::optional<QDateTime>& date, const QLocale& locale);

signals:
    void changed();

private:
    bool writeAbbreviation(JtSnippet* snippet);
    void writeTitle(JtSnippet* snippet);
    bool writeType(JtSnippet* snippet);

    Services m_services;
    QPointer<JtSnippet> m_snippet;
    QString m_title;
    SnippetType m_type = SnippetType::plainText;
    AbbreviationSettingsModel m_abbreviation;
};

} // namespace Quillet
