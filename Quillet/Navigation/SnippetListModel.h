#pragma once

#include <QObject>
#include <QPointer>

namespace Quillet {

class JtSnippet;

// A one-shot request to the snippet list to scroll a snippet into view; the list sets it back
// to none once it has scrolled.
class SnippetListModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static SnippetListModel& shared();

    JtSnippet* scrollToNextSelection() const;
    void setScrollToNextSelection(JtSnippet* snippet);

signals:
    void scrollToNextSelectionChanged();

private:
    QPointer<JtSnippet> m_snippet;
};

} // namespace Quillet
