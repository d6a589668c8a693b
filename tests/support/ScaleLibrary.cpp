/*
 * Builds a snippet store through the persistence classes and lays out a home around a copy of it.
 * make() creates the folders first, then hands the snippets out to them in turn, saving as it
 * goes; when a step fails, the message caught by the Reporter becomes the caller's error. text()
 * and abbreviation() depend on the index alone, so a test can work out what a snippet holds
 * without reading the store. installCopy() takes the finished store file, writes the settings
 * beside it and returns the variables that lead there.
 */
#include "ScaleLibrary.h"

#include "Platform/Defaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextAttributes.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace QuilletTest {

namespace {

// Holds the latest failure message, because save() itself answers just true or false.
struct Reporter final : Quillet::PersistenceFailureReporter {
    QString failure;
    void storeUnavailable(const QString& message) override { failure = message; }
    void saveFailed(const QString& message) override { failure = message; }
};

} // namespace

// 50 to 400 characters of words, different for every snippet.
QString ScaleLibrary::text(int index)
{
    static const QStringList words{
        QStringLiteral("kind"),     QStringLiteral("regards"), QStringLiteral("meeting"),
        QStringLiteral("invoice"),  QStringLiteral("address"), QStringLiteral("thanks"),
        QStringLiteral("tomorrow"), QStringLiteral("please"),  QStringLiteral("project")};
    // Gives 50 to 400: index 1 has 7919 % 351 = 197, so 247 characters, and index 2 has 43, so 93.
    // The quint64 keeps the product from overflowing an int at high indexes.
    const int length = 50 + int((quint64(index) * 7919) % 351);
    QString result = QStringLiteral("Snippet %1:").arg(index);
    // Starts at a word chosen by the index, so neighbours differ from their first word on. The
    // loop may run past the length; the cut below can therefore end inside a word.
    for (int w = index; result.size() < length; ++w)
        result += QLatin1Char(' ') + words[w % words.size()];
    return result.left(length);
}

QString ScaleLibrary::abbreviation(int index)
{
    // The letters in front keep one abbreviation from ending another: "ab15" ends in "5" but not
    // in "ab5". Index 0 gives "zq0", 1000 gives "zq1000" and 1001 gives "ab1001".
    return (index % 1000 == 0 ? QStringLiteral("zq%1") : QStringLiteral("ab%1")).arg(index);
}

bool ScaleLibrary::make(const QString& storeFile, QString* error) const
{
    // Declared before the controller so that it outlives the object that is given its address.
    Reporter reporter;
    Quillet::PersistenceController controller({storeFile, QString()}, &reporter);
    Platform::ManagedObjectContext* context = controller.managedObjectContext();
    if (!context) {
        *error = reporter.failure;
        return false;
    }
    QList<Quillet::JtCategory*> made;
    for (int i = 0; i < folders; ++i) {
        Quillet::JtCategory* folder = controller.createFolder({});
        folder->setTitle(QStringLiteral("Folder %1").arg(i));
        made.append(folder);
    }
    Platform::TextAttributes bold;
    bold.setBold(true);
    for (int i = 0; i < snippets; ++i) {
        auto* snippet = context->insertNew<Quillet::JtSnippet>(QStringLiteral("Snippet"));
        const QString content = text(i);
        // Needs at least one folder when there are snippets, as the remainder is taken by their
        // number. With 200 folders, snippet 203 goes to folder 3.
        snippet->setCategory(made[i % made.size()]);
        snippet->setAbbreviation(abbreviation(i));
        snippet->setTitle(content.left(24));
        if (i % 4 == 0) {
            Platform::AttributedString formatted(content);
            // Covers the seven letters of "Snippet", with which each text begins.
            formatted.setAttributes(bold, {0, 7});
            snippet->setFormatted(Quillet::SnippetType::formatted);
            snippet->setAttributedStringTextWithAttachmetns(formatted);
        } else {
            snippet->setPlainText(content);
        }
        // Saved in parts, as a user's library grew: each new abbreviation is checked against
        // the unsaved snippets one by one.
        if (i % 500 == 499 && !controller.save()) {
            *error = reporter.failure;
            return false;
        }
    }
    // Saves what came after the last full 500: with 1200 snippets the loop saves at 499 and 999,
    // and the last 200 are saved here.
    if (!controller.save()) {
        *error = reporter.failure;
        return false;
    }
    return true;
}

QProcessEnvironment ScaleLibrary::installCopy(const QString& storeFile, const QString& home, bool migrated)
{
    const QString data = home + QStringLiteral("/data");
    const QString config = home + QStringLiteral("/config");
    const QString runtime = home + QStringLiteral("/runtime");
    const QString libraryFolder = data + QStringLiteral("/Quillet");
    QDir().mkpath(libraryFolder);
    const QFileInfo source(storeFile);
    // The wildcard also takes files whose names continue the store's name, so data kept beside the
    // main file comes along. QFile::copy does not overwrite, so a file already in the home stays
    // as it is.
    for (const QString& name : source.dir().entryList({source.fileName() + u'*'}, QDir::Files))
        QFile::copy(source.dir().filePath(name), QDir(libraryFolder).filePath(name));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Platform::Defaults group(config + QStringLiteral("/Quillet/group.conf"));
    group.setBool(QStringLiteral("AbbreviationsEnabled"), true);
    Platform::Defaults standard(config + QStringLiteral("/Quillet/Quillet.conf"));
    standard.setBool(QStringLiteral("HasMigratedTo308"), migrated);
    standard.setBool(QStringLiteral("AutoPasteEnabled"), true);
    // A returning user: the first-start pages were seen before.
    standard.setBool(QStringLiteral("WelcomeViewHasBeenShown"), true);
    // Starts empty and gets just these three variables; a caller whose program needs others, such
    // as PATH, has to combine them.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

} // namespace QuilletTest
