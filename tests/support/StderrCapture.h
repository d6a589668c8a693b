#pragma once

#include <QString>
#include <QTemporaryFile>

namespace QuilletTest {

// Sends standard error to a file while it lives, and gives what was written.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    QString text() const;

private:
    QTemporaryFile m_file;
    int m_savedFd = -1;
};

} // namespace QuilletTest
