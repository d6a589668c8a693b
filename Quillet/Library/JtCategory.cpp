/*
 * Implements the Category object: typed access to its attributes, the titles and images of the
 * fixed entries, and the predicates that decide which snippets an entry shows. The type steers the
 * title, the predicate and the counting. Searching narrows the entry's own predicate, and counting
 * uses the same conditions, so list and number agree. The snippet count and the shortcut are
 * cached in members; the count stays until resetNumberOfSnippets() is called. Both shortcut
 * numbers are written through changeShortcutNumber(), which keeps the shortcuts manager informed.
 */
#include "JtCategory.h"

#include "CategoryShortcutsManager.h"
#include "JtApp.h"
#include "JtSnippet.h"
#include "ManagedObjectList.h"
#include "PersistenceController.h"
#include "Quillet/Preferences/SearchScopes.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Values/SnippetType.h"

#include "Platform/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QCoreApplication>

namespace Quillet {

namespace {

// Qt uses the comment as part of the lookup key, not just as a note for translators: after
// changing it, a translation stored under the old one is no longer found.
QString localized(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("JtCategory", text, comment);
}

// Fixed entries are titled by the code, whatever the store holds. An unknown stored number reads
// as Folder, so it counts as not fixed.
bool isFixed(CategoryType type) { return type != CategoryType::Folder && type != CategoryType::SharedFolder; }

// An absent number becomes an invalid QVariant, which keeps "no value" distinct from 0, itself a
// possible number.
QVariant optionalNumber(const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); }

} // namespace

QString title(CategoryType type)
{
    // There is no default case, so a compiler that checks switches can warn when a new type lacks
    // a title. A value outside the enumeration ends at the empty string below.
    switch (type) {
    case CategoryType::AllSnippets: return localized("All Snippets");
    case CategoryType::Macros: return localized("Labeled Macros");
    case CategoryType::Popular: return localized("Most Popular", "Title of category with the most popular snippets");
    case CategoryType::PlainText: return localized("Plain Text");
    case CategoryType::Formatted: return localized("Formatted Text");
    case CategoryType::Image: return localized("Images");
    case CategoryType::Code: return localized("Code");
    case CategoryType::Folder: return localized("Folder");
    case CategoryType::SharedFolder: return localized("Shared Folder");
    case CategoryType::Trash: return localized("Trash");
    }
    return QString();
}

QString systemImage(CategoryType type)
{
    switch (type) {
    case CategoryType::AllSnippets: return QStringLiteral("rectangle.stack");
    case CategoryType::Macros: return QStringLiteral("wand.and.rays");
    case CategoryType::Popular: return QStringLiteral("star");
    case CategoryType::PlainText: return QStringLiteral("text.justify.left");
    case CategoryType::Formatted: return QStringLiteral("paintbrush");
    case CategoryType::Image: return QStringLiteral("photo");
    case CategoryType::Code: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case CategoryType::Folder: return QStringLiteral("folder");
    case CategoryType::SharedFolder: return QStringLiteral("folder.badge.person.crop");
    case CategoryType::Trash: return QStringLiteral("trash");
    }
    return QString();
}

QString title(SourceType type)
{
    switch (type) {
    case SourceType::General: return localized("General", "Name of the General section");
    case SourceType::Folders: return localized("Folders", "Name of the Folders section");
    case SourceType::Public: return localized("Public", "Name of the Public section");
    }
    return QString();
}

QString title(ExpansionBehavior behavior)
{
    switch (behavior) {
    case ExpansionBehavior::AllApplications: return localized("All Applications");
    case ExpansionBehavior::AllApplicationsWithExeption: return localized("All Applications, except\u2026");
    case ExpansionBehavior::OnlyTheseApplications: return localized("Only these Applications\u2026");
    case ExpansionBehavior::Disabled: return localized("No Applications (disable)");
    }
    return QString();
}

const QString& allSnippetsTitle()
{
    // Translated once, at the first call, so the translator has to be installed by then; a later
    // language change does not reach this text, unlike title().
    static const QString text = localized("All Snippets");
    return text;
}

