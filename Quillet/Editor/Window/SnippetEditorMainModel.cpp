/*
 * Holds the decisions behind the editor's main window: which columns to show, the wording of the
 * folder deletion alert, the window sizes and the names of exported files. These are worked out
 * from their arguments alone. The remaining methods act on what the navigation model has pending,
 * a folder to delete or snippets to export, and clear that request as they handle it. The debug
 * log's path is derived from the persistence controller's folder.
 */
#include "SnippetEditorMainModel.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Quillet/ImportExport/SnippetExportFile.h"
#include "Quillet/ImportExport/SnippetFileRecord.h"
#include "Quillet/Library/CategoryShortcutsManager.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Navigation/NavigationModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace Quillet {

namespace {

// Room for " 99999" and ".quillet" within the 255 bytes a Linux file name may have.
constexpr qsizetype maximumNameBytes = 200;

QString tr(const char* text)
{
    return QCoreApplication::translate("SnippetEditorMainModel", text);
}

QString fileNameOfTitle(const QString& title)
{
    QString name;
    for (const QChar c : title) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            name.append(QLatin1Char('-'));
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
                 c.category() == QChar::Separator_Paragraph)
            name.append(QLatin1Char(' '));
        else
            name.append(c);
    }
    // ".." could still read as the parent folder; a leading dot would hide the file.
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("."));
    name = name.simplified();
    // Dots and spaces can alternate, so each removed dot is followed by a trim: ". .a" becomes
    // ".a", then "a".
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    // The limit counts UTF-8 bytes, not characters: 101 times "é" is 202 bytes and loses one
    // character. A surrogate pair is dropped whole, since half of one is not valid text.
    while (name.toUtf8().size() > maximumNameBytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    name = name.trimmed();
    // A title of only dots ends up here: "..." shrinks to ".", which is then stripped as a leading
    // dot, leaving nothing.
    return name.isEmpty() ? tr("Untitled") : name;
}

QString withExtension(const QString& name)
{
    return name + QLatin1Char('.') + SnippetExportFile::extension;
}

} // namespace

SnippetEditorMainModel::SnippetEditorMainModel(NavigationModel& navigation,
                                               PersistenceController& persistence)
    : m_navigation(navigation), m_persistence(persistence),
      m_redirect(&Platform::Log::redirectStandardErrorTo)
{
}

SnippetEditorMainModel::ContentColumn SnippetEditorMainModel::contentColumn(JtCategory* selected)
{
    if (!selected)
        return ContentColumn::empty;
    return selected->type() == CategoryType::Macros ? ContentColumn::macroList : ContentColumn::snippetList;
}

SnippetEditorMainModel::DetailColumn SnippetEditorMainModel::detailColumn(JtCategory* selected)
{
    // With nothing selected this stays snippetDetail, whereas the content column becomes empty.
    return selected && selected->type() == CategoryType::Macros ? DetailColumn::macroEditor
                                                                : DetailColumn::snippetDetail;
}

SnippetEditorMainModel::Quotes SnippetEditorMainModel::quotes(const QLocale& locale)
{
    // Qt gives the delimiters only around a text; a marker splits them apart.
    const QString marker = QStringLiteral("\x01");
    const QString around = locale.quoteString(marker);
    const qsizetype at = around.indexOf(marker);
    if (at < 0)
        return {};
    return {around.left(at), around.mid(at + marker.size())};
}

QString SnippetEditorMainModel::quoted(const QString& name, const Quotes& quotes)
{
    // Also catches the empty pair that quotes returns when the marker is not found, so the name is
    // still set off by plain quotation marks.
    if (quotes.begin.isEmpty() || quotes.end.isEmpty())
        return QLatin1Char('"') + name + QLatin1Char('"');
    return quotes.begin + name + quotes.end;
}

QString SnippetEditorMainModel::deletionAlertTitle(JtCategory* folder, const Quotes& quotes)
{
    const QString name = folder ? quoted(folder->title(), quotes) : QString();
    return tr("Do you really want to delete %1 ?").arg(name);
}

QString SnippetEditorMainModel::deletionAlertMessage(JtCategory* folder, const Quotes& quotes)
{
    // An empty folder has nothing to move, so the alert gets no message, only its title.
    if (!folder || folder->snippets().isEmpty())
        return {};
    return tr("All snippets will be moved to %1.").arg(quoted(QStringLiteral("Trash"), quotes));
}

SnippetEditorMainModel::WindowSizes SnippetEditorMainModel::windowSizes(QSize available)
{
    // QSize counts as empty when either side is zero or less; bounding by it would give a window
    // without area, so the full sizes are used.
    if (available.isEmpty())
        return {QSize(800, 400), QSize(1100, 640)};
    // Both sizes are cut side by side to the available area: with 1024 x 600 the minimum stays 800
    // x 400 and the second size becomes 1024 x 600.
    const QSize minimum = QSize(800, 400).boundedTo(available);
    return {minimum, QSize(1100, 640).boundedTo(available)};
}

