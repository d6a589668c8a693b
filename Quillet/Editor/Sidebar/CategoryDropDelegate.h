#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QUrl;

namespace Quillet {

class JtCategory;
class JtSnippet;
class NavigationModel;
class PersistenceController;
class SnippetListModel;

// Decides what a drag over a library entry does, for the sidebar rows and the snippet list:
// snippets of ours are moved into the entry, the first dragged file is imported into it.
// Only All Snippets, folders and the Trash take drops, and snippets never go onto the entry
// being shown (where they come from). The host passes each drag event on and draws its
// highlight for `targetedCategory`. Main thread; the changes themselves run a moment after
// the drop, outside the drag's own event loop.
class CategoryDropDelegate : public QObject {
    Q_OBJECT
public:
    enum class Action { None, MoveSnippets, ImportFile };
    struct Answer {
        bool accepted = false;
        bool highlighted = false;
        Action action = Action::None;
        // What the host tells the drag: copy, or nothing.
        Qt::DropAction dropAction() const { return accepted ? Qt::CopyAction : Qt::IgnoreAction; }
    };
    struct Services {
        PersistenceController& persistence;
        NavigationModel& navigation;
        SnippetListModel& snippetList;
        // Imports one checked local file into the entry; the snippets it made. Empty: the
        // installed snippet importer.
        std::function<QList<JtSnippet*>(JtCategory* target, const QString& path)> importFile;
    };
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    explicit CategoryDropDelegate(Services services, QObject* parent = nullptr);

    // Whether the entry takes drops at all, whatever is dragged.
    static bool validateDrop(JtCategory* category);
    // The path of a dropped file that may be imported: a local regular file (links resolved),
    // not larger than the cap; nothing for folders, devices and anything else.
    static std::optional<QString> importablePath(const QUrl& url);

    // A drag entering or moving over the entry (null: over no entry).
    Answer dragOver(const QMimeData* data, bool fromThisProcess, JtCategory* category);
    void dragLeft();
    // True when the drop was taken; the move or import follows on the main queue.
    bool drop(const QMimeData* data, bool fromThisProcess, JtCategory* category);

    // The entry to draw as drop target; null when none.
    JtCategory* targetedCategory() const;

signals:
    void targetedCategoryChanged();

private:
    Answer answer(const QMimeData* data, bool fromThisProcess, JtCategory* category) const;
    void setTargeted(JtCategory* category);
    static void moveSnippets(const Services& services, const QList<QString>& uuids, JtCategory* target);
    // True when snippets were made.
    static bool importFile(const Services& services, const QString& path, JtCategory* target);

    Services m_services;
    QPointer<JtCategory> m_targeted;
};

} // namespace Quillet
