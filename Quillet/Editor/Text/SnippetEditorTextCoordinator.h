#pragma once

#include "Platform/Store/ObjectID.h"
#include "Quillet/Library/JtSnippet.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace Quillet {

class SnippetEditorTextSurface;

// Keeps the shared text view and the shown snippet in step. It remembers which snippet it
// loaded and that snippet's stored content, reloads only when either changes (never on the
// view's own keystrokes, so undo and input-method composition survive typing), and writes an
// edit only into the loaded snippet while it is the one selected snippet. Main thread.
class SnippetEditorTextCoordinator : public QObject {
    Q_OBJECT
public:
    using Selection = std::function<QList<JtSnippet*>()>;

    SnippetEditorTextCoordinator(SnippetEditorTextSurface& surface, Selection selection,
                                 QObject* parent = nullptr);
    ~SnippetEditorTextCoordinator() override;

    // Shows `snippet`: loads it when it is another snippet or its stored content changed,
    // else only sets the view up again when its type changed.
    void show(JtSnippet* snippet);
    JtSnippet* snippet() const { return m_snippet; }

    // The view's text changed.
    void textDidChange();

private:
    // What identifies the stored content: the archive holds the formatting, so two texts with
    // the same plain text differ here.
    struct Content {
        std::optional<QString> plainText;
        std::optional<QByteArray> archive;
        friend bool operator==(const Content&, const Content&) = default;
    };
    static Content contentOf(JtSnippet& snippet);
    void load(JtSnippet& snippet);
    void snippetChanged();
    bool isSoleSelection(const JtSnippet& snippet) const;

    SnippetEditorTextSurface& m_surface;
    Selection m_selection;
    QPointer<JtSnippet> m_snippet;
    std::optional<Platform::ObjectID> m_loadedID;
    Content m_loadedContent;
    QList<QMetaObject::Connection> m_watch;
    bool m_loading = false;
    bool m_storing = false;
};

} // namespace Quillet
