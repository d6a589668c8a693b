#pragma once

#include "Platform/Input/KeyChord.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace Platform {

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

private:
    mutable std::mutex m_mutex;
    QString m_frontmost;
    QHash<QString, KeyChord> m_characters;
    QHash<quint16, QString> m_names;
};

} // namespace Platform
