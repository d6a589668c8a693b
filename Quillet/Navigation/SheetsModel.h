#pragma once

#include <QObject>
#include <QPointer>

namespace Quillet {

class JtCategory;
class JtSnippet;

// Which settings sheet of the editor window is open, and for what. A folder or snippet that
// is deleted meanwhile reads as none, so a late reader never touches it.
class SheetsModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static SheetsModel& shared();

    JtCategory* categoryBeingEdited() const;
    void setCategoryBeingEdited(JtCategory* category);
    JtSnippet* snippetBeingEdited() const;
    void setSnippetBeingEdited(JtSnippet* snippet);
    bool categoryBeingEditedIsNew() const { return m_categoryBeingEditedIsNew; }
    void setCategoryBeingEditedIsNew(bool isNew);

signals:
    void categoryBeingEditedChanged();
    void snippetBeingEditedChanged();
    void categoryBeingEditedIsNewChanged(bool isNew);

private:
    QPointer<JtCategory> m_categoryBeingEdited;
    QPointer<JtSnippet> m_snippetBeingEdited;
    bool m_categoryBeingEditedIsNew = false;
};

} // namespace Quillet
