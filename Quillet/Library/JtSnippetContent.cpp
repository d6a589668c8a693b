// The content of a snippet: the archive, the plain text, the two attributed forms and images.
#include "JtSnippet.h"

#include "LibraryViewModels.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetMacroSupport.h"

#include "Platform/Log.h"
#include "Platform/Text/RichTextFormat.h"
#include "Platform/Text/RtfdArchive.h"

#include <QCoreApplication>
#include <QPointer>

namespace Quillet {

namespace {

using Platform::AttributedString;

QString localizedEmpty() { return QCoreApplication::translate("JtSnippet", "Empty"); }
QString localizedText() { return QCoreApplication::translate("JtSnippet", "Text"); }

// The same string serves as family and as font name, at 15 points, so the text and code defaults
// differ in that string alone.
Platform::TextAttributes makeAttributes(const QString& family)
{
    Platform::TextAttributes attributes;
    attributes.setFontFamily(family);
    attributes.setFontName(family);
    attributes.setFontPointSize(15);
    return attributes; // no colour: the system's text colour
}

// Decides which stored attribute holds the content. For these types it is "plainText", and the
// setter clears "text"; for the others it is the archive in "text", and "plainText" is derived
// from it in setText.
bool isPlainTextType(SnippetType type) { return plainTextTypes().contains(type); }

} // namespace

const Platform::TextAttributes& JtSnippet::defaultTextAttributes()
{
    static const Platform::TextAttributes attributes = makeAttributes(QStringLiteral("Helvetica"));
    return attributes;
}

const Platform::TextAttributes& JtSnippet::defaultCodeAttributes()
{
    static const Platform::TextAttributes attributes = makeAttributes(QStringLiteral("Courier"));
    return attributes;
}

// A missing archive comes back as nullopt, which is not the same as an archive without words:
// addDefaultContentIfEmpty fills a formatted snippet just in the first case.
std::optional<QByteArray> JtSnippet::text() const { return dataValue(u"text"); }

std::optional<QString> JtSnippet::storedPlainText() const { return stringValue(u"plainText"); }
void JtSnippet::setPlainText(const QString& text) { setValue(u"plainText", text); }

// Reads the bytes as RTFD first and, if that fails, lets readRichText detect the format. Each
// failure is logged under the caller's own tag, so the log tells which reader and which attempt it
// was. When both fail the caller still gets a string to show, the localized "Empty", and not an
// error.
AttributedString JtSnippet::decodedArchive(const QByteArray& archive, const char* firstTag, const char* secondTag) const
{
    const auto rtfd = Platform::RtfdArchive::read(archive);
    if (rtfd)
        return rtfd.value();
    Platform::Log::write(QString::fromLatin1(firstTag) + rtfd.error());
    const auto detected = Platform::readRichText(archive);
    if (detected)
        return detected.value();
    Platform::Log::write(QString::fromLatin1(secondTag) + detected.error());
    return AttributedString(localizedEmpty());
}

// The stored text wins. If there is none, the text is derived from the archive once and kept, so
// later calls do not decode again. With neither, the result is an empty string and nothing is
// stored.
QString JtSnippet::plainText()
{
    if (const auto stored = storedPlainText())
        return *stored;
    const auto archive = text();
    if (!archive)
        return QString();
    const QString plain = decodedArchive(*archive, "Error: #etrhiunbn - ", "Error: #HzfhrT6  - ").string();
    // The primitive setter is used without the willChangeValue and didChangeValue pair that
    // setText puts around it, because this fills in a derived value during a read and is not an
    // edit.
    setPrimitiveValue(u"plainText", plain);
    return plain;
}

// Builds the content from whichever attribute holds it: plain types get their text with default
// attributes, formatted and image snippets get the decoded archive. Returns nullopt for a rich
// type without an archive, so that each caller picks its own placeholder.
std::optional<AttributedString> JtSnippet::contentText(const char* firstTag, const char* secondTag)
{
    switch (formatted()) {
    case SnippetType::code: return AttributedString(plainText(), defaultCodeAttributes());
    case SnippetType::plainText: return AttributedString(plainText(), defaultTextAttributes());
    case SnippetType::formatted:
    case SnippetType::image: break;
    }
    if (const auto archive = text())
        return decodedArchive(*archive, firstTag, secondTag);
    return std::nullopt;
}

// The form with macro strings, built on first use. The placeholder is kept as well, until setText
// resets the member.
AttributedString JtSnippet::attributedStringText()
{
    if (!m_attributedStringText)
        m_attributedStringText = contentText("ERROR: #k47Gss - ", "ERROR: #tuilkrzT - ")
                                     .value_or(AttributedString(localizedEmpty()));
    return *m_attributedStringText;
}

// The form with tokens in place of macro strings, as the editor shows it. It is cached apart from
// attributedStringText, because setText can be told to keep this one while it drops the other.
AttributedString JtSnippet::attributedStringTextWithAttachmetns()
{
    if (m_attributedStringTextWithAttachmetns)
        return *m_attributedStringTextWithAttachmetns;
    const auto text = contentText("ERROR: #tuzkzukr - ", "ERROR: #GRhtjr - ");
    if (!text)
        return AttributedString(QStringLiteral("Empty")); // not kept: built again on the next read
    m_attributedStringTextWithAttachmetns = SnippetMacroSupport::shared().withTokens(*text);
    return *m_attributedStringTextWithAttachmetns;
}

// Stores what the editor holds. Tokens are turned back into macro strings first, so the stored
// content has no tokens; then plain types write "plainText" and clear the archive, while rich
// types write a new archive. The cached editor text and the keep flag must be set before setText,
// which would otherwise drop the text being edited.
void JtSnippet::setAttributedStringTextWithAttachmetns(const AttributedString& text)
{
    const AttributedString withMacros = SnippetMacroSupport::shared().withMacroStrings(text);
    // The editor hands in its text with tokens and keeps showing that very text; text that
    // arrives with macro strings (new or imported content) gets its tokens on the next read.
    const bool holdsTokens = withMacros.string() != text.string();
    if (isPlainTextType(formatted())) {
        m_attributedStringTextWithAttachmetns = holdsTokens ? std::optional(text) : std::nullopt;
        m_doNotResetAttributedStringTextWithAttachmetns = true;
        setPlainText(withMacros.string());
        setText(std::nullopt);
    } else {
        const auto archive = Platform::RtfdArchive::write(withMacros);
        if (!archive) {
            // The stored content stays as it was; the editor keeps showing what was typed.
            Platform::Log::write(QStringLiteral("ERROR: #rtfdWr1 - ") + archive.error());
            return;
        }
        m_attributedStringTextWithAttachmetns = holdsTokens ? std::optional(text) : std::nullopt;
        m_doNotResetAttributedStringTextWithAttachmetns = true;
        setText(archive.value());
    }
    // setText clears the flag itself when it runs through, but not when it returns early, for
    // instance on an identical archive. Without this line the flag would survive and a later,
    // unrelated change would keep an outdated editor text.
    m_doNotResetAttributedStringTextWithAttachmetns = false;
    const SettingsController& settings = SettingsController::shared();
    // By now setText has dropped the old attributedStringText, so the preview is expanded from the
    // content just stored.
    if (settings.showMacroReplacementPreviewInSnippetEditor() && settings.showPreviewNextToEditorText())
        LibraryViewModels::shared().setSubstitutionPreview(
            SnippetMacroSupport::shared().withSnippetsExpanded(attributedStringText()));
    emit objectWillChange();
}

// Stores the text as given, with no conversion of tokens and no flag, so setText also drops the
// cached editor text. If the archive cannot be written, the stored content stays.
void JtSnippet::setTextFromAttributedString(const AttributedString& text)
{
    const auto archive = Platform::RtfdArchive::write(text);
    if (!archive) {
        Platform::Log::write(QStringLiteral("ERROR: #rtfdWr2 - ") + archive.error());
        return;
    }
    setText(archive.value());
}

// The one place that replaces the archive. It keeps "plainText" in step for rich types, drops what
// was derived from the old content and marks background work as outdated. The modified date, the
// title and the image scan follow only if the words changed or the type is a plain one.
void JtSnippet::setText(const std::optional<QByteArray>& archive)
{
    // An identical archive is no change: no new date, no reset caches, no new generation.
    const auto stored = text();
    if (stored && archive && *stored == *archive)
        return;
    // Must be read before the archive is replaced, since plainText may have to decode the old one.
    const QString oldPlainText = plainText();
    const bool richType = !isPlainTextType(formatted());
    QString newPlainText = oldPlainText;
    // Plain types skip this: their caller has already written "plainText", and the nullopt passed
    // for the archive must not clear it.
    if (richType) {
        if (archive) {
            const auto decoded = Platform::readRichText(*archive);
            if (!decoded) {
                // An archive that cannot be read would lose the content; the old one stays.
                Platform::Log::write(QStringLiteral("ERROR: #setTxt1 - ") + decoded.error());
                return;
            }
            newPlainText = decoded.value().string();
        } else {
            newPlainText.clear();
        }
        setPlainText(newPlainText);
    }
    const QString key = QStringLiteral("text");
    willChangeValue(key);
    setPrimitiveValue(key, archive ? QVariant(*archive) : QVariant());
    m_macroStrings.reset();
    m_title.reset();
    m_attributedStringText.reset();
    m_plainTextWithoutMacroStrings.reset();
    // The flag holds for one call: it is used up here, and the next change resets the editor text
    // again.
    if (m_doNotResetAttributedStringTextWithAttachmetns)
        m_doNotResetAttributedStringTextWithAttachmetns = false;
    else
        m_attributedStringTextWithAttachmetns.reset();
    didChangeValue(key);
    m_numberOfCharacters = 0;
    // Workers that took the earlier number see the difference when they come back and discard
    // their result.
    ++m_contentGeneration;
    // Making a word bold changes the archive but not the string, so it ends here with the old
    // modified date and title. Plain types go on, because their old and new text are equal here
    // even after an edit.
    if (richType && newPlainText == oldPlainText)
        return; // formatting only
    if (formatted() == SnippetType::image)
        m_textDidChangeSinceLastImagesUpdate = true;
    setModifiedDate(Platform::Dispatch::now());
    if (!titleIsCustom())
        scheduleTitleRegeneration();
}

// What counts as empty depends on the type: a plain snippet with an empty string gets the default
// word, but a formatted one only when it has no archive at all. Image snippets stay empty.
void JtSnippet::addDefaultContentIfEmpty()
{
    switch (formatted()) {
    case SnippetType::image:
        return;
    case SnippetType::plainText:
    case SnippetType::code:
        if (plainText().isEmpty())
            setAttributedStringTextWithAttachmetns(AttributedString(localizedText(), defaultTextAttributes()));
        return;
    case SnippetType::formatted:
        if (!text())
            setTextFromAttributedString(AttributedString(localizedText(), defaultTextAttributes()));
        return;
    }
}

// Replaces the list, raises the generation so that a scan or rebuild under way is discarded, and
// then lets imagesChanged plan a new archive.
void JtSnippet::setImages(const SnippetImages& images)
{
    emit objectWillChange();
    m_images = images;
    ++m_contentGeneration;
    imagesChanged();
}

// Collects changes: three images added within 0.1 seconds lead to one rebuild that sees all three.
void JtSnippet::imagesChanged()
{
    if (!m_updateImagesInTextAtNextChange || m_rebuildScheduled)
        return;
    // One rebuild at a time: it reads the images of the moment it runs.
    m_rebuildScheduled = true;
    Platform::Dispatch::mainAfter(0.1, guard(), [this] {
        m_rebuildScheduled = false;
        rebuildArchiveFromImages();
    });
}

// Turns the image list into a new archive on a worker and stores it through setText on the main
// thread. One worker runs at a time; a request made meanwhile is remembered and served when that
// worker returns.
void JtSnippet::rebuildArchiveFromImages()
{
    if (m_rebuildRunning) {
        m_rebuildAgain = true;
        return;
    }
    // The worker gets types and bytes by value, so it does not touch the image objects or the list
    // while the main thread may change them.
    QList<std::pair<QString, QByteArray>> files;
    for (const auto& image : m_images)
        files.append({image->fileType(), image->imageData()});
    updateNumberOfImagesString();
    m_rebuildRunning = true;
    const quint64 generation = m_contentGeneration;
    // Made here, where the snippet may be deleted: the worker only carries it back.
    const Platform::Guard alive = guard();
    Platform::Dispatch::global([this, alive, files, generation] {
        AttributedString content;
        int index = 0;
        for (const auto& [type, data] : files) {
            // The index is raised before use, so the names start at "image1" and follow the order
            // of the list.
            const QString name = QStringLiteral("image%1.%2")
                                     .arg(++index)
                                     .arg(Platform::TextAttachment::extensionForFileType(type));
            content.append(AttributedString::fromAttachment(Platform::TextAttachment::image(name, data, type)));
        }
        auto archive = Platform::RtfdArchive::write(content);
        Platform::Dispatch::mainAsync(alive, [this, archive = std::move(archive), generation] {
            // Cleared before the repeat below, which would otherwise find a rebuild running and
            // merely set the flag again.
            m_rebuildRunning = false;
            if (m_rebuildAgain) {
                m_rebuildAgain = false;
                rebuildArchiveFromImages();
                return;
            }
            if (generation != m_contentGeneration)
                return; // the content changed meanwhile; this archive is out of date
            if (!archive) {
                Platform::Log::write(QStringLiteral("ERROR: #imgArc1 - ") + archive.error());
                return;
            }
            setText(archive.value());
        });
    });
}

// The opposite direction: reads the images out of the archive after its text has changed. The flag
// is cleared before the worker starts, so a change made during the scan can set it again.
void JtSnippet::updateImagesIfNeeded()
{
    if (!m_textDidChangeSinceLastImagesUpdate)
        return;
    m_textDidChangeSinceLastImagesUpdate = false;
    const QByteArray archive = text().value_or(QByteArray());
    const quint64 generation = m_contentGeneration;
    const Platform::Guard alive = guard(); // made here, as above
    Platform::Dispatch::global([this, alive, archive, generation] {
        QList<std::pair<QString, QByteArray>> found;
        const auto decoded = Platform::readRichText(archive);
        if (decoded) {
            for (const auto& each : decoded.value().attachments()) {
                // Attachments without bytes and those of kind Payload are not pictures of the
                // snippet and are left out.
                if (!each.attachment.hasContents() || each.attachment.kind() == Platform::TextAttachment::Kind::Payload)
                    continue;
                const QString type = each.attachment.fileType();
                found.append({type.isEmpty() ? QStringLiteral("public.heic") : type, each.attachment.contents()});
            }
        }
        Platform::Dispatch::mainAsync(alive, [this, generation, found] { adoptScannedImages(generation, found); });
    });
}

// Takes over the scan result without going through setImages. That would plan a rebuild and write
// back an archive that these images have just come from.
void JtSnippet::adoptScannedImages(quint64 generation, const QList<std::pair<QString, QByteArray>>& found)
{
    if (generation != m_contentGeneration) {
        m_textDidChangeSinceLastImagesUpdate = true; // scanned an older content
        return;
    }
    SnippetImages images;
    for (const auto& [type, data] : found) {
        // An image with the same bytes keeps its existing object, so whoever holds it still has a
        // member of the list. Two attachments with the bytes of one listed image share that
        // object; if none is listed, each gets a new one.
        std::shared_ptr<SnippetImage> reused;
        for (const auto& image : m_images)
            if (image->imageData() == data) {
                reused = image;
                break;
            }
        images.append(reused ? reused : std::make_shared<SnippetImage>(type, data, this));
    }
    // While this is false, a listener that sets images during the signal does not start a rebuild.
    m_updateImagesInTextAtNextChange = false;
    emit objectWillChange();
    m_images = images;
    m_updateImagesInTextAtNextChange = true;
    updateNumberOfImagesString();
    emit objectWillChange();
}

// One image gives "1 image"; none gives "0 images". The number is put in after translation, so
// translators see the placeholder.
void JtSnippet::updateNumberOfImagesString()
{
    m_title.reset();
    const qsizetype count = m_images.size();
    setNumberOFImagesString(count == 1 ? QCoreApplication::translate("JtSnippet", "1 image")
                                       : QCoreApplication::translate("JtSnippet", "%1 images").arg(count));
}

void JtSnippet::addImage(const QByteArray& data, const QString& fileType)
{
    if (formatted() != SnippetType::image) {
        // Named by its uuid: a title is often the snippet's first words, which stay out of the log.
        Platform::Log::write(QStringLiteral("ERROR: #jsfgsfpP - ") + uuid() +
                             QStringLiteral(" is not of format type image"));
        return;
    }
    // Works on a copy and hands it to setImages, so that an added image takes the same path as a
    // replaced list.
    SnippetImages images = m_images;
    images.append(std::make_shared<SnippetImage>(fileType, data, this));
    setImages(images);
}

} // namespace Quillet
