#pragma once

#include "Platform/Dispatch.h"
#include "SnippetImageFileReader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

namespace Quillet {

class JtSnippet;
class SnippetImage;
class SnippetImageFiles;
class SnippetImagePicture;

// The state and rules of the image grid of an image snippet: its pictures in the snippet's
// order, the selected image, the columns for a width, the preview, drops, adding and removing.
// Widget-free; main thread.
class SnippetImagesModel : public QObject {
    Q_OBJECT
public:
    static constexpr double columnWidth = 200;
    static constexpr double cellInset = 20;
    struct Layout {
        int numberOfColumns = 2;
        double size = 0; // the edge of a cell
    };
    // The columns that fit `width`; never fewer than one.
    static Layout layoutFor(double width);

    explicit SnippetImagesModel(SnippetImageFiles& files, QObject* parent = nullptr);
    ~SnippetImagesModel() override;

    // Shows another snippet (or none): its images are refreshed from its stored text, the
    // selection and the preview are cleared.
    void setSnippet(JtSnippet* snippet);
    JtSnippet* snippet() const;
    const QList<SnippetImagePicture*>& pictures() const { return m_pictures; }
    SnippetImagePicture* pictureOf(const std::shared_ptr<SnippetImage>& image) const;

    int numberOfColumns() const { return m_layout.numberOfColumns; }
    double cellSize() const { return m_layout.size; }
    void setWidth(double width);

    const std::shared_ptr<SnippetImage>& selectedSnippetImage() const { return m_selected; }
    bool isSelected(const std::shared_ptr<SnippetImage>& image) const;
    void select(const std::shared_ptr<SnippetImage>& image);
    void clearSelection();
    // Enlarge and Remove of the bar act on the selection.
    bool hasSelection() const { return m_selected != nullptr; }

    // The preview: the file of the image, or empty when there is none to show.
    QString quickLookPath() const { return m_quickLookPath; }
    void enlarge(const std::shared_ptr<SnippetImage>& image);
    void enlargeSelected() { enlarge(m_selected); }
    void dismissPreview();
    // The file that a drag hands to other programs; empty when it could not be written.
    QString dragFile(const std::shared_ptr<SnippetImage>& image);

    // Takes exactly this image out of its snippet; the others keep their order.
    void remove(const std::shared_ptr<SnippetImage>& image);
    void removeSelected() { remove(m_selected); }

    bool isTargeted() const { return m_targeted; }
    void setTargeted(bool targeted);
    bool isAddingPhotoFile() const { return m_addingPhotoFile; }
    void setAddingPhotoFile(bool adding);

    // Reads the files off the main thread and appends their images in the order given, batch
    // after batch.
    void addDroppedFiles(const QList<QUrl>& items);
    void addChosenFiles(const QStringList& paths);
    // Whether files are being read.
    bool isReading() const { return m_reading > 0; }

signals:
    // The list of pictures changed.
    void picturesChanged();
    // The selection, the columns, the hover, the preview or the dialog changed.
    void stateChanged();
    // Something the user must hear of (files that were not added).
    void told(const QString& message);

private:
    void add(const QList<QUrl>& items, SnippetImageFileReader::Origin origin);
    void adopt(JtSnippet* snippet, const QList<SnippetImageFileReader::Outcome>& outcomes);
    void scheduleSync();
    void sync();

    SnippetImageFiles& m_files;
    QPointer<JtSnippet> m_snippet;
    QMetaObject::Connection m_snippetWatch;
    QList<SnippetImagePicture*> m_pictures;
    Layout m_layout;
    std::shared_ptr<SnippetImage> m_selected;
    QString m_quickLookPath;
    bool m_targeted = false;
    bool m_addingPhotoFile = false;
    bool m_syncScheduled = false;
    int m_reading = 0;
    // One batch of files at a time, so that images land in the order the user gave them.
    Platform::SerialQueue m_reader{QStringLiteral("image files")};
};

} // namespace Quillet
