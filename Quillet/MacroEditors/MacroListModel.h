#pragma once

#include "MacroEditorServices.h"
#include "Quillet/Macros/LabeledMacro.h"
#include "Quillet/Macros/MacroType.h"

#include <QList>
#include <QObject>

namespace Quillet {

class JtSnippet;

// The labeled macros of the library in three sections (date, text field, options), their
// search, and what a row does: edit it, copy it, show one of its snippets. Main thread.
class MacroListModel : public QObject {
    Q_OBJECT
public:
    struct Section {
        MacroType type;
        QList<LabeledMacro> macros;
    };

    explicit MacroListModel(MacroEditorServices services, QObject* parent = nullptr);

    // Reads the library now and each time the macro string being edited changes.
    void follow();
    void reloadLabeledMacros();

    const QString& searchTerm() const { return m_searchTerm; }
    void setSearchTerm(const QString& term);
    // The sections in order, each with the entries that pass the search.
    QList<Section> sections() const;
    // The values are searched as the user reads them: escaped ":" "=" "%" match themselves.
    static bool passes(const LabeledMacro& macro, const QString& searchTerm);

    void select(const LabeledMacro& macro);
    bool isSelected(const LabeledMacro& macro) const;
    // The row's snippets by title (case-sensitive, stable).
    static QList<JtSnippet*> snippetsByTitle(const LabeledMacro& macro);
    // Shows the snippet in "All Snippets" and has the list scroll to it a moment later.
    void showIn(JtSnippet* snippet);
    static QString countText(const LabeledMacro& macro, const QLocale& locale);

signals:
    void changed();

private:
    MacroEditorServices m_services;
    QString m_searchTerm;
    QList<Section> m_sections;
};

} // namespace Quillet
