#include "StderrCapture.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace QuilletTest {

StderrCapture::StderrCapture()
{
    m_file.open();
    std::fflush(stderr);
    m_savedFd = ::dup(STDERR_FILENO);
    ::dup2(m_file.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    ::dup2(m_savedFd, STDERR_FILENO);
    ::close(m_savedFd);
}

QString StderrCapture::text() const
{
    std::fflush(stderr);
    QFile file(m_file.fileName());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace QuilletTest
