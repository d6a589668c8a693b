#pragma once

#include "Quillet/Settings/Sheets/AbbreviationSettingsModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace Platform {
struct ObjectsDidChange;
}

namespace Quillet {

class JtSnippet;
class NavigationModel;
class PersistenceController;
class SettingsController;
class SnippetListModel;

// The inline title and abbreviation fields of one snippet list row. An edit reaches the
// snippet on Return, when its field loses focus, and through commitPendingEdits before the
// window closes or the program quits; a change of the snippet made elsewhere shows in a field
// unless the user has typed into it since it gained focus. Widget-free; main thread.
class SnippetListItemEditModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        PersistenceController& persistence;
        SettingsController& settings;
        NavigationModel& navigation;
        SnippetListModel& snippetList;
        std::function<void()> beep;
    };
    SnippetListItemEditModel(Services services, JtSnippet* snippet, QObject* parent = nullptr);
    ~SnippetListItemEditModel() override;

    JtSnippet* snippet() const;

    // Title
    QString snippetTitle() const { return m_snippetTitle; }
    // What the user typed.
    void setSnippetTitle(const QString& text);
    bool titleIsFocused() const { return m_titleIsFocused; }
    // Both gaining and losing focus commit.
    void setTitleIsFocused(bool focused);
    void submitTitle();
    // Escape: the stored title again, and the field's focus ends without a commit.
    void cancelTitleEdit();
    // Unchanged: nothing. A new text (blanks too) is stored as a custom title; an emptied
    // field gives the snippet its generated title back.
    void commitTitleEdit();

    // Abbreviation
    AbbreviationSettingsModel& abbreviationModel() { return m_abbreviationModel; }
    // What the user typed.
    void setAbbreviationText(const QString& text);
    bool abbreviationIsFocused() const { return m_abbreviationIsFocused; }
    // Gaining focus puts a single space into an empty field; losing it commits.
    void setAbbreviationIsFocused(bool focused);
    bool renderAbbreviationTextFieldAnyway() const { return m_renderAnyway; }
    // "Change Abbreviation": the editable form, focused.
    void changeAbbreviation();
    // Return: ends the forced editable form, asks the list to follow the row when the order
    // depends on the abbreviation, and commits.
    void submitAbbreviation();
    // Spaces go; any other white space or control character, a too long text or one held by
    // another live snippet is rejected with a beep and the alert, and nothing is written.
    void commitAbbreviation();
    // "Ok" of the alert: the stored abbreviation again, focused, flashing.
    void dismissAbbreviationAlert();
    // A refused text while the window is gone: nobody can answer the alert, so none is asked
    // for and the stored abbreviation stays.
    void discardRefusedAbbreviation();
    // Escape: the stored abbreviation again, and the field's focus ends without a commit.
    void cancelAbbreviationEdit();

    // Both fields, as their focus loss would.
    void commitPendingEdits();

signals:
    void changed();
    // The field should take (or give up) keyboard focus.
    void abbreviationFocusRequested(bool focused);

private:
    void onObjectsDidChange(const Platform::ObjectsDidChange& changes);
    void takeSnippetTitle();
    void takeSnippetAbbreviation();

    Services m_services;
    QPointer<JtSnippet> m_snippet;
    QString m_snippetTitle;
    bool m_titleIsFocused = false;
    bool m_titleTyped = false;
    AbbreviationSettingsModel m_abbreviationModel;
    bool m_abbreviationIsFocused = false;
    bool m_abbreviationTyped = false;
    bool m_renderAnyway = false;
};

} // namespace Quillet
