/*
 * Redirects a standard stream at the level of its file descriptor, so output written past stdio or
 * by child processes that inherit it is caught too.
 */
#include "StderrCapture.h"

#include <QFile>
#include <unistd.h>

namespace QuilletTest {

StreamCapture::StreamCapture(std::FILE* stream, int fd) : m_stream(stream), m_fd(fd)
{
    m_file.open();
    // Text buffered earlier belongs to the old target, so it is flushed out before the switch.
    std::fflush(m_stream);
    m_savedFd = ::dup(m_fd);
    ::dup2(m_file.handle(), m_fd);
}

StreamCapture::~StreamCapture()
{
    // Flushed while the descriptor still leads to the file; otherwise the last captured text would
    // come out on the restored stream.
    std::fflush(m_stream);
    ::dup2(m_savedFd, m_fd);
    ::close(m_savedFd);
}

QString StreamCapture::text() const
{
    std::fflush(m_stream);
    // Opened anew because the redirected descriptor shares its position with m_file, and reading
    // through that would move where the next output lands.
    QFile file(m_file.fileName());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

StderrCapture::StderrCapture() : StreamCapture(stderr, STDERR_FILENO) {}

StdoutCapture::StdoutCapture() : StreamCapture(stdout, STDOUT_FILENO) {}

} // namespace QuilletTest
