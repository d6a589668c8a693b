#pragma once

#include "Platform/Dispatch.h"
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
// edit only into the snippet that was loaded and alone selected when it was typed. Main thread.
//
// Edits are written back once typing pauses, not on every keystroke: storing re-encodes the
// whole text, which in a large snippet costs far more than the key. Every way the text can
// leave the view (another snippet, a reload, the window going, the quit) stores it first.
class SnippetEditorTextCoordinator : public QObject {
    Q_OBJECT
public:
    using Selection = std::function<QList<JtSnippet*>()>;

    // How long typing pauses before the edit is stored.
    static constexpr double storeDelay = 0.4;

    SnippetEditorTextCoordinator(SnippetEditorTextSurface& surface, Selection selection,
                                 QObject* parent = nullptr);
    // Stores a pending edit.
    ~SnippetEditorTextCoordinator() override;

    // Shows `snippet`: loads it when it is another snippet or its stored content changed,
    // else only sets the view up again when its type changed. A pending edit is stored first.
    void show(JtSnippet* snippet);
    JtSnippet* snippet() const { return m_snippet; }

    // The view's text changed.
    void textDidChange();
    // Stores the edit not yet written back, into the snippet it was typed for.
    void commitPendingEdit();
    bool hasPendingEdit() const { return m_pendingFor.has_value(); }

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
    // The snippet the view's unstored edit belongs to, and the step that will store it.
    std::optional<Platform::ObjectID> m_pendingFor;
    Platform::StepHandle m_pendingStore;
    bool m_loading = false;
    bool m_storing = false;
};

} // namespace Quillet
