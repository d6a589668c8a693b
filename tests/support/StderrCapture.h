#pragma once

#include <QString>
#include <QTemporaryFile>
#include <cstdio>

namespace QuilletTest {

// Sends one standard stream to a file while it lives, and gives what was written.
class StreamCapture {
public:
    StreamCapture(std::FILE* stream, int fd);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    QString text() const;

private:
    QTemporaryFile m_file;
    std::FILE* m_stream;
    int m_fd;
    int m_savedFd = -1;
};

class StderrCapture : public StreamCapture {
public:
    StderrCapture();
};

class StdoutCapture : public StreamCapture {
public:
    StdoutCapture();
};

} // namespace QuilletTest
