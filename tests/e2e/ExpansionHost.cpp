// The expansion engine as its own process on the test's X server, over the real keyboard and
// clipboard and a library held in memory:
//   expansion_host [--last-symbol] [--remove-trigger] [--exclude-frontmost] (--snippet|--formatted) ABBR=TEXT
//   ...
// It says "ready" once it watches the keyboard, "checked N" as it judges the Nth key of an
// application, "started" when an expansion starts and "expanded N" after the Nth has finished.
#include "Platform/Defaults.h"
#include "Platform/Input/X11/KeyboardServiceFactory.h"
#include "Platform/Notifications/FakeNotifier.h"
#include "Platform/Pasteboard/QtPasteboard.h"
#include "Quillet/Expansion/AbbreviationsMonitor.h"
#include "Quillet/Expansion/AccessibilityManager.h"
#include "Quillet/Expansion/FillInPresenter.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/Library/SettingsController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "tests/Expansion/FakeExpansionLibrary.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>

using namespace Quillet;

namespace {

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Counts uses, and says when an expansion has finished.
class HostLibrary final : public Quillet::ExpansionLibrary {
public:
    QuilletTest::FakeExpansionLibrary store;
    int uses = 0;
    std::optional<Platform::ObjectID> activeSnippet(QStringView a) override { return store.activeSnippet(a); }
    bool excludeFrontmost = false;
    int checks = 0;
    bool isBlocked(const QString& id) override
    {
        say("checked " + QByteArray::number(++checks));
        return excludeFrontmost || store.isBlocked(id);
    }
    bool folderAllows(const Platform::ObjectID& s, const QString& id) override
    {
        return store.folderAllows(s, id);
    }
    std::optional<ReferencedSnippet> content(const Platform::ObjectID& s) override
    {
        say("started");
        return store.content(s);
    }
    void incrementUseCount(const Platform::ObjectID& s) override
    {
        store.incrementUseCount(s);
        say("expanded " + QByteArray::number(++uses));
    }
    QStringList lastCharactersOfAbbreviations() override { return store.lastCharactersOfAbbreviations(); }
    qsizetype longestAbbreviation() override { return store.longestAbbreviation(); }
    quint64 abbreviationsRevision() override { return store.abbreviationsRevision(); }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    Platform::Defaults standard(QDir(folder.path()).filePath(QStringLiteral("Quillet.conf")));
    Platform::Defaults group(QDir(folder.path()).filePath(QStringLiteral("group.conf")));
    SettingsController settings(standard, &group);
    settings.storeAbbreviationsEnabled(true);
    settings.storeAutoPasteIsEnabled(true);

    HostLibrary library;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--last-symbol")) {
            settings.setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
        } else if (argument == QLatin1String("--remove-trigger")) {
            settings.setRemoveTriggerKey(true);
        } else if (argument == QLatin1String("--exclude-frontmost")) {
            library.excludeFrontmost = true;
        } else if ((argument == QLatin1String("--snippet") || argument == QLatin1String("--formatted")) &&
                   i + 1 < arguments.size()) {
            const QString definition = arguments[++i];
            const qsizetype equals = definition.indexOf(u'=');
            QuilletTest::FakeExpansionLibrary::Snippet snippet;
            snippet.abbreviation = definition.left(equals);
            if (argument == QLatin1String("--formatted")) {
                QTextDocument document;
                document.setHtml(definition.mid(equals + 1));
                snippet.text = Platform::AttributedString::fromTextDocument(document);
                snippet.type = SnippetType::formatted;
            } else {
                snippet.text = Platform::AttributedString(definition.mid(equals + 1));
            }
            library.store.add(std::move(snippet));
        }
    }

    const std::unique_ptr<Platform::KeyboardService> keyboard = Platform::createKeyboardService();
    Platform::QtPasteboard pasteboard(QGuiApplication::clipboard());
    Platform::FakeNotifier notifier;
    CancellingFillInPresenter fillIn;
    JtSnippetMacroInterpreter interpreter;
    PasteController paste(*keyboard, pasteboard, notifier, settings, interpreter, fillIn);
    AccessibilityManager accessibility(*keyboard, settings, nullptr, {});
    AbbreviationsMonitor monitor(*keyboard, library, paste, settings, accessibility);

    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, &app, [&] {
        if (!monitor.isMonitoring())
            return;
        ready.stop();
        say("ready");
    });
    ready.start(20);
    return app.exec();
}
