#include "JtApp.h"

#include "JtCategory.h"
#include "JtSnippet.h"
#include "ManagedObjectList.h"

namespace Quillet {

JtApp::JtApp(const Platform::EntityDescription& entity, Platform::ManagedObjectContext* context)
    : ManagedObject(entity, context)
{
}

std::optional<QString> JtApp::bundleID() const { return stringValue(u"bundleID"); }
void JtApp::setBundleID(const QString& bundleID) { setValue(u"bundleID", bundleID); }
std::optional<QString> JtApp::storedName() const { return stringValue(u"name"); }
void JtApp::setName(const QString& name) { setValue(u"name", name); }
std::optional<qint64> JtApp::type() const { return integerValue(u"type"); }
void JtApp::setType(qint64 type) { setValue(u"type", type); }

QList<JtCategory*> JtApp::allowedCategories() const { return objectsOfClass<JtCategory>(toMany(u"allowedCategories")); }
QList<JtCategory*> JtApp::blockedCategories() const { return objectsOfClass<JtCategory>(toMany(u"blockedCategories")); }
QList<JtSnippet*> JtApp::allowedSnippets() const { return objectsOfClass<JtSnippet>(toMany(u"allowedSnippets")); }
QList<JtSnippet*> JtApp::blockedApps() const { return objectsOfClass<JtSnippet>(toMany(u"blockedApps")); }

} // namespace Quillet
