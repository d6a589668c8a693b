#pragma once

#include <QString>
#include <memory>
#include <vector>

class QObject;
class QTemporaryDir;

namespace Quillet {

class SnippetImage;

// The files that images are handed out as (the preview, drags to other programs). Each image
// is written once, mode 0600, into a private folder of this run that goes away with this
// object or when the program quits. Main thread.
class SnippetImageFiles {
public:
    SnippetImageFiles();
    ~SnippetImageFiles();
    SnippetImageFiles(const SnippetImageFiles&) = delete;
    SnippetImageFiles& operator=(const SnippetImageFiles&) = delete;

    // The image's file, written on first use; empty when it could not be written (logged), so
    // that nobody is handed a missing or partial file.
    QString fileFor(const std::shared_ptr<SnippetImage>& image);
    // The folder of the files; empty until the first file is written.
    QString folder() const;

private:
    struct Written {
        std::weak_ptr<SnippetImage> image;
        QString path;
    };
    bool ensureFolder();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QObject> m_quitWatch;
    std::vector<Written> m_written;
};

} // namespace Quillet
