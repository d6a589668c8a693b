// A second process for the store's tests. "write PATH FIRST" saves one new item per step, named
// "n" and its number counting from FIRST, and reports each committed save on standard output
// ("saved N"), until it is killed. "touch PATH" saves the item "n0" and exits.
#include "StoreTestModel.h"

#include "Platform/Store/ManagedObject.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    auto container = StoreTest::open(arguments.at(2));
    if (!container)
        return 3;
    Platform::ManagedObjectContext* context = container->viewContext();
    context->setTransactionAuthor(QStringLiteral("writer"));
    const bool once = arguments.at(1) == u"touch";
    for (qint64 i = arguments.value(3).toLongLong();; ++i) {
        Platform::ManagedObject* item = context->insertNewObject(QStringLiteral("Item"));
        item->setPrimitiveValue(u"name", QStringLiteral("n%1").arg(i));
        item->setPrimitiveValue(u"rank", i);
        item->setPrimitiveValue(u"note", QString(200, u'x'));
        if (auto failure = context->save()) {
            std::fprintf(stderr, "%s\n", qPrintable(failure->message));
            return 4;
        }
        std::printf("saved %lld\n", static_cast<long long>(i));
        std::fflush(stdout);
        if (once)
            return 0;
    }
}