// Returns one name per title, in the same order, which exportSnippets relies on to pair names with
// snippets.
QStringList SnippetEditorMainModel::exportFileNames(const QStringList& titles,
                                                    const std::function<bool(const QString&)>& taken)
{
    QStringList names;
    QSet<QString> used;
    for (const QString& title : titles) {
        const QString base = fileNameOfTitle(title);
        QString name = withExtension(base);
        // Checks the names given out in this run as well as the existing ones, because none of the
        // new files is on disk yet. Two snippets titled "Note" become "Note" and "Note 2"; if
        // "Note" is already taken, they become "Note 2" and "Note 3".
        for (int number = 2; used.contains(name) || (taken && taken(name)); ++number)
            name = withExtension(base + QLatin1Char(' ') + QString::number(number));
        used.insert(name);
        names.append(name);
    }
    return names;
}

void SnippetEditorMainModel::deleteFolderConfirmed()
{
    JtCategory* folder = m_navigation.categoryBeingDeleted();
    if (!folder)
        return;
    m_navigation.setCategoryBeingDeleted(nullptr);
    // The list is read before the move, while the folder still holds its snippets.
    const QList<JtSnippet*> snippets = folder->snippets();
    m_persistence.moveSnippetsToTrash(QSet<JtSnippet*>(snippets.begin(), snippets.end()));
    m_persistence.observeViewContextChanges();
    // The folder's global shortcut would otherwise still open a folder that is gone.
    CategoryShortcutsManager::shared().unregisterShortcut(folder);
    // The folder is deleted only after its snippets have been moved to the trash, and the save
    // below follows both steps. Without a context the deletion is skipped.
    if (Platform::ManagedObjectContext* context = m_persistence.managedObjectContext())
        context->deleteObject(folder);
    m_persistence.save();
}

QStringList SnippetEditorMainModel::exportSnippets(const QString& folder)
{
    // The values come from a set, whose order can differ from one run to the next.
    QList<JtSnippet*> snippets = m_navigation.snippetsToExport().values();
    // A stable order, so that " 2" goes to the same snippet each time.
    std::sort(snippets.begin(), snippets.end(), [](JtSnippet* a, JtSnippet* b) {
        const QString at = a->title(), bt = b->title();
        // The uuid decides between equal titles, which are the very ones that need numbering.
        return at != bt ? at < bt : a->uuid() < b->uuid();
    });
    QStringList written;
    // An empty path writes nothing, but the pending export is still cleared below.
    if (!folder.isEmpty()) {
        QStringList titles;
        for (JtSnippet* snippet : snippets)
            titles.append(snippet->title());
        const QDir dir(folder);
        const QStringList names = exportFileNames(
            titles, [&dir](const QString& name) { return QFileInfo::exists(dir.filePath(name)); });
        QStringList errors;
        for (qsizetype i = 0; i < snippets.size(); ++i) {
            const QString path = dir.filePath(names[i]);
            // Encoding comes before the file is opened, so a snippet that cannot be encoded leaves
            // no file behind and the loop goes on with the next.
            const auto encoded = SnippetFileRecord::encodeXml(*snippets[i]);
            if (!encoded) {
                errors.append(encoded.error());
                continue;
            }
            QSaveFile file(path);
            // QSaveFile writes to a temporary file and puts it in place only on commit, so a
            // failed or short write leaves no partial export under the final name.
            if (!file.open(QIODevice::WriteOnly) || file.write(encoded.value()) != encoded.value().size() ||
                !file.commit()) {
                errors.append(file.errorString());
                continue;
            }
            written.append(path);
        }
        // Failures are gathered into one log entry; the caller can notice them only by the paths
        // absent from the result.
        if (!errors.isEmpty())
            Platform::Log::write(QStringLiteral("ERROR: #rIG49vjk - ") + errors.join(QStringLiteral("; ")));
    }
    // Cleared whatever the outcome, so snippets that failed are not kept for another attempt.
    m_navigation.setSnippetsToExport({});
    return written;
}

QString SnippetEditorMainModel::logFilePath() const
{
    const QString folder = m_persistence.applicationDocumentsDirectory();
    return folder.isEmpty() ? Platform::Paths::logFile()
                            : QDir(folder).filePath(QStringLiteral("Quillet.log"));
}

void SnippetEditorMainModel::debugModeChanged(bool enabled)
{
    // Only switching on acts here; switching off leaves an earlier redirection in place.
    if (!enabled)
        return;
    const QString path = logFilePath();
    Platform::Log::write(Platform::Log::format(u"The Quillet log can now be found here: %@", {path}));
    // A file that cannot be opened is not reported: standard error simply stays as it was.
    if (m_redirect)
        m_redirect(path);
}

} // namespace Quillet
