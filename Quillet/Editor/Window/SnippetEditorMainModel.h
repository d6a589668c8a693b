#pragma once

#include <QLocale>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace Quillet {

class JtCategory;
class NavigationModel;
class PersistenceController;

// The editor window's rules, apart from its widgets: which view fills the content and detail
// columns, the texts of the folder deletion alert, deleting the folder, writing the exported
// snippet files and the debug-mode log file. Main thread.
class SnippetEditorMainModel {
public:
    enum class ContentColumn { empty, macroList, snippetList };
    enum class DetailColumn { snippetDetail, macroEditor };

    struct Quotes {
        QString begin;
        QString end;
    };

    // Appends standard error to the file; false when it cannot be opened.
    using Redirect = std::function<bool(const QString& path)>;

    SnippetEditorMainModel(NavigationModel& navigation, PersistenceController& persistence);

    struct WindowSizes {
        QSize minimum;
        QSize first;
    };
    // The window's least and first sizes on a screen with this free area (in its own points):
    // 800 × 400 and 1100 × 640, each cut down to the area, so that a small or highly scaled
    // screen shows the whole window.
    static WindowSizes windowSizes(QSize available);

    // Only the selected sidebar entry decides: Labeled Macros has its own list and editor.
    static ContentColumn contentColumn(JtCategory* selected);
    static DetailColumn detailColumn(JtCategory* selected);

    // The locale's quotation marks, or the ASCII double quote on both sides when it lacks one.
    static Quotes quotes(const QLocale& locale);
    static QString quoted(const QString& name, const Quotes& quotes);
    static QString deletionAlertTitle(JtCategory* folder, const Quotes& quotes);
    // Empty when the alert has no message (no folder, or a folder without snippets).
    static QString deletionAlertMessage(JtCategory* folder, const Quotes& quotes);

    // File names for snippets of these titles: no path separators, "..", leading dots, control
    // characters or over-long names; a name already used or taken gets " 2", " 3", …
    static QStringList exportFileNames(const QStringList& titles,
                                       const std::function<bool(const QString&)>& taken);

    // "Delete" of the alert: the folder's snippets go to the Trash, the folder and its global
    // shortcut go, and the library is saved. Nothing when no folder is pending.
    void deleteFolderConfirmed();

    // Writes one file per snippet of the export set into the folder (an empty folder: the user
    // cancelled) and empties the set in every case. Returns the written paths; a failure is
    // logged as one line.
    QStringList exportSnippets(const QString& folder);

    void setRedirect(Redirect redirect) { m_redirect = std::move(redirect); }
    // Switching debug mode on appends standard error to "Quillet.log" in the data folder.
    void debugModeChanged(bool enabled);
    QString logFilePath() const;

private:
    NavigationModel& m_navigation;
    PersistenceController& m_persistence;
    Redirect m_redirect;
};

} // namespace Quillet
