#include "JtSnippet.h"

#include "JtApp.h"
#include "JtCategory.h"
#include "ManagedObjectList.h"

namespace Quillet {

namespace {

QVariant optionalValue(const auto& value) { return value ? QVariant(*value) : QVariant(); }

} // namespace

JtSnippet::JtSnippet(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

QString JtSnippet::uuid() const { return stringValue(u"uuid").value_or(QString()); }
void JtSnippet::setUuid(const QString& uuid) { setValue(u"uuid", uuid); }

std::optional<QString> JtSnippet::storedTitle() const { return stringValue(u"title"); }
void JtSnippet::setTitle(const QString& title) { setValue(u"title", title); }

bool JtSnippet::titleIsCustom() const { return boolValue(u"titleIsCustom").value_or(false); }
void JtSnippet::setTitleIsCustom(bool custom) { setValue(u"titleIsCustom", custom); }

QString JtSnippet::abbreviation() const { return stringValue(u"abbreviation").value_or(QString()); }
void JtSnippet::setAbbreviation(const QString& abbreviation)
{
    setValue(u"abbreviation", abbreviation.isEmpty() ? QVariant() : QVariant(abbreviation));
}

std::optional<QByteArray> JtSnippet::text() const { return dataValue(u"text"); }
void JtSnippet::setText(const std::optional<QByteArray>& archive) { setValue(u"text", optionalValue(archive)); }

std::optional<QString> JtSnippet::storedPlainText() const { return stringValue(u"plainText"); }
void JtSnippet::setPlainText(const QString& text) { setValue(u"plainText", text); }

SnippetType JtSnippet::formatted() const
{
    // A number written by another installation that is no type reads like a missing one.
    const auto raw = integerValue(u"formatted");
    return raw ? fromRawValue<SnippetType>(*raw).value_or(SnippetType::plainText) : SnippetType::plainText;
}
void JtSnippet::setFormatted(SnippetType type) { setValue(u"formatted", rawValue(type)); }

qint64 JtSnippet::useCount() const { return integerValue(u"useCount").value_or(0); }
void JtSnippet::setUseCount(qint64 count) { setValue(u"useCount", count); }

std::optional<QDateTime> JtSnippet::creationDate() const { return dateValue(u"creationDate"); }
void JtSnippet::setCreationDate(const std::optional<QDateTime>& date) { setValue(u"creationDate", optionalValue(date)); }

std::optional<QDateTime> JtSnippet::modifiedDate() const { return dateValue(u"modifiedDate"); }
void JtSnippet::setModifiedDate(const std::optional<QDateTime>& date) { setValue(u"modifiedDate", optionalValue(date)); }

std::optional<QDateTime> JtSnippet::deletionDate() const { return dateValue(u"deletionDate"); }
void JtSnippet::setDeletionDate(const std::optional<QDateTime>& date) { setValue(u"deletionDate", optionalValue(date)); }

QString JtSnippet::numberOFImagesString() const { return stringValue(u"numberOFImagesString").value_or(QString()); }
void JtSnippet::setNumberOFImagesString(const QString& text) { setValue(u"numberOFImagesString", text); }

JtCategory* JtSnippet::category() const { return qobject_cast<JtCategory*>(toOne(u"category")); }
void JtSnippet::setCategory(JtCategory* category)
{
    setValue(u"category", QVariant::fromValue<Platform::ManagedObject*>(category));
}

QList<JtApp*> JtSnippet::allowedApps() const { return objectsOfClass<JtApp>(toMany(u"allowedApps")); }
QList<JtApp*> JtSnippet::blockedSnippets() const { return objectsOfClass<JtApp>(toMany(u"blockedSnippets")); }

} // namespace Quillet