JtCategory::JtCategory(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

void JtCategory::awakeFromInsert()
{
    PersistenceController* controller = PersistenceController::ofViewContext(managedObjectContext());
    // Without a controller for this context the object gets neither uuid nor creation date here.
    if (!controller)
        return;
    controller->observeViewContextChanges();
    setUuid(PersistenceController::newUuidText());
    setCreationDate(Platform::Dispatch::now());
}

void JtCategory::awakeFromFetch()
{
    if (PersistenceController* controller = PersistenceController::ofViewContext(managedObjectContext()))
        controller->observeViewContextChanges();
}

const QList<Platform::SortDescriptor>& JtCategory::sortDescriptors()
{
    // Source type leads so that each section stays in one piece: ImportSheetModel::load() adds a
    // title at every change of source type, and a list in another order could repeat titles.
    // Within a section sort decides, then type.
    static const QList<Platform::SortDescriptor> order{
        {QStringLiteral("sourceType"), true}, {QStringLiteral("sort"), true}, {QStringLiteral("type"), true}};
    return order;
}

Platform::FetchRequest JtCategory::fetchRequest() { return Platform::FetchRequest(QStringLiteral("Category")); }

// Runs the fetch and returns the objects, not a request: the categories of the Folders source plus
// the "All Snippets" entry. A missing context and a failed fetch both give an empty list, so a
// caller cannot tell them from a library without folders.
QList<JtCategory*> JtCategory::foldersFetchRequest(Platform::ManagedObjectContext* context)
{
    if (!context)
        return {};
    const auto found = context->fetch(Platform::FetchRequest(
        QStringLiteral("Category"),
        Platform::Predicate::format(u"(sourceType == %d) OR (type == %d)",
                                    {rawValue(SourceType::Folders), rawValue(CategoryType::AllSnippets)}),
        sortDescriptors()));
    if (!found) {
        Platform::Log::write(QStringLiteral("WARNING: #zi&&6%/"));
        return {};
    }
    return objectsOfClass<JtCategory>(found.value());
}

// Compares the displayed titles, so two folders without a stored title match each other as
// "Untitled". The category itself is in the result when it is in the list. None of the pointers
// may be null.
QList<JtCategory*> JtCategory::categoriesWithSameTitle(const QList<JtCategory*>& categories, JtCategory* category)
{
    QList<JtCategory*> out;
    const QString wanted = category->title();
    for (JtCategory* each : categories)
        if (each->title() == wanted)
            out.append(each);
    return out;
}

std::optional<QString> JtCategory::uuid() const { return stringValue(u"uuid"); }
void JtCategory::setUuid(const std::optional<QString>& uuid) { setValue(u"uuid", uuid ? QVariant(*uuid) : QVariant()); }

std::optional<QString> JtCategory::storedTitle() const { return stringValue(u"title"); }

QString JtCategory::title()
{
    const CategoryType kind = type();
    if (isFixed(kind))
        return Quillet::title(kind);
    // Only a missing title is replaced; an empty one is returned as it is.
    return storedTitle().value_or(localized("Untitled"));
}

void JtCategory::setTitle(const QString& title)
{
    // Compared with the stored text, not with title(): naming an untitled folder "Untitled" is
    // therefore a real change and gets stored. Equal text leaves the modified date alone.
    if (storedTitle() == title)
        return;
    setValue(u"title", title);
    setModifiedDate(Platform::Dispatch::now());
}

qint64 JtCategory::sort() const { return integerValue(u"sort").value_or(0); }
void JtCategory::setSort(qint64 sort) { setValue(u"sort", sort); }

SourceType JtCategory::sourceType() const
{
    const auto raw = integerValue(u"sourceType");
    // A missing or unknown number counts as General.
    return raw ? fromRawValue<SourceType>(*raw).value_or(SourceType::General) : SourceType::General;
}

void JtCategory::storeSourceType(SourceType type) { setValue(u"sourceType", rawValue(type)); }

QString JtCategory::sourceName() const { return Quillet::title(sourceType()); }

CategoryType JtCategory::type()
{
    const auto raw = integerValue(u"type");
    // A missing type is filled in as 0, Folder, by the first read, which is why this getter is not
    // const. It does not go through setType(), because reading must not move the modified date.
    // The title is announced as well, since title() depends on the type.
    if (!raw) {
        const QString type = QStringLiteral("type"), title = QStringLiteral("title");
        willChangeValue(type);
        willChangeValue(title);
        setPrimitiveValue(type, qint64(0));
        didChangeValue(type);
        didChangeValue(title);
        return CategoryType::Folder;
    }
    // An integer that is no type (written by a newer version, say) reads as a folder, unchanged.
    return fromRawValue<CategoryType>(*raw).value_or(CategoryType::Folder);
}

void JtCategory::setType(CategoryType type)
{
    const QString key = QStringLiteral("type"), title = QStringLiteral("title");
    // The raw number is compared, not type(). A stored 55 reads as Folder, yet setting Folder
    // still replaces it with 0; a missing number is likewise written.
    if (integerValue(key) == rawValue(type))
        return;
    willChangeValue(key);
    willChangeValue(title);
    setPrimitiveValue(key, rawValue(type));
    didChangeValue(key);
    didChangeValue(title);
    setModifiedDate(Platform::Dispatch::now());
}

ExpansionBehavior JtCategory::expansionBehavior() const
{
    const auto raw = integerValue(u"expansionBehavior");
    // A number outside the enumeration, such as 15, is treated like a missing one: the folder
    // expands in all applications.
    return raw ? fromRawValue<ExpansionBehavior>(*raw).value_or(ExpansionBehavior::AllApplications)
               : ExpansionBehavior::AllApplications;
}

void JtCategory::setExpansionBehavior(ExpansionBehavior behavior) { setValue(u"expansionBehavior", rawValue(behavior)); }

std::optional<qint64> JtCategory::shortcutKeyCode() const { return integerValue(u"shortcutKeyCode"); }
void JtCategory::setShortcutKeyCode(std::optional<qint64> keyCode)
{
    changeShortcutNumber(QStringLiteral("shortcutKeyCode"), keyCode);
}

std::optional<quint64> JtCategory::shortcutModifierFlags() const
{
    const auto raw = integerValue(u"shortcutModifierFlags");
    // The store holds signed integers, so flags with the top bit set are kept as a negative
    // number; casting back restores the same 64 bits.
    return raw ? std::optional<quint64>(quint64(*raw)) : std::nullopt;
}
void JtCategory::setShortcutModifierFlags(std::optional<quint64> flags)
{
    changeShortcutNumber(QStringLiteral("shortcutModifierFlags"),
                         flags ? std::optional<qint64>(qint64(*flags)) : std::nullopt);
}

void JtCategory::changeShortcutNumber(const QString& key, const std::optional<qint64>& value)
{
    const std::optional<qint64> old = integerValue(key);
    // An unchanged number touches neither the registration, the cached shortcut nor the modified
    // date.
    if (old == value)
        return;
    CategoryShortcutsManager& manager = CategoryShortcutsManager::shared();
    // Unregistering comes before the write, while the object still holds the numbers the shortcut
    // was registered with; registering follows the write so that the manager reads the new ones.
    if (old)
        manager.unregisterShortcut(this);
    const QString shortcutKey = QStringLiteral("shortcutValue");
    willChangeValue(key);
    // The combined shortcut is derived from this number, so its observers are told too and its
    // cached copy is dropped.
    willChangeValue(shortcutKey);
    setPrimitiveValue(key, optionalNumber(value));
    m_shortcutValue.reset();
    didChangeValue(key);
    didChangeValue(shortcutKey);
    if (value)
        manager.registerShortcut(this);
    setModifiedDate(Platform::Dispatch::now());
}

void JtCategory::setShortcutValue(const std::optional<KeyboardShortcut>& shortcut)
{
    if (!shortcut) {
        // Cleared here as well, because changeShortcutNumber() returns early and keeps the cache
        // when a number is already absent.
        m_shortcutValue.reset();
        setShortcutModifierFlags(std::nullopt);
        setShortcutKeyCode(std::nullopt);
        return;
    }
    // Each changed number registers by itself, so the manager can see the new flags with the old
    // key code in between, and up to three registrations in all. An installed manager has to
    // accept repeats for one folder.
    setShortcutModifierFlags(shortcut->modifierFlags);
    setShortcutKeyCode(shortcut->keyCode);
    CategoryShortcutsManager::shared().registerShortcut(this);
    // Set last, since either setter above may have reset it.
    m_shortcutValue = *shortcut;
}

std::optional<QDateTime> JtCategory::creationDate() const { return dateValue(u"creationDate"); }
void JtCategory::setCreationDate(const std::optional<QDateTime>& date)
{
    setValue(u"creationDate", date ? QVariant(*date) : QVariant());
}
std::optional<QDateTime> JtCategory::modifiedDate() const { return dateValue(u"modifiedDate"); }
void JtCategory::setModifiedDate(const std::optional<QDateTime>& date)
{
    setValue(u"modifiedDate", date ? QVariant(*date) : QVariant());
}

QList<JtSnippet*> JtCategory::snippets() const { return objectsOfClass<JtSnippet>(toMany(u"snippets")); }
QList<JtApp*> JtCategory::allowedApps() const { return objectsOfClass<JtApp>(toMany(u"allowedApps")); }
QList<JtApp*> JtCategory::blockedApps() const { return objectsOfClass<JtApp>(toMany(u"blockedApps")); }

Platform::Predicate JtCategory::snippetsPredicate()
{
    using Platform::Predicate;
    const qint64 trash = rawValue(CategoryType::Trash);
    const auto ofType = [](SnippetType kind) {
        return Predicate::format(u"formatted == %d AND deletionDate == nil", {rawValue(kind)});
    };
    switch (type()) {
    case CategoryType::AllSnippets:
        // The second half takes in snippets without a category or with an untyped one; comparing
        // nil with != can leave those out in a store query.
        return Predicate::format(
            u"(category.type != %d AND deletionDate == nil) OR (category.type = nil AND deletionDate == nil)", {trash});
    case CategoryType::Macros: return Predicate::falsePredicate();
    case CategoryType::Popular:
        return Predicate::format(u"(useCount > 0) AND (category.type != %d) AND deletionDate == nil", {trash});
    case CategoryType::PlainText: return ofType(SnippetType::plainText);
    case CategoryType::Formatted: return ofType(SnippetType::formatted);
    case CategoryType::Image: return ofType(SnippetType::image);
    case CategoryType::Code: return ofType(SnippetType::code);
    case CategoryType::Folder:
        return Predicate::format(u"category == %@ AND deletionDate == nil",
                                 {QVariant::fromValue<Platform::ManagedObject*>(this)});
    case CategoryType::SharedFolder:
        Platform::Log::write(QStringLiteral("Not yet implemented #dthjddd2"));
        return Predicate::falsePredicate();
    // The deletion date alone puts a snippet in the trash, whatever its category. The other cases
    // require it to be nil or match nothing, so a snippet does not show up in both.
    case CategoryType::Trash: return Predicate::format(u"deletionDate != nil");
    }
    return Predicate::falsePredicate();
}

Platform::Predicate JtCategory::searchPredicate(const std::optional<QString>& searchText)
{
    using Platform::Predicate;
    // Blank text means no search. Trimming serves this test only: " ab" is later searched with its
    // leading space.
    if (!searchText || searchText->trimmed().isEmpty())
        return snippetsPredicate();
    const SearchScopes scopes = SettingsController::shared().searchScopes();
    QList<Predicate> parts;
    // Takes the scopes apart bit by bit: a raw value of 5 yields the members 1 and 4. Stopping
    // before bit 63 keeps the shift out of the sign bit.
    for (int bit = 0; bit < 63; ++bit) {
        const qint64 member = qint64(1) << bit;
        if (!(scopes.rawValue & member))
            continue;
        if (member == SearchScopes::title.rawValue)
            parts.append(Predicate::format(u"title CONTAINS[c] %@", {*searchText}));
        else if (member == SearchScopes::abbreviation.rawValue)
            parts.append(Predicate::format(u"abbreviation CONTAINS[c] %@", {*searchText}));
        else if (member == SearchScopes::text.rawValue)
            parts.append(Predicate::format(u"plainText CONTAINS[c] %@", {*searchText}));
        else
            Platform::Log::write(QStringLiteral("ERROR: #rhjgkj - ") + scopes.description());
    }
    // With no usable scope the search finds nothing, rather than falling back to the whole entry.
    const Predicate any = parts.isEmpty() ? Predicate::falsePredicate() : Predicate::orPredicate(parts);
    return Predicate::andPredicate({snippetsPredicate(), any});
}

qint64 JtCategory::numberOfSnippets()
{
    if (m_numberOfSnippets)
        return *m_numberOfSnippets;
    const CategoryType kind = type();
    qint64 count = 0;
    Platform::ManagedObjectContext* context = managedObjectContext();
    // This condition repeats the Folder case of snippetsPredicate(); change both together, or the
    // number and the list will differ.
    if (kind == CategoryType::Folder && context) {
        // Counted in the store (over the folder column's index), without filling an object for
        // every snippet of every folder the sidebar shows.
        const auto counted = context->count(Platform::FetchRequest(
            QStringLiteral("Snippet"),
            Platform::Predicate::format(u"category == %@ AND deletionDate == nil",
                                        {QVariant::fromValue<Platform::ManagedObject*>(this)})));
        if (counted)
            count = counted.value();
        else
            Platform::Log::write(QStringLiteral("WARNING: #ztreJD"));
    } else if (kind != CategoryType::Macros && context) {
        const auto counted = context->count(Platform::FetchRequest(QStringLiteral("Snippet"), snippetsPredicate()));
        if (counted)
            count = counted.value();
        else
            Platform::Log::write(QStringLiteral("WARNING: #ztreJD"));
    }
    // Zero is also kept after a failed count or without a context, and is not tried again until
    // resetNumberOfSnippets().
    m_numberOfSnippets = count;
    return count;
}

void JtCategory::resetNumberOfSnippets()
{
    // Cleared before the signal, so that a listener reading the number at once gets a fresh count.
    m_numberOfSnippets.reset();
    emit objectWillChange();
}

bool JtCategory::allowsExpansion(const QString& bundleIdentifier)
{
    // Decided before the behavior is looked at: an unknown application is allowed even by a folder
    // set to Disabled.
    if (bundleIdentifier.isEmpty())
        return true;
    // An empty list holds nothing, so "all except" with no applications allows every one, and
    // "only these" with none allows no named application.
    const auto holds = [&](const QList<JtApp*>& apps) {
        return std::any_of(apps.begin(), apps.end(), [&](JtApp* app) { return app->bundleID() == bundleIdentifier; });
    };
    switch (expansionBehavior()) {
    case ExpansionBehavior::AllApplications: return true;
    case ExpansionBehavior::AllApplicationsWithExeption: return !holds(blockedApps());
    case ExpansionBehavior::OnlyTheseApplications: return holds(allowedApps());
    case ExpansionBehavior::Disabled: return false;
    }
    return true;
}

// A missing snippet or one without a folder has no folder rule to obey and is allowed. The global
// exclusion list is not asked here; JtApp::isBlocked() covers that.
bool folderAllowsExpansion(JtSnippet* snippet, const QString& bundleIdentifier)
{
    JtCategory* folder = snippet ? snippet->category() : nullptr;
    return !folder || folder->allowsExpansion(bundleIdentifier);
}

} // namespace Quillet
