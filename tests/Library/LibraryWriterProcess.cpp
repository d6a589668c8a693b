// A second program on the library store of the test (the XDG folders come with the
// environment), writing as another author, the way a sync agent or a second tool would. Each
// argument is one step, saved on its own: "add:TITLE", "rename:OLD:NEW", "retext:TITLE:TEXT", "delete:TITLE",
// "trash" (a new Trash entry), "shared:TITLE" (a new shared folder) and "bulk:PREFIX:COUNT" (that
// many snippets titled PREFIX plus a number, in one save).
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Library/PersistenceController.h"

#include <QGuiApplication>
#include <cstdio>

using namespace Quillet;

namespace {

// Titles need not be unique, and with several matches the first one fetched is taken. A failed
// fetch looks the same as no match: both give null.
JtSnippet* snippetTitled(Platform::ManagedObjectContext* context, const QString& title)
{
    const auto found = context->fetch(Platform::FetchRequest(
        QStringLiteral("Snippet"), Platform::Predicate::format(u"title == %@", {title})));
    const auto snippets = objectsOfClass<JtSnippet>(found.valueOr({}));
    return snippets.isEmpty() ? nullptr : snippets.first();
}

// Carries out one step and saves it. False means an unknown verb, a wrong number of parts, a title
// that was not found or a failed save. The first three return before anything in the context is
// changed.
bool run(Platform::ManagedObjectContext* context, const QStringList& step)
{
    const QString& verb = step.first();
    if (verb == u"add" && step.size() == 2) {
        auto* snippet = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        snippet->setAttributedStringTextWithAttachmetns(Platform::AttributedString(step[1]));
        snippet->setTitle(step[1]);
        // A custom title stays when the text changes, so a snippet can still be found by its title
        // after a "retext" step.
        snippet->setTitleIsCustom(true);
    } else if (verb == u"bulk" && step.size() == 3) {
        // The numbers start at 0: "bulk:Bulk :450" makes "Bulk 0" to "Bulk 449". A count that is
        // not a number converts to 0, which inserts nothing.
        for (int i = 0, count = step[2].toInt(); i < count; ++i) {
            auto* snippet = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
            const QString title = step[1] + QString::number(i);
            snippet->setAttributedStringTextWithAttachmetns(Platform::AttributedString(title));
            snippet->setTitle(title);
            snippet->setTitleIsCustom(true);
        }
    } else if (verb == u"rename" && step.size() == 3) {
        JtSnippet* snippet = snippetTitled(context, step[1]);
        if (!snippet)
            return false;
        snippet->setTitle(step[2]);
    } else if (verb == u"retext" && step.size() == 3) {
        JtSnippet* snippet = snippetTitled(context, step[1]);
        if (!snippet)
            return false;
        snippet->setAttributedStringTextWithAttachmetns(Platform::AttributedString(step[2]));
    } else if (verb == u"delete" && step.size() == 2) {
        JtSnippet* snippet = snippetTitled(context, step[1]);
        if (!snippet)
            return false;
        context->deleteObject(snippet);
    } else if ((verb == u"trash" && step.size() == 1) || (verb == u"shared" && step.size() == 2)) {
        // No existing entry is looked for, so repeated steps add duplicates, which the observer
        // tests rely on. A Trash gets no title.
        auto* category = context->insertNew<JtCategory>(QStringLiteral("Category"));
        category->setType(verb == u"trash" ? CategoryType::Trash : CategoryType::SharedFolder);
        category->storeSourceType(verb == u"trash" ? SourceType::General : SourceType::Public);
        if (step.size() == 2)
            category->setTitle(step[1]);
    } else {
        return false;
    }
    // save() returns something that tests true on failure, so the result is negated.
    return !context->save();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first. With it the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PersistenceController controller;
    Platform::ManagedObjectContext* context = controller.managedObjectContext();
    if (!context)
        return 3;
    context->setName(QStringLiteral("writer_context"));
    // The author is recorded with the saves in the store's history and has to be set before the
    // first step. The tests look for it to tell these transactions from the library's own.
    context->setTransactionAuthor(QStringLiteral("writer"));
    const QStringList arguments = app.arguments().mid(1);
    for (const QString& argument : arguments) {
        // The colon separates the parts, so a title cannot contain one: "add:a:b" splits into
        // three parts and is refused. The first failing step ends the program, and the steps
        // before it stay saved.
        if (!run(context, argument.split(u':'))) {
            std::fprintf(stderr, "step failed: %s\n", qPrintable(argument));
            return 4;
        }
    }
    return 0;
}
