#pragma once

#include "SnippetImage.h"
#include "Quillet/Values/SnippetType.h"

#include "Platform/Store/ManagedObject.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttributes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Quillet {

class JtApp;
class JtCategory;
class JtUser;

// An object of the entity "Snippet". Every attribute may be missing in the store; the getters
// give the fallback then, and also for a stored value of the wrong kind. Main thread only.
class JtSnippet : public Platform::ManagedObject {
    Q_OBJECT
public:
    JtSnippet(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context);

    // The attributes of plain-text snippets (Helvetica 15) and of code snippets (Courier 15),
    // in the system's text colour.
    static const Platform::TextAttributes& defaultTextAttributes();
    static const Platform::TextAttributes& defaultCodeAttributes();
    // Characters as the user sees them (grapheme clusters).
    static qsizetype characterCount(const QString& text);

    QString uuid() const;                          // empty when missing
    void setUuid(const QString& uuid);

    // The title, generated from the content and stored when none is stored yet.
    QString title();
    std::optional<QString> storedTitle() const;
    // Stores a changed title and sets the modification date.
    void setTitle(const QString& title);
    QString generatedTitle();
    bool titleIsCustom() const;                    // false when missing
    void setTitleIsCustom(bool custom);

    QString abbreviation() const;                  // empty when missing
    // A changed abbreviation is stored (the empty text as missing) and sets the modification
    // date. Snippets in the trash that hold the new abbreviation lose it.
    void setAbbreviation(const QString& abbreviation);

    SnippetType formatted() const;                 // plainText when missing or unknown
    // Sets the modification date; to plain text or code, the content loses its formatting.
    void setFormatted(SnippetType type);

    JtCategory* category() const;
    // No folder or the trash puts the snippet into the trash, any other folder takes it out.
    void setCategory(JtCategory* category);

    qint64 useCount() const;                       // 0 when missing
    void setUseCount(qint64 count);
    // Counts one use and adds the snippet's characters to the statistics.
    void incrementUseCount();
    QString useCountDescription() const;

    std::optional<QDateTime> creationDate() const;
    void setCreationDate(const std::optional<QDateTime>& date);
    std::optional<QDateTime> modifiedDate() const;
    // Also forgets the export files, so that the next export writes them again.
    void setModifiedDate(const std::optional<QDateTime>& date);
    std::optional<QDateTime> deletionDate() const; // present exactly while in the trash
    void setDeletionDate(const std::optional<QDateTime>& date);
    QString numberOFImagesString() const;          // empty when missing
    void setNumberOFImagesString(const QString& text);

    QList<JtApp*> allowedApps() const;
    QList<JtApp*> blockedSnippets() const;

    // Content. Plain-text and code snippets keep it in "plainText", formatted and image
    // snippets in the rich-text archive "text".
    std::optional<QByteArray> text() const;
    // Stores a new archive and what depends on it.
    void setText(const std::optional<QByteArray>& archive);
    void setTextFromAttributedString(const Platform::AttributedString& text);
    // The stored plain text, or the one derived from the archive (then stored).
    QString plainText();
    std::optional<QString> storedPlainText() const;
    // Stores the plain text with change notifications and nothing else.
    void setPlainText(const QString& text);
    // The display text: what is pasted and exported.
    Platform::AttributedString attributedStringText();
    // The editor text: macros as tokens. Writing it stores the content.
    Platform::AttributedString attributedStringTextWithAttachmetns();
    void setAttributedStringTextWithAttachmetns(const Platform::AttributedString& text);
    void addDefaultContentIfEmpty();
    void resetCachedTexts();
    // Forgets the kept title, so that the next read takes the stored one.
    void resetCachedTitle() { m_title.reset(); }

    // Images of an image snippet, in the order of the archive's attachments.
    const SnippetImages& images() const { return m_images; }
    // A write is stored back into the archive 0.1 s later.
    void setImages(const SnippetImages& images);
    void updateImagesIfNeeded();
    void updateNumberOfImagesString();
    void addImage(const QByteArray& data, const QString& fileType);

    // In-memory values of other subsystems.
    std::optional<QStringList>& macroStringsCache() { return m_macroStrings; }
    std::optional<QString>& plainTextWithoutMacroStringsCache() { return m_plainTextWithoutMacroStrings; }
    std::optional<QUrl>& fileURL() { return m_fileURL; }
    std::optional<QUrl>& titledFileURL() { return m_titledFileURL; }
    bool textDidChangeSinceLastImagesUpdate() const { return m_textDidChangeSinceLastImagesUpdate; }

signals:
    void objectWillChange();

protected:
    void awakeFromInsert() override;
    void awakeFromFetch() override;

private:
    void storeTitle(const QString& title);
    void scheduleTitleRegeneration();
    void regenerateTitle();
    qsizetype numberOfCharacters();
    Platform::AttributedString decodedArchive(const QByteArray& archive, const char* firstTag,
                                              const char* secondTag) const;
    // The content as attributed text; nothing for a formatted or image snippet without archive.
    std::optional<Platform::AttributedString> contentText(const char* firstTag, const char* secondTag);
    void imagesChanged();
    void rebuildArchiveFromImages();
    void adoptScannedImages(quint64 generation, const QList<std::pair<QString, QByteArray>>& found);

    std::optional<QUrl> m_titledFileURL;
    std::optional<QUrl> m_fileURL;
    std::optional<QStringList> m_macroStrings;
    std::optional<QString> m_title;
    qsizetype m_numberOfCharacters = 0;
    bool m_doNotResetAttributedStringTextWithAttachmetns = false;
    std::optional<Platform::AttributedString> m_attributedStringText;
    std::optional<Platform::AttributedString> m_attributedStringTextWithAttachmetns;
    std::optional<QString> m_plainTextWithoutMacroStrings;
    SnippetImages m_images;
    bool m_textDidChangeSinceLastImagesUpdate = true;
    bool m_updateImagesInTextAtNextChange = true;
    // Counts content stores and image writes, so that late results of background work on an
    // older content are dropped.
    quint64 m_contentGeneration = 0;
    bool m_rebuildScheduled = false;
    bool m_rebuildRunning = false;
    bool m_rebuildAgain = false;
};

} // namespace Quillet
