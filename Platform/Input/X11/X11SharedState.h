#pragma once

#include "Platform/Input/KeyChord.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>

namespace Platform {

// The verdict on one held-back key, between the X11 thread, which lets the key go when the
// verdict is late, and the main thread, which judges it. Whoever settles it first wins.
class HeldKey {
public:
    // Main thread, before judging: whether the key is still held back.
    bool claim()
    {
        std::lock_guard lock(m_mutex);
        m_claimed = true;
        return !m_settled;
    }
    // X11 thread, when the main thread has not taken the key up in time.
    bool expireUnlessClaimed()
    {
        std::lock_guard lock(m_mutex);
        if (m_claimed || m_settled)
            return false;
        m_settled = true;
        return true;
    }
    // Either thread: true for the one caller that decides the key's fate.
    bool settle()
    {
        std::lock_guard lock(m_mutex);
        const bool first = !m_settled;
        m_settled = true;
        return first;
    }

private:
    std::mutex m_mutex;
    bool m_claimed = false;
    bool m_settled = false;
};

// What the main thread reads without waiting for the X11 thread: the application in front and
// the keys of the current layout. The X11 thread writes it.
class X11SharedState {
public:
    void setFrontmost(const QString& id)
    {
        std::lock_guard lock(m_mutex);
        m_frontmost = id;
    }
    QString frontmost() const
    {
        std::lock_guard lock(m_mutex);
        return m_frontmost;
    }
    void setLayout(QHash<QString, KeyChord> characters, QHash<quint16, QString> names)
    {
        std::lock_guard lock(m_mutex);
        m_characters = std::move(characters);
        m_names = std::move(names);
    }
    std::optional<KeyChord> keyForCharacter(const QString& character) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_characters.constFind(character);
        return it == m_characters.cend() ? std::nullopt : std::optional<KeyChord>(*it);
    }
    QHash<QString, KeyChord> characters() const
    {
        std::lock_guard lock(m_mutex);
        return m_characters;
    }
    QHash<quint16, QString> names() const
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

    void setHolding(bool holding) { m_holding = holding; }
    bool holding() const { return m_holding; }

private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_holding = false;
    QString m_frontmost;
    QHash<QString, KeyChord> m_characters;
    QHash<quint16, QString> m_names;
};

} // namespace Platform
