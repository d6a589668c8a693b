/*
 * Writes images to files on demand and remembers which image went where. fileFor() drops the
 * entries of dead images, reuses a path that still exists, and otherwise makes sure of the folder,
 * writes a new file and records it. m_written holds weak references, so handing out a file does
 * not keep its image in memory. Its paths belong to the current m_folder, so the list is cleared
 * whenever the folder is replaced or dropped.
 */
#include "SnippetImageFiles.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Text/TextAttachment.h"
#include "Quillet/Library/SnippetImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Quillet {

namespace {

void logWriteError(const QString& reason)
{
    Platform::Log::write(QStringLiteral("ERROR: #rifjdb - ") + reason);
}

// Creates the file anew (never through a link or over another file) and writes all of it.
bool writeNewFile(const QString& path, const QByteArray& data)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        logWriteError(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    qsizetype done = 0;
    while (done < data.size()) {
        // write() may take less than asked: of 100 bytes a first call may store 60, and the next
        // then starts at offset 60 with 40 left.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Logged before close() and unlink(), which may change errno.
            logWriteError(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        done += n;
    }
    // Some file systems report a failed write as late as close(), so the file counts as written
    // once this succeeds.
    if (::close(fd) != 0) {
        logWriteError(QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(name.constData());
        return false;
    }
    return true;
}

} // namespace

// This class is no QObject, so m_quitWatch serves as the connection's context: destroying it
// breaks the connection, and the captured this is not used afterwards.
SnippetImageFiles::SnippetImageFiles() : m_quitWatch(std::make_unique<QObject>())
{
    // Also when the program ends without taking its windows down first.
    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, m_quitWatch.get(), [this] {
            m_folder.reset();
            m_written.clear();
        });
}
SnippetImageFiles::~SnippetImageFiles() = default;

QString SnippetImageFiles::folder() const
{
    return m_folder ? m_folder->path() : QString();
}

bool SnippetImageFiles::ensureFolder()
{
    // Looked up on disk again, since the folder can be removed from outside while the program
    // runs.
    if (m_folder && m_folder->isValid() && QFileInfo(m_folder->path()).isDir())
        return true;
    const QString parent = Platform::Paths::runtimeFolder();
    if (parent.isEmpty()) {
        logWriteError(QStringLiteral("no private folder for temporary files"));
        return false;
    }
    // QTemporaryDir makes the folder with mode 0700 and removes it with its files.
    auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("images-XXXXXX")));
    if (!folder->isValid()) {
        logWriteError(folder->errorString());
        return false;
    }
    m_folder = std::move(folder);
    m_written.clear();
    return true;
}

QString SnippetImageFiles::fileFor(const std::shared_ptr<SnippetImage>& image)
{
    if (!image)
        return {};
    std::erase_if(m_written, [](const Written& each) { return each.image.expired(); });
    // Images match by identity, not by content: two objects with equal bytes get two files.
    for (const auto& each : m_written)
        if (each.image.lock() == image && QFileInfo::exists(each.path))
            return each.path;
    if (!ensureFolder())
        return {};
    QString extension = Platform::TextAttachment::extensionForFileType(image->fileType());
    if (extension.isEmpty())
        extension = QStringLiteral("heic");
    const QString path = QDir(m_folder->path())
                             .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                       QLatin1Char('.') + extension);
    if (!writeNewFile(path, image->imageData()))
        return {};
    // Recorded after the write succeeded, so a failed image is tried afresh on the next call.
    m_written.push_back({image, path});
    return path;
}

} // namespace Quillet
