#pragma once

#include "Platform/Store/ObjectID.h"

#include <QObject>

namespace Platform {
class ManagedObjectContext;
}

namespace Quillet {

class JtSnippet;
class NavigationModel;
class PersistenceController;
class SnippetListModel;

// Shows a snippet in the editor: the window opens (when asked), then the snippet's folder is
// selected and, 0.2 s after that, the snippet, because selecting a folder empties the snippet
// selection. Used by the snippet menu and by the fill-in window's Edit.
class SnippetEditorRoute : public QObject {
    Q_OBJECT
public:
    struct Services {
        Platform::ManagedObjectContext* library = nullptr;
        NavigationModel& navigation;
        PersistenceController& persistence;
        SnippetListModel& snippetList;
    };
    explicit SnippetEditorRoute(Services services, QObject* parent = nullptr);

    void show(JtSnippet* snippet, bool openWindow);
    // The snippet with that id, in a new or raised editor window; one that is gone or in the
    // trash shows nothing. Answers whether it was found.
    bool show(const Platform::ObjectID& snippet);

private:
    Services m_services;
};

} // namespace Quillet
