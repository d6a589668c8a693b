#pragma once

#include "StoreTestModel.h"

#include "Platform/ManualClock.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace StoreTest {

inline Platform::ManagedObject* item(Platform::ManagedObjectContext* context, const QString& name,
                                     Platform::ManagedObject* folder = nullptr)
{
    Platform::ManagedObject* object = context->insertNewObject(QStringLiteral("Item"));
    object->setPrimitiveValue(u"name", name);
    if (folder)
        object->setToOne(u"folder", folder);
    return object;
}

inline Platform::ManagedObject* folder(Platform::ManagedObjectContext* context, const QString& title, qint64 kind = 0)
{
    Platform::ManagedObject* object = context->insertNewObject(QStringLiteral("Folder"));
    object->setPrimitiveValue(u"title", title);
    object->setPrimitiveValue(u"kind", kind);
    return object;
}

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
    auto result = context->fetch(Platform::FetchRequest(entity, predicate));
    EXPECT_TRUE(result.ok()) << qPrintable(result.error());
    return result ? names(*result, key) : QStringList();
}

// A test with a fresh store and its view context.
class StoreFixture : public testing::Test {
protected:
    void SetUp() override
    {
        container = open();
        ASSERT_TRUE(container);
        context = container->viewContext();
    }

    std::unique_ptr<Platform::PersistentContainer> container;
    Platform::ManagedObjectContext* context = nullptr;
};

} // namespace StoreTest
