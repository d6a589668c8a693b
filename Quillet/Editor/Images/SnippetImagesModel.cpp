/*
 * Keeps one picture object for each image of the shown snippet, together with the selection,
 * layout and preview state around them. Changes announced by the snippet are gathered into one
 * queued sync, which compares the snippet's list with the current pictures and emits
 * picturesChanged only on a difference. Adding and removing write to the snippet and leave the
 * picture list to sync. Files are read on a serial queue, and their outcomes return to the main
 * thread before the snippet is touched.
 */
#include "SnippetImagesModel.h"

#include "Platform/Dispatch.h"
#include "Quillet/Library/JtSnippet.h"
#include "SnippetImageFiles.h"
#include "SnippetImagePicture.h"

#include <QFileInfo>
#include <cmath>

namespace Quillet {

SnippetImagesModel::Layout SnippetImagesModel::layoutFor(double width)
{
    // Below one column's width the grid still shows one column, never zero.
    const int columns = std::max(1, int(std::floor(width / columnWidth)));
    // A width of 650 gives 3 columns and an edge of 650 / 3 - 20, about 196.7; a width of 0 gives
    // one column and an edge of 0 instead of -20.
    return {columns, std::max(0.0, width / columns - cellInset)};
}

SnippetImagesModel::SnippetImagesModel(SnippetImageFiles& files, QObject* parent)
    : QObject(parent), m_files(files)
{
}

SnippetImagesModel::~SnippetImagesModel() = default;

JtSnippet* SnippetImagesModel::snippet() const
{
    return m_snippet.data();
}

void SnippetImagesModel::setSnippet(JtSnippet* snippet)
{
    // Null is let through even when nothing is shown: a deleted snippet already reads as null
    // here, and its selection, preview path and pictures still have to be cleared.
    if (snippet == m_snippet && snippet)
        return;
    disconnect(m_snippetWatch);
    m_snippet = snippet;
    m_selected.reset();
    m_quickLookPath.clear();
    if (snippet) {
        // The snippet announces a change before it stores it; the list is read afterwards.
        m_snippetWatch =
            connect(snippet, &JtSnippet::objectWillChange, this, &SnippetImagesModel::scheduleSync);
        snippet->updateImagesIfNeeded();
    }
    // Runs directly, not through the queue, so that the pictures belong to the new snippet by the
    // time stateChanged is emitted.
    sync();
    emit stateChanged();
}

// Compares the shared pointers, not the image contents, so two equal images keep separate
// pictures.
SnippetImagePicture* SnippetImagesModel::pictureOf(const std::shared_ptr<SnippetImage>& image) const
{
    for (auto* picture : m_pictures)
        if (picture->snippetImage() == image)
            return picture;
    return nullptr;
}

void SnippetImagesModel::scheduleSync()
{
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    Platform::Dispatch::mainAsync(this, [this] {
        // Cleared before the sync, so that a change announced while it runs can schedule another
        // one.
        m_syncScheduled = false;
        sync();
    });
}

void SnippetImagesModel::sync()
{
    const SnippetImages images = m_snippet && m_snippet->isAlive() ? m_snippet->images() : SnippetImages();
    QList<SnippetImagePicture*> pictures;
    pictures.reserve(images.size());
    bool same = images.size() == m_pictures.size();
    for (qsizetype i = 0; i < images.size(); ++i) {
        SnippetImagePicture* picture = pictureOf(images[i]);
        if (!picture)
            picture = new SnippetImagePicture(images[i], this);
        // Position counts as well: two images that swap places reuse both pictures, yet the list
        // is announced as changed.
        same = same && picture == m_pictures[i];
        pictures.append(picture);
    }
    if (same)
        return;
    // Dropped pictures must outlive the signal, because listeners may still refer to them while
    // they rebuild; they are deleted only afterwards, from the event loop.
    QList<SnippetImagePicture*> gone = m_pictures;
    m_pictures = pictures;
    emit picturesChanged();
    for (auto* picture : gone)
        if (!m_pictures.contains(picture))
            picture->deleteLater();
}

void SnippetImagesModel::setWidth(double width)
{
    const Layout layout = layoutFor(width);
    if (layout.numberOfColumns == m_layout.numberOfColumns && layout.size == m_layout.size)
        return;
    m_layout = layout;
    emit stateChanged();
}

bool SnippetImagesModel::isSelected(const std::shared_ptr<SnippetImage>& image) const
{
    return m_selected && m_selected == image;
}

void SnippetImagesModel::select(const std::shared_ptr<SnippetImage>& image)
{
    if (m_selected == image)
        return;
    m_selected = image;
    emit stateChanged();
}

void SnippetImagesModel::clearSelection()
{
    select(nullptr);
}

void SnippetImagesModel::enlarge(const std::shared_ptr<SnippetImage>& image)
{
    m_quickLookPath = image ? m_files.fileFor(image) : QString();
    emit stateChanged();
}

void SnippetImagesModel::dismissPreview()
{
    if (m_quickLookPath.isEmpty())
        return;
    m_quickLookPath.clear();
    emit stateChanged();
}

QString SnippetImagesModel::dragFile(const std::shared_ptr<SnippetImage>& image)
{
    return m_files.fileFor(image);
}

void SnippetImagesModel::remove(const std::shared_ptr<SnippetImage>& image)
{
    // The owner comes from the image itself and need not be the snippet shown at the moment.
    JtSnippet* owner = image ? image->snippet() : nullptr;
    if (!owner || !owner->isAlive())
        return;
    // By identity: pictures that have not decoded (yet) are all alike, and must not go along.
    SnippetImages images = owner->images();
    images.removeIf([&](const std::shared_ptr<SnippetImage>& each) { return each == image; });
    // Stored also when nothing was taken out, so that the text follows the list.
    owner->setImages(images);
}

void SnippetImagesModel::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    emit stateChanged();
}

