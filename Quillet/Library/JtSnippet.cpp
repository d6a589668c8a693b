/*
 * Reads and writes a snippet's stored attributes and applies the rules that link them. The getters
 * replace missing values with fallbacks, while changes of title, abbreviation, type or category
 * end in setModifiedDate, which also drops the remembered export URLs. Values derived from the
 * content, such as the title and the display texts, are kept in optional members until something
 * resets them. Default content and title regeneration run a moment later through
 * Platform::Dispatch::mainAfter, so they work on whatever state the snippet has by then.
 */
#include "JtSnippet.h"

#include "JtApp.h"
#include "JtCategory.h"
#include "JtUser.h"
#include "LibraryViewModels.h"
#include "ManagedObjectList.h"
#include "PersistenceController.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetMacroSupport.h"
#include "Quillet/Preferences/SnippetSortOption.h"

#include "Platform/Store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <limits>

namespace Quillet {

namespace {

// An empty optional becomes an invalid QVariant, which stands for a missing attribute.
QVariant optionalValue(const auto& value) { return value ? QVariant(*value) : QVariant(); }

constexpr qsizetype titleLength = 26;
constexpr double charactersPerMinute = 256.5;

// The first `count` grapheme clusters of `text` (all of it when it is shorter).
QString leadingCharacters(const QString& text, qsizetype count)
{
    // Cutting at grapheme boundaries keeps a letter together with its combining marks, and an
    // emoji sequence whole, where QString::left alone could split them.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    // When the loop stops at the count, the finder stands just after the last wanted cluster. With
    // a count of 26, a text of 30 plain letters gives left(26), and a text of 10 ends the loop
    // with seen at 10 and comes back whole.
    return seen < count ? text : text.left(finder.position());
}

} // namespace

qsizetype JtSnippet::characterCount(const QString& text)
{
    // Counts boundaries after the start, so an empty text gives 0, and "e" followed by a combining
    // accent gives 1 although QString::size() is 2.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

JtSnippet::JtSnippet(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

void JtSnippet::awakeFromInsert()
{
    // Only objects of a view context that belongs to a controller are set up here; inserted into
    // any other context, a snippet gets no uuid, creation date or default content from this
    // method.
    PersistenceController* controller = PersistenceController::ofViewContext(managedObjectContext());
    if (!controller)
        return;
    controller->observeViewContextChanges();
    setUuid(PersistenceController::newUuidText());
    setCreationDate(Platform::Dispatch::now());
    // The delay lets the code that inserts the snippet set its attributes before the default
    // content is considered.
    Platform::Dispatch::mainAfter(0.2, guard(), [this] { addDefaultContentIfEmpty(); });
}

void JtSnippet::awakeFromFetch()
{
    PersistenceController* controller = PersistenceController::ofViewContext(managedObjectContext());
    if (!controller)
        return;
    controller->observeViewContextChanges();
    // A fetched snippet without a uuid is given one here, so fetching can itself change the
    // object.
    if (uuid().isEmpty())
        setUuid(PersistenceController::newUuidText());
}

QString JtSnippet::uuid() const { return stringValue(u"uuid").value_or(QString()); }
void JtSnippet::setUuid(const QString& uuid) { setValue(u"uuid", uuid); }

QString JtSnippet::title()
{
    // The kept title wins over the stored one, so code that changes the stored title by another
    // way than storeTitle must call resetCachedTitle.
    if (m_title)
        return *m_title;
    const QString stored = storedTitle().value_or(QString());
    if (!stored.isEmpty()) {
        m_title = stored;
        return stored;
    }
    const QString generated = generatedTitle();
    // Uses storeTitle and not setTitle, so that merely reading a title neither changes the
    // modification date nor emits objectWillChange.
    storeTitle(generated);
    return generated;
}

std::optional<QString> JtSnippet::storedTitle() const { return stringValue(u"title"); }

void JtSnippet::storeTitle(const QString& title)
{
    const QString key = QStringLiteral("title");
    willChangeValue(key);
    setPrimitiveValue(key, title);
    // The kept title is replaced before didChangeValue, so an observer that calls title() during
    // the notification already gets the new text.
    m_title = title;
    didChangeValue(key);
}

void JtSnippet::setTitle(const QString& title)
{
    // The comparison is with the stored title, and a missing one counts as empty. Setting an empty
    // title where none is stored therefore does nothing.
    if (title == storedTitle().value_or(QString()))
        return;
    storeTitle(title);
    setModifiedDate(Platform::Dispatch::now());
    emit objectWillChange();
    if (!PersistenceController::ofViewContext(managedObjectContext()))
        return; // the lists show the view context only
    const SnippetSortOption order = SettingsController::shared().snippetsSortOption();
    LibraryViewModels& models = LibraryViewModels::shared();
    // This edit changes both the title and the modification date, so under either sort order the
    // snippet can move in the list. The list is scrolled only if the snippet is among the selected
    // ones.
    if ((order == SnippetSortOption::title || order == SnippetSortOption::modificationDate)
        && models.selectedSnippets().contains(this))
        models.scrollToNextSelection(this);
}

QString JtSnippet::generatedTitle()
{
    if (formatted() == SnippetType::image)
        return numberOFImagesString();
    QString text = plainText();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Macros are expanded before the cut to 26 characters, so the limit applies to the expanded
    // text and no macro is cut in half. A text whose macros expand to nothing ends up as
    // "Untitled", but one of spaces or line breaks alone does not.
    text = SnippetMacroSupport::shared().expandedForTitle(text);
    if (text.isEmpty())
        return QCoreApplication::translate("JtSnippet", "Untitled");
    return leadingCharacters(text, titleLength);
}

void JtSnippet::scheduleTitleRegeneration()
{
    // Several calls in a row each schedule their own run. A later run that generates the same
    // title stops at the comparison in setTitle and leaves the modification date alone.
    Platform::Dispatch::mainAfter(0.1, guard(), [this] { regenerateTitle(); });
}

void JtSnippet::regenerateTitle()
{
    // The user may have given a title since the step was scheduled; that title stays.
    if (titleIsCustom())
        return;
    setTitleIsCustom(false);
    setTitle(generatedTitle());
}

bool JtSnippet::titleIsCustom() const { return boolValue(u"titleIsCustom").value_or(false); }
void JtSnippet::setTitleIsCustom(bool custom)
{
    // The optional itself is compared, so a missing flag differs from false and an explicit false
    // is written; an equal stored value causes no write.
    if (boolValue(u"titleIsCustom") != custom)
        setValue(u"titleIsCustom", custom);
}

QString JtSnippet::abbreviation() const { return stringValue(u"abbreviation").value_or(QString()); }

void JtSnippet::setAbbreviation(const QString& abbreviation)
{
    if (abbreviation == this->abbreviation())
        return;
    // The empty text is stored as missing, and abbreviation() reads both alike.
    setValue(u"abbreviation", abbreviation.isEmpty() ? QVariant() : QVariant(abbreviation));
    setModifiedDate(Platform::Dispatch::now());
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (abbreviation.isEmpty() || !context)
        return;
    // A snippet in the trash gives its abbreviation up to the one that now holds it.
    const auto trashed = context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"),
        Platform::Predicate::format(u"abbreviation == %@ AND deletionDate != nil AND SELF != %@",
                                    {abbreviation, QVariant::fromValue<Platform::ManagedObject*>(this)})));
    // A failed fetch counts as no matches, and the new abbreviation stays set. The nested call
    // passes an empty text and returns before its own fetch, so the recursion ends after one
    // level; it also sets the modification date of the trashed snippet.
    for (Platform::ManagedObject* object : trashed.valueOr({}))
        if (auto* holder = qobject_cast<JtSnippet*>(object))
            holder->setAbbreviation(QString());
}

SnippetType JtSnippet::formatted() const
{
    // A number written by another installation that is no type reads like a missing one.
    const auto raw = integerValue(u"formatted");
    return raw ? fromRawValue<SnippetType>(*raw).value_or(SnippetType::plainText) : SnippetType::plainText;
}

void JtSnippet::setFormatted(SnippetType type)
{
    const QString key = QStringLiteral("formatted");
    const auto stored = integerValue(key);
    const bool readable = stored && *stored >= std::numeric_limits<qint16>::min()
                          && *stored <= std::numeric_limits<qint16>::max();
    if (!readable) {
        setValue(key, rawValue(type));
        setModifiedDate(Platform::Dispatch::now());
        return;
    }
    // Choosing the current type again leaves the content untouched and only sets the modification
    // date.
    if (*stored == rawValue(type)) {
        setModifiedDate(Platform::Dispatch::now());
        return;
    }
    willChangeValue(key);
    const bool toPlainType = plainTextTypes().contains(type);
    if (toPlainType) {
        // The text is read while the old type is still stored, since the type decides where the
        // content lives.
        Platform::AttributedString text = attributedStringText();
        text.setAttributes(type == SnippetType::code ? defaultCodeAttributes() : defaultTextAttributes(),
                           text.fullRange());
        // A plain type holds no attachments: their characters would be pasted as stray U+FFFC.
        const QString string = text.string();
        // Runs from the end so that a removal shifts only positions already visited. With U+FFFC
        // at 2 and 5, removing 5 first leaves 2 valid; the search itself uses the separate copy in
        // string.
        for (qsizetype i = string.size() - 1; i >= 0; --i)
            if (string[i] == QChar::ObjectReplacementCharacter)
                text.remove({i, 1});
        setTextFromAttributedString(text);
    } else if (plainTextTypes().contains(formatted())) {
        // The content of a plain type lives in the plain text; a rich type reads the archive,
        // so the text goes there first, or the snippet would show and paste "Empty".
        setTextFromAttributedString(attributedStringText());
    }
    // The new number is stored only after the conversion, because formatted() in the branch above
    // must still report the old type.
    setPrimitiveValue(key, rawValue(type));
    didChangeValue(key);
    // The display texts were built for the old type.
    m_attributedStringText.reset();
    m_attributedStringTextWithAttachmetns.reset();
    setModifiedDate(Platform::Dispatch::now());
}

JtCategory* JtSnippet::category() const { return qobject_cast<JtCategory*>(toOne(u"category")); }

void JtSnippet::setCategory(JtCategory* category)
{
    setValue(u"category", QVariant::fromValue<Platform::ManagedObject*>(category));
    const QDateTime now = Platform::Dispatch::now();
    // A null category counts as the trash. One timestamp serves both dates, so a snippet just put
    // in the trash has equal deletion and modification dates; setting the trash again renews both.
    if (category && category->type() != CategoryType::Trash)
        setDeletionDate(std::nullopt);
    else
        setDeletionDate(now);
    setModifiedDate(now);
}

qint64 JtSnippet::useCount() const { return integerValue(u"useCount").value_or(0); }
void JtSnippet::setUseCount(qint64 count) { setValue(u"useCount", count); }

qsizetype JtSnippet::numberOfCharacters()
{
    // Zero doubles as "not counted yet", so an empty text is counted again on each call, which
    // costs little.
    if (m_numberOfCharacters == 0)
        m_numberOfCharacters = characterCount(plainText());
    return m_numberOfCharacters;
}

void JtSnippet::incrementUseCount()
{
    // The count is a 32-bit number in the store; it stops at its largest value.
    setUseCount(std::min<qint64>(useCount() + 1, std::numeric_limits<qint32>::max()));
    const qsizetype characters = numberOfCharacters();
    PersistenceController* controller = PersistenceController::ofViewContext(managedObjectContext());
    JtUser* user = controller ? controller->sharedUser() : nullptr;
    if (!user)
        return; // the use is counted; the statistics wait for a readable record
    // The second argument is the typing time in minutes: 513 characters divided by 256.5 give 2.0.
    user->addSavedCharacters(characters, double(characters) / charactersPerMinute);
}

QString JtSnippet::useCountDescription() const
{
    return QCoreApplication::translate("JtSnippet", "This snippet has been used %1 times.").arg(useCount());
}

std::optional<QDateTime> JtSnippet::creationDate() const { return dateValue(u"creationDate"); }
void JtSnippet::setCreationDate(const std::optional<QDateTime>& date) { setValue(u"creationDate", optionalValue(date)); }

std::optional<QDateTime> JtSnippet::modifiedDate() const { return dateValue(u"modifiedDate"); }
void JtSnippet::setModifiedDate(const std::optional<QDateTime>& date)
{
    setValue(u"modifiedDate", optionalValue(date));
    // Each setter that ends here inherits this reset, so a changed title or abbreviation also
    // makes the old export URLs void.
    m_fileURL.reset();
    m_titledFileURL.reset();
}

std::optional<QDateTime> JtSnippet::deletionDate() const { return dateValue(u"deletionDate"); }
void JtSnippet::setDeletionDate(const std::optional<QDateTime>& date) { setValue(u"deletionDate", optionalValue(date)); }

QString JtSnippet::numberOFImagesString() const { return stringValue(u"numberOFImagesString").value_or(QString()); }
void JtSnippet::setNumberOFImagesString(const QString& text) { setValue(u"numberOFImagesString", text); }

QList<JtApp*> JtSnippet::allowedApps() const { return objectsOfClass<JtApp>(toMany(u"allowedApps")); }
QList<JtApp*> JtSnippet::blockedSnippets() const { return objectsOfClass<JtApp>(toMany(u"blockedSnippets")); }

void JtSnippet::resetCachedTexts()
{
    // Only copies in memory are dropped. The next title() takes the stored title again and
    // generates one only if that is missing or empty.
    m_attributedStringText.reset();
    m_attributedStringTextWithAttachmetns.reset();
    m_plainTextWithoutMacroStrings.reset();
    m_title.reset();
    m_macroStrings.reset();
}

} // namespace Quillet
