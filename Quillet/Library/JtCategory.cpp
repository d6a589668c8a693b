#include "JtCategory.h"

#include "JtApp.h"
#include "JtSnippet.h"
#include "ManagedObjectList.h"

#include <QCoreApplication>

namespace Quillet {

JtCategory::JtCategory(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

std::optional<QString> JtCategory::uuid() const { return stringValue(u"uuid"); }
void JtCategory::setUuid(const std::optional<QString>& uuid) { setValue(u"uuid", uuid ? QVariant(*uuid) : QVariant()); }

std::optional<QString> JtCategory::storedTitle() const { return stringValue(u"title"); }

QString JtCategory::title() const
{
    return storedTitle().value_or(QCoreApplication::translate("JtCategory", "Untitled"));
}

qint64 JtCategory::sort() const { return integerValue(u"sort").value_or(0); }
void JtCategory::setSort(qint64 sort) { setValue(u"sort", sort); }

SourceType JtCategory::sourceType() const
{
    const auto raw = integerValue(u"sourceType");
    return raw ? fromRawValue<SourceType>(*raw).value_or(SourceType::General) : SourceType::General;
}

CategoryType JtCategory::type()
{
    const auto raw = integerValue(u"type");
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

ExpansionBehavior JtCategory::expansionBehavior() const
{
    const auto raw = integerValue(u"expansionBehavior");
    return raw ? fromRawValue<ExpansionBehavior>(*raw).value_or(ExpansionBehavior::AllApplications)
               : ExpansionBehavior::AllApplications;
}

std::optional<qint64> JtCategory::shortcutKeyCode() const { return integerValue(u"shortcutKeyCode"); }

std::optional<quint64> JtCategory::shortcutModifierFlags() const
{
    const auto raw = integerValue(u"shortcutModifierFlags");
    return raw ? std::optional<quint64>(quint64(*raw)) : std::nullopt;
}

std::optional<QDateTime> JtCategory::creationDate() const { return dateValue(u"creationDate"); }
std::optional<QDateTime> JtCategory::modifiedDate() const { return dateValue(u"modifiedDate"); }
void JtCategory::setModifiedDate(const std::optional<QDateTime>& date)
{
    setValue(u"modifiedDate", date ? QVariant(*date) : QVariant());
}

QList<JtSnippet*> JtCategory::snippets() const { return objectsOfClass<JtSnippet>(toMany(u"snippets")); }
QList<JtApp*> JtCategory::allowedApps() const { return objectsOfClass<JtApp>(toMany(u"allowedApps")); }
QList<JtApp*> JtCategory::blockedApps() const { return objectsOfClass<JtApp>(toMany(u"blockedApps")); }

void JtCategory::resetNumberOfSnippets()
{
    m_numberOfSnippets.reset();
    emit objectWillChange();
}

} // namespace Quillet