void SnippetImagesModel::setAddingPhotoFile(bool adding)
{
    if (m_addingPhotoFile == adding)
        return;
    m_addingPhotoFile = adding;
    emit stateChanged();
}

void SnippetImagesModel::addDroppedFiles(const QList<QUrl>& items)
{
    add(items, SnippetImageFileReader::Origin::drop);
}

void SnippetImagesModel::addChosenFiles(const QStringList& paths)
{
    QList<QUrl> items;
    for (const QString& path : paths)
        items.append(QUrl::fromLocalFile(path));
    add(items, SnippetImageFileReader::Origin::openDialog);
}

void SnippetImagesModel::add(const QList<QUrl>& items, SnippetImageFileReader::Origin origin)
{
    if (!m_snippet || items.isEmpty())
        return;
    // The images go to the snippet that took the drop, also when the view moves on meanwhile.
    QPointer<JtSnippet> target = m_snippet;
    // Made here, where the model may be deleted: the reader only carries it back.
    const Platform::Guard guard(this);
    // A count and not a flag, since a second batch can be queued while the first is still being
    // read.
    ++m_reading;
    emit stateChanged();
    m_reader.add([this, guard, target, items, origin] {
        const auto outcomes = SnippetImageFileReader::read(items, origin);
        Platform::Dispatch::mainAsync(guard, [this, target, outcomes] { adopt(target.data(), outcomes); });
    });
}

// The snippet arrives as null if it was deleted during the reading. Its images are then dropped,
// but refused files are still reported, as one message with a line for each file.
void SnippetImagesModel::adopt(JtSnippet* snippet, const QList<SnippetImageFileReader::Outcome>& outcomes)
{
    --m_reading;
    QStringList refused;
    for (const auto& outcome : outcomes) {
        if (outcome.kind == SnippetImageFileReader::Outcome::Kind::refused)
            refused.append(tr("“%1” was not added. %2").arg(outcome.fileName, outcome.reason));
        else if (outcome.kind == SnippetImageFileReader::Outcome::Kind::added && snippet &&
                 snippet->isAlive())
            snippet->addImage(outcome.data, outcome.fileType);
    }
    emit stateChanged();
    if (!refused.isEmpty())
        emit told(refused.join(QLatin1Char('\n')));
}

} // namespace Quillet
