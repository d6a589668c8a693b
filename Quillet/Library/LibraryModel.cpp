/*
 * Describes the library's stored data in code: four entities with their attributes, their
 * relationships and the class that is created for each. One function builds each description, and
 * libraryModel joins them into a single shared model. Entities refer to each other by name, so a
 * relationship is written twice, once on each side, and both entries must agree. The attribute
 * names must also match the strings that the entity classes pass to their accessors.
 */
#include "LibraryModel.h"

#include "JtApp.h"
#include "JtCategory.h"
#include "JtSnippet.h"
#include "JtUser.h"

namespace Quillet {

namespace {

using Platform::AttributeType;
using Platform::EntityDescription;

// Gives an entity the function that creates its objects, so the store can make a JtSnippet or
// JtUser knowing just the description. T needs a constructor that takes the entity and the
// context.
template <typename T>
EntityDescription::Factory factory()
{
    return [](const EntityDescription& entity, Platform::ManagedObjectContext* context) -> Platform::ManagedObject* {
        return new T(entity, context);
    };
}

// Shortens the tables below. The text is read as Latin-1, which covers the plain ASCII names used
// here.
QString s(const char* text) { return QString::fromLatin1(text); }

// A relationship names itself, the target entity, its inverse there, and whether it holds many: a
// snippet has one "category", and that category has many "snippets". Mind the last entry: on a
// snippet, "blockedSnippets" leads to apps, and its inverse on the app is "blockedApps". Renaming
// either side would break the pair and the stored format.
EntityDescription snippet()
{
    return EntityDescription(s("Snippet"),
                             {{s("uuid"), AttributeType::String, true},
                              {s("title"), AttributeType::String},
                              {s("titleIsCustom"), AttributeType::Boolean},
                              {s("abbreviation"), AttributeType::String, true},
                              {s("text"), AttributeType::Binary, false, true},
                              {s("plainText"), AttributeType::String, false, true},
                              {s("formatted"), AttributeType::Integer16},
                              {s("useCount"), AttributeType::Integer32},
                              {s("creationDate"), AttributeType::Date},
                              {s("modifiedDate"), AttributeType::Date},
                              {s("deletionDate"), AttributeType::Date},
                              {s("numberOFImagesString"), AttributeType::String}},
                             {{s("category"), s("Category"), s("snippets"), false},
                              {s("allowedApps"), s("App"), s("allowedSnippets"), true},
                              {s("blockedSnippets"), s("App"), s("blockedApps"), true}},
                             factory<JtSnippet>());
}

// Here "blockedApps" does lead to apps, with "blockedCategories" as its inverse, unlike the pair
// between snippets and apps.
EntityDescription category()
{
    return EntityDescription(s("Category"),
                             {{s("uuid"), AttributeType::String, true},
                              {s("title"), AttributeType::String},
                              {s("sort"), AttributeType::Integer16},
                              {s("sourceType"), AttributeType::Integer64},
                              {s("type"), AttributeType::Integer64},
                              {s("expansionBehavior"), AttributeType::Integer64},
                              {s("shortcutKeyCode"), AttributeType::Integer64},
                              {s("shortcutModifierFlags"), AttributeType::Integer64},
                              {s("creationDate"), AttributeType::Date},
                              {s("modifiedDate"), AttributeType::Date}},
                             {{s("snippets"), s("Snippet"), s("category"), true},
                              {s("allowedApps"), s("App"), s("allowedCategories"), true},
                              {s("blockedApps"), s("App"), s("blockedCategories"), true}},
                             factory<JtCategory>());
}

// The other ends of the allowed and blocked relationships. On an app, "blockedApps" holds
// snippets, to match "blockedSnippets" in the snippet entity.
EntityDescription app()
{
    return EntityDescription(s("App"),
                             {{s("bundleID"), AttributeType::String, true},
                              {s("name"), AttributeType::String},
                              {s("type"), AttributeType::Integer64}},
                             {{s("allowedCategories"), s("Category"), s("allowedApps"), true},
                              {s("blockedCategories"), s("Category"), s("blockedApps"), true},
                              {s("allowedSnippets"), s("Snippet"), s("allowedApps"), true},
                              {s("blockedApps"), s("Snippet"), s("blockedSnippets"), true}},
                             factory<JtApp>());
}

// The 16-bit "wordsPerMinute" is the reason why JtUser::mergeDuplicate limits its result. This
// entity has no relationships.
EntityDescription user()
{
    return EntityDescription(s("User"),
                             {{s("savedChars"), AttributeType::Integer64},
                              {s("savedMinutes"), AttributeType::Double},
                              {s("wordsPerMinute"), AttributeType::Integer16}},
                             {}, factory<JtUser>());
}

} // namespace

// Built on the first call and shared from then on, so each container gets the same instance.
std::shared_ptr<const Platform::ManagedObjectModel> libraryModel()
{
    static const auto model = std::make_shared<const Platform::ManagedObjectModel>(
        s("Quillet"), QList<EntityDescription>{snippet(), category(), app(), user()});
    return model;
}

} // namespace Quillet
