/*
 * Keeps one hot-key token per folder uuid and turns a key press into a request for that folder's
 * snippet menu. Registering stores the token, and forget gives it back to the registry, whether
 * the shortcut is replaced, its folder is deleted or a press finds no folder. The registered
 * actions hold a uuid instead of a folder pointer, so each press fetches the folder anew.
 */
#include "FolderShortcuts.h"

#include "Platform/Log.h"
#include "Platform/Store/FetchRequest.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"
#include "Quillet/Library/JtCategory.h"

namespace Quillet {

namespace {

// Fills the folder's own cache through the reference on first use. With the key code or the flags
// missing nothing is cached, so the next call reads both again.
std::optional<KeyboardShortcut> shortcutOf(JtCategory* category)
{
    std::optional<KeyboardShortcut>& cached = category->cachedShortcutValue();
    if (!cached) {
        const std::optional<qint64> code = category->shortcutKeyCode();
        const std::optional<quint64> flags = category->shortcutModifierFlags();
        if (!code || !flags)
            return std::nullopt;
        cached = KeyboardShortcut{*code, *flags};
    }
    return cached;
}

} // namespace

FolderShortcuts::FolderShortcuts(Platform::HotKeyRegistry& registry, Platform::ManagedObjectContext* library,
                                 QObject* parent)
    : QObject(parent), m_registry(registry), m_library(library)
{
    if (m_library)
        connect(m_library, &Platform::ManagedObjectContext::objectsDidChange, this,
                &FolderShortcuts::onObjectsDidChange);
}

// The registered actions capture this object, so none may stay in the registry after it.
FolderShortcuts::~FolderShortcuts()
{
    for (const Platform::HotKeyRegistry::Token token : std::as_const(m_tokens))
        m_registry.unregisterShortcut(token);
}

void FolderShortcuts::registerShortcut(JtCategory* category)
{
    if (!category)
        return;
    const std::optional<KeyboardShortcut> shortcut = shortcutOf(category);
    const std::optional<QString> uuid = category->uuid();
    if (!shortcut || !uuid)
        return;
    // The old token has to go first: the insert below would overwrite it, and that hot key could
    // no longer be unregistered.
    unregisterShortcut(category);
    // Checked before the cast to 16 bits, which would turn 65536 into key 0. A folder whose code
    // is -1 has lost its old hot key by now and gets no new one.
    if (shortcut->keyCode < 0 || shortcut->keyCode > 0xffff) // -1: no key
        return;
    Platform::Status status;
    const QString folder = *uuid;
    const auto token = m_registry.registerShortcut(
        {quint16(shortcut->keyCode), shortcut->modifierFlags}, [this, folder] { showSnippetMenu(folder); },
        &status);
    if (!token) {
        Platform::Log::write(QStringLiteral("WARNING: a folder shortcut cannot be used: ") + status.error);
        return;
    }
    m_tokens.insert(folder, *token);
}

// Call it while the folder's shortcut can still be read: without one it returns before looking for
// a token.
void FolderShortcuts::unregisterShortcut(JtCategory* category)
{
    if (!category || !shortcutOf(category))
        return;
    if (const std::optional<QString> uuid = category->uuid())
        forget(*uuid);
}

void FolderShortcuts::forget(const QString& folderUuid)
{
    // An unknown uuid is no error, so a folder may be forgotten twice.
    const auto it = m_tokens.constFind(folderUuid);
    if (it == m_tokens.cend())
        return;
    m_registry.unregisterShortcut(*it);
    m_tokens.erase(it);
}

void FolderShortcuts::registerStoredShortcuts()
{
    if (!m_library)
        return;
    const auto folders = m_library->fetch(Platform::FetchRequest(
        QStringLiteral("Category"),
        Platform::Predicate::format(u"shortcutKeyCode != nil AND shortcutModifierFlags != nil", {})));
    if (!folders)
        return;
    for (Platform::ManagedObject* object : folders.value())
        registerShortcut(qobject_cast<JtCategory*>(object));
}

void FolderShortcuts::showSnippetMenu(const QString& folderUuid)
{
    JtCategory* folder = nullptr;
    if (m_library) {
        const auto found = m_library->fetch(Platform::FetchRequest(
            QStringLiteral("Category"), Platform::Predicate::format(u"uuid == %@", {folderUuid})));
        if (found && !found.value().isEmpty())
            folder = qobject_cast<JtCategory*>(found.value().first());
    }
    if (!folder) { // deleted without a word to us: its shortcut goes now
        forget(folderUuid);
        return;
    }
    emit showSnippetMenuRequested(folder);
}

// Only deletions are followed here; a changed shortcut takes effect through registerShortcut.
void FolderShortcuts::onObjectsDidChange(const Platform::ObjectsDidChange& changes)
{
    for (Platform::ManagedObject* object : changes.deleted)
        if (auto* folder = qobject_cast<JtCategory*>(object))
            if (const std::optional<QString> uuid = folder->uuid())
                forget(*uuid);
}

} // namespace Quillet
