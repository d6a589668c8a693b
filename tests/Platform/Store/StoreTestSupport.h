/*
 * Helpers for tests that work on a store. item() and folder() insert objects without saving them,
 * names() and fetchNames() turn results into lists of strings that are easy to compare, and
 * mergeBackgroundChange() carries a save from one context to another. StoreFixture opens the
 * container that the others work on. Failures inside the helpers are recorded with EXPECT, so the
 * calling test goes on.
 */
#pragma once

#include "Platform/ManualClock.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "StoreTestModel.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace StoreTest {

// Sets only the name and, if given, the folder; other attributes stay unset until the caller sets
// them. Without a folder the item matches `folder == nil`.
inline Platform::ManagedObject* item(Platform::ManagedObjectContext* context, const QString& name,
                                     Platform::ManagedObject* folder = nullptr)
{
    Platform::ManagedObject* object = context->insertNewObject(QStringLiteral("Item"));
    object->setPrimitiveValue(u"name", name);
    if (folder)
        object->setToOne(u"folder", folder);
    return object;
}

// kind is always written, so a folder made without one has 0 and not nil.
inline Platform::ManagedObject* folder(Platform::ManagedObjectContext* context, const QString& title,
                                       qint64 kind = 0)
{
    Platform::ManagedObject* object = context->insertNewObject(QStringLiteral("Folder"));
    object->setPrimitiveValue(u"title", title);
    object->setPrimitiveValue(u"kind", kind);
    return object;
}

// An object without a value for `key` gives an empty string, so the list is as long as the input.
inline QStringList names(const QList<Platform::ManagedObject*>& objects, QStringView key = u"name")
{
    QStringList out;
    for (const Platform::ManagedObject* object : objects)
        out.append(object->primitiveValue(key).toString());
    return out;
}

// The names of the items that meet the predicate, in store order (or sorted by `sortKey`).
inline QStringList fetchNames(Platform::ManagedObjectContext* context, const Platform::Predicate& predicate,
                              const QString& entity = QStringLiteral("Item"), QStringView key = u"name")
{
    // A failed fetch returns an empty list too, but the EXPECT has marked the test by then, so it
    // cannot pass as "nothing found".
    auto result = context->fetch(Platform::FetchRequest(entity, predicate));
    EXPECT_TRUE(result.ok()) << qPrintable(result.error());
    return result ? names(*result, key) : QStringList();
}

// Makes a change in a background context of the container, saves it there, and merges the save
// into `view`; returns the objects-did-change notifications of the merge.
inline QList<Platform::ObjectsDidChange>
mergeBackgroundChange(Platform::PersistentContainer& container, Platform::ManagedObjectContext* view,
                      const std::function<void(Platform::ManagedObjectContext*)>& change)
{
    auto background = container.newBackgroundContext();
    Platform::HistoryTransaction saved;
    // Connected before the save, because the transaction to merge is handed out only by this
    // signal.
    QObject::connect(background.get(), &Platform::ManagedObjectContext::didSave,
                     [&](const Platform::HistoryTransaction& transaction) { saved = transaction; });
    // Blocks until the change and the save are done; `saved` is read right after it.
    background->performAndWait([&] {
        change(background.get());
        EXPECT_FALSE(background->save());
    });
    QList<Platform::ObjectsDidChange> notices;
    // Connected only around the merge, so earlier changes in the view are not collected. The
    // lambda writes to a local list and the view outlives this call, hence the disconnect before
    // returning.
    const auto connection =
        QObject::connect(view, &Platform::ManagedObjectContext::objectsDidChange,
                         [&](const Platform::ObjectsDidChange& changes) { notices.append(changes); });
    EXPECT_FALSE(view->mergeChanges(saved));
    QObject::disconnect(connection);
    return notices;
}

// A test with a fresh store and its view context.
class StoreFixture : public testing::Test {
protected:
    // If the store does not open, the fatal assertion leaves `context` null and GoogleTest does
    // not run the test body.
    void SetUp() override
    {
        container = open();
        ASSERT_TRUE(container);
        context = container->viewContext();
    }

    std::unique_ptr<Platform::PersistentContainer> container;
    // Owned by the container and valid only as long as it lives.
    Platform::ManagedObjectContext* context = nullptr;
};

} // namespace StoreTest
