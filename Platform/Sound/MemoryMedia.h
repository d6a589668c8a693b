#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QMediaPlayer>
#include <QString>
#include <QUrl>

namespace Platform {

// A media player reading from memory, so that the file may change or go while it plays and
// program resources play like files. The player is declared last: it is destroyed first, while
// the bytes it reads are still there.
class MemoryMedia {
public:
    MemoryMedia(QByteArray contents, const QString& path)
        : m_contents(std::move(contents)), m_buffer(&m_contents)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_player.setSourceDevice(&m_buffer, QUrl::fromLocalFile(path));
    }
    MemoryMedia(const MemoryMedia&) = delete;
    MemoryMedia& operator=(const MemoryMedia&) = delete;

    QMediaPlayer& player() { return m_player; }
    QIODevice* device() { return &m_buffer; }

private:
    QByteArray m_contents;
    QBuffer m_buffer;
    QMediaPlayer m_player;
};

} // namespace Platform
