#pragma once

#include "Platform/Input/HotKeyRegistry.h"
#include "Quillet/Library/CategoryShortcutsManager.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace Platform {
class ManagedObjectContext;
struct ObjectsDidChange;
} // namespace Platform

namespace Quillet {

// The global shortcuts of folders, through the program's hot-key registry. A shortcut's action
// knows its folder by uuid and looks it up when pressed, so that a deleted folder is never
// touched: its shortcut goes when the folder goes, or at the latest at its next press.
class FolderShortcuts final : public QObject, public CategoryShortcutsManager {
    Q_OBJECT
public:
    // `library` is the view context, in which the folders are looked up.
    FolderShortcuts(Platform::HotKeyRegistry& registry, Platform::ManagedObjectContext* library,
                    QObject* parent = nullptr);
    ~FolderShortcuts() override;

    void registerShortcut(JtCategory* category) override;
    void unregisterShortcut(JtCategory* category) override;
    // Registers the shortcut of every folder that has one, as at launch.
    void registerStoredShortcuts();

    // The shortcut's action.
    void showSnippetMenu(const QString& folderUuid);

signals:
    // A folder's shortcut was pressed: the snippet menu opens filtered to it.
    void showSnippetMenuRequested(Quillet::JtCategory* folder);

private:
    void onObjectsDidChange(const Platform::ObjectsDidChange& changes);
    void forget(const QString& folderUuid);

    Platform::HotKeyRegistry& m_registry;
    Platform::ManagedObjectContext* m_library;
    QHash<QString, Platform::HotKeyRegistry::Token> m_tokens; // by folder uuid
};

} // namespace Quillet
