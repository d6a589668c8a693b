/*
 * Holds the text of a row's two inline fields apart from the snippet until a commit writes it.
 * Typed text goes into the model and sets a typed flag; a commit compares or validates it, stores
 * it in the snippet and reads the stored value back. Changes reported by the snippet's context
 * flow the other way, and the focus and typed flags decide whether they may replace what the field
 * shows. A refused abbreviation raises an alert, which blocks further commits until it is
 * dismissed or discarded.
 */
#include "SnippetListItemEditModel.h"

#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/LiveObject.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Navigation/SnippetListModel.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QCoreApplication>
#include <algorithm>

namespace Quillet {

namespace {

// Spaces are taken out; anything else that cannot be typed as an abbreviation is refused.
bool holdsIllegalCharacter(const QString& text)
{
    // The caller has already removed plain spaces, so a space found here is another kind, such as
    // a tab or a no-break space.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
               c.category() == QChar::Separator_Paragraph;
    });
}

} // namespace

SnippetListItemEditModel::SnippetListItemEditModel(Services services, JtSnippet* snippet, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_snippet(snippet), m_abbreviationModel(this)
{
    if (snippet && snippet->managedObjectContext()) {
        connect(snippet->managedObjectContext(), &Platform::ManagedObjectContext::objectsDidChange, this,
                &SnippetListItemEditModel::onObjectsDidChange);
        // Changes of a snippet not saved yet are reported only by its save.
        connect(snippet->managedObjectContext(), &Platform::ManagedObjectContext::didSave, this, [this] {
            // A save touches only fields without focus, typed in or not, so that it cannot disturb
            // an edit under way.
            if (!m_titleIsFocused)
                takeSnippetTitle();
            if (!m_abbreviationIsFocused)
                takeSnippetAbbreviation();
        });
    }
    connect(&m_abbreviationModel, &AbbreviationSettingsModel::changed, this,
            &SnippetListItemEditModel::changed);
    takeSnippetTitle();
    takeSnippetAbbreviation();
}

// Nothing is written here: an edit still pending is lost unless commitPendingEdits ran before.
SnippetListItemEditModel::~SnippetListItemEditModel() = default;

JtSnippet* SnippetListItemEditModel::snippet() const
{
    return liveObject(m_snippet);
}

void SnippetListItemEditModel::takeSnippetTitle()
{
    JtSnippet* s = snippet();
    const QString title = s ? s->title() : QString();
    if (title == m_snippetTitle)
        return;
    // Signalled only on a real change, so the several paths that lead here can overlap without
    // needless updates.
    m_snippetTitle = title;
    emit changed();
}

void SnippetListItemEditModel::takeSnippetAbbreviation()
{
    JtSnippet* s = snippet();
    m_abbreviationModel.setAbbreviation(s ? s->abbreviation() : QString());
}

void SnippetListItemEditModel::onObjectsDidChange(const Platform::ObjectsDidChange& changes)
{
    for (const auto& [object, keys] : changes.updated) {
        if (object != m_snippet.data())
            continue;
        // What the user is typing wins over a change from elsewhere; the commit decides.
        if (keys.contains(QStringLiteral("title")) && !(m_titleIsFocused && m_titleTyped))
            takeSnippetTitle();
        if (keys.contains(QStringLiteral("abbreviation")) &&
            !(m_abbreviationIsFocused && m_abbreviationTyped))
            takeSnippetAbbreviation();
    }
}

void SnippetListItemEditModel::setSnippetTitle(const QString& text)
{
    if (text == m_snippetTitle)
        return;
    m_snippetTitle = text;
    m_titleTyped = true;
    emit changed();
}

void SnippetListItemEditModel::setTitleIsFocused(bool focused)
{
    if (focused == m_titleIsFocused)
        return;
    m_titleIsFocused = focused;
    // Also run on gaining focus, where it clears the typed flag: until the first keystroke, a
    // change from elsewhere may still replace the text.
    commitTitleEdit();
    emit changed();
}

void SnippetListItemEditModel::submitTitle()
{
    commitTitleEdit();
}

void SnippetListItemEditModel::cancelTitleEdit()
{
    // The flags are cleared first. When the field then reports its focus loss, setTitleIsFocused
    // finds the state unchanged and returns without committing.
    m_titleTyped = false;
    m_titleIsFocused = false;
    takeSnippetTitle();
    emit changed();
}

void SnippetListItemEditModel::commitTitleEdit()
{
    JtSnippet* s = snippet();
    // Cleared before the write, so that a report of this very change is not held back as if the
    // user were still typing.
    m_titleTyped = false;
    if (!s)
        return;
    if (s->title() == m_snippetTitle)
        return;
    if (!m_snippetTitle.isEmpty()) {
        s->setTitleIsCustom(true);
        s->setTitle(m_snippetTitle);
    } else {
        s->setTitleIsCustom(false);
        s->setTitle(s->generatedTitle());
    }
    // Shows what the snippet now holds; after an emptied field this is the generated title.
    takeSnippetTitle();
}

void SnippetListItemEditModel::setAbbreviationText(const QString& text)
{
    if (text == m_abbreviationModel.abbreviation())
        return;
    // Set before the model changes, as its signal is passed on and listeners should find the flag
    // up to date.
    m_abbreviationTyped = true;
    m_abbreviationModel.setAbbreviation(text);
}

void SnippetListItemEditModel::setAbbreviationIsFocused(bool focused)
{
    if (focused == m_abbreviationIsFocused)
        return;
    m_abbreviationIsFocused = focused;
    if (focused) {
        m_abbreviationTyped = false;
        // The space goes straight to the model and so does not count as typed. commitAbbreviation
        // strips it again, so leaving the field untouched stores an empty abbreviation.
        if (m_abbreviationModel.abbreviation().isEmpty())
            m_abbreviationModel.setAbbreviation(QStringLiteral(" "));
    } else {
        commitAbbreviation();
    }
    emit changed();
}

void SnippetListItemEditModel::changeAbbreviation()
{
    // The form is announced before focus is requested, so that a listener can create the field
    // first. The request is sent even if the field already counts as focused.
    m_renderAnyway = true;
    emit changed();
    setAbbreviationIsFocused(true);
    emit abbreviationFocusRequested(true);
}

void SnippetListItemEditModel::submitAbbreviation()
{
    m_renderAnyway = false;
    JtSnippet* s = snippet();
    const SnippetSortOption order = m_services.settings.snippetsSortOption();
    // In these two orders the commit can move the row, so the list is told to follow before the
    // write. This matters only for a selected snippet.
    if (s && (order == SnippetSortOption::abbreviation || order == SnippetSortOption::modificationDate) &&
        m_services.navigation.selectedSnippets().contains(s))
        m_services.snippetList.setScrollToNextSelection(s);
    commitAbbreviation();
    emit changed();
}

void SnippetListItemEditModel::commitAbbreviation()
{
    JtSnippet* s = snippet();
    // While the alert is up, the field's focus loss must not validate the same text and beep
    // again.
    if (!s || m_abbreviationModel.showAbbreviationAlert())
        return;
    QString text = m_abbreviationModel.abbreviation();
    // Spaces inside the text go as well: " a b " becomes "ab".
    text.remove(QChar(u' '));
    m_abbreviationModel.setAbbreviation(text);
    std::optional<QString> message = m_services.persistence.validateAbbreviation(text, s);
    // The library refuses its separator characters; a tab, a line break or a
    // control character cannot be typed as an abbreviation either.
    if (!message && holdsIllegalCharacter(text))
        message = QCoreApplication::translate("PersistenceController",
                                              "The abbreviation contains one or more illegal characters.");
    if (message) {
        if (m_services.beep)
            m_services.beep();
        m_abbreviationModel.setAbbreviationErrorMessage(message);
        return;
    }
    m_abbreviationTyped = false;
    s->setAbbreviation(text);
    takeSnippetAbbreviation();
}

void SnippetListItemEditModel::dismissAbbreviationAlert()
{
    m_abbreviationModel.setShowAbbreviationAlert(false);
    // Set directly rather than through setAbbreviationIsFocused, which would put a space into an
    // empty field. When the field then reports its focus, the state already matches and nothing
    // more happens.
    m_abbreviationIsFocused = true;
    m_abbreviationTyped = false;
    emit abbreviationFocusRequested(true);
    takeSnippetAbbreviation();
    m_abbreviationModel.flashAbbreviation();
    emit changed();
}

void SnippetListItemEditModel::discardRefusedAbbreviation()
{
    if (!m_abbreviationModel.showAbbreviationAlert())
        return;
    // Unlike dismissAbbreviationAlert, this asks for no focus and ends the forced editable form.
    m_abbreviationModel.setShowAbbreviationAlert(false);
    m_abbreviationTyped = false;
    m_renderAnyway = false;
    takeSnippetAbbreviation();
    emit changed();
}

void SnippetListItemEditModel::cancelAbbreviationEdit()
{
    // With the alert up, Escape changes nothing here; the refused text waits for the alert's
    // answer.
    if (m_abbreviationModel.showAbbreviationAlert())
        return;
    m_abbreviationTyped = false;
    m_abbreviationIsFocused = false;
    takeSnippetAbbreviation();
    emit changed();
}

void SnippetListItemEditModel::commitPendingEdits()
{
    // The title needs no focus check, since an unchanged one is not written. The abbreviation is
    // committed only while focused, because losing focus has already committed it.
    commitTitleEdit();
    if (m_abbreviationIsFocused)
        commitAbbreviation();
}

} // namespace Quillet
