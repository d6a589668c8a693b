// The expansion engine as its own process on the test's X server, over the real keyboard and
// clipboard and a library held in memory:
//   expansion_host [--last-symbol] [--remove-trigger] [--exclude-frontmost] [--auto-paste-off]
//                  [--without-hold] [--fill-in] (--snippet|--formatted) ABBR=TEXT
//   ...
// It says "ready" once it watches the keyboard, "pasted-at T" when it posted a paste keystroke, "checked N"
// as it judges the Nth key of an application, "started" when an expansion starts and "expanded N" after the
// Nth has finished. With --fill-in, snippets that need answers open the fill-in window, and it says
// "fill-in N" once the Nth such window has the keyboard.
#include "Platform/Defaults.h"
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/X11/KeyboardServiceFactory.h"
#include "Platform/Notifications/FakeNotifier.h"
#include "Platform/Pasteboard/X11/PasteboardFactory.h"
#include "Platform/Workspace/X11/X11WindowActivation.h"
#include "Quillet/App/TerminationSignals.h"
#include "Quillet/Expansion/AbbreviationsMonitor.h"
#include "Quillet/Expansion/AccessibilityManager.h"
#include "Quillet/Expansion/FillInPresenter.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/FillIn/FillInWindowPresenter.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "tests/Expansion/FakeExpansionLibrary.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <chrono>
#include <cstdio>

using namespace Quillet;

namespace {

// Standard output to a pipe is buffered in blocks; without the flush the test would wait for a
// line still sitting in this process.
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
    // The count goes up before the answer, so checks that end in a block are counted too.
    // excludeFrontmost blocks every id without asking the store.
    bool isBlocked(const QString& id) override
    {
        say("checked " + QByteArray::number(++checks));
        return excludeFrontmost || store.isBlocked(id);
    }
    bool folderAllows(const Platform::ObjectID& s, const QString& id) override
    {
        return store.folderAllows(s, id);
    }
    // Fetching the content is taken as the start of an expansion; "started" goes out before the
    // store is asked, whatever it then answers.
    std::optional<ReferencedSnippet> content(const Platform::ObjectID& s) override
    {
        say("started");
        return store.content(s);
    }
    // The use count is raised once an expansion has finished, so this call carries the report. The
    // store records the use before the test hears of it.
    void incrementUseCount(const Platform::ObjectID& s) override
    {
        store.incrementUseCount(s);
        say("expanded " + QByteArray::number(++uses));
    }
    QStringList lastCharactersOfAbbreviations() override { return store.lastCharactersOfAbbreviations(); }
    qsizetype longestAbbreviation() override { return store.longestAbbreviation(); }
    quint64 abbreviationsRevision() override { return store.abbreviationsRevision(); }
};

// The real keyboard, which says when the paste keystroke went out ("pasted-at" and the steady
// clock in microseconds, which every process of the machine shares), and optionally never holds:
// for the latency benchmark.
class HostKeyboard final : public Platform::KeyboardService {
public:
    // Keeps only a reference: the wrapped keyboard has to outlive this object, which main ensures
    // by creating it first.
    HostKeyboard(Platform::KeyboardService& keyboard, bool holds) : k(keyboard), m_holds(holds) {}
    Platform::InputAvailability availability() const override { return k.availability(); }
    Platform::Status startWatching(EventHandler handler) override
    {
        return k.startWatching(std::move(handler));
    }
    void stopWatching() override { k.stopWatching(); }
    bool isWatching() const override { return k.isWatching(); }
    Platform::Status setTriggerCharacters(const QStringList& c) override { return k.setTriggerCharacters(c); }
    std::optional<int> registerHotKey(const Platform::KeyChord& chord, HotKeyAction action,
                                      Platform::Status* status) override
    {
        return k.registerHotKey(chord, std::move(action), status);
    }
    void unregisterHotKey(int id) override { k.unregisterHotKey(id); }
    bool isHotKeyRegistered(const Platform::KeyChord& chord) const override
    {
        return k.isHotKeyRegistered(chord);
    }
    // Single keys go through unreported; only postKeys looks for a paste.
    Platform::Status postKey(const Platform::KeyChord& chord, Platform::KeyPostTarget target) override
    {
        return k.postKey(chord, target);
    }
    // A sequence counts as a paste when its last chord carries Command, so an empty list or one
    // ending in a plain Tab is forwarded in silence. The time is read after the keyboard has
    // returned, and it is reported whatever the status says.
    Platform::Status postKeys(const QList<Platform::KeyChord>& chords,
                              Platform::KeyPostTarget target) override
    {
        const Platform::Status status = k.postKeys(chords, target);
        if (!chords.isEmpty() && chords.last().modifierFlags & Platform::ModifierFlags::Command) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            say("pasted-at " + QByteArray::number(qint64(
                                   std::chrono::duration_cast<std::chrono::microseconds>(now).count())));
        }
        return status;
    }
    // With m_holds false the keyboard is not asked and the answer is false at once;
    // releaseUserInput is forwarded in either case.
    bool holdUserInput(std::chrono::milliseconds bound) override { return m_holds && k.holdUserInput(bound); }
    void releaseUserInput() override { k.releaseUserInput(); }
    bool isHoldingUserInput() const override { return k.isHoldingUserInput(); }
    QString frontmostApplicationId() const override { return k.frontmostApplicationId(); }
    std::optional<Platform::KeyChord> keyForCharacter(const QString& c) const override
    {
        return k.keyForCharacter(c);
    }
    QString keyName(quint16 keyCode) const override { return k.keyName(keyCode); }

private:
    Platform::KeyboardService& k;
    bool m_holds;
};

} // namespace

// Fills the settings and the library from the arguments, then builds the platform services, and
// last the monitor that joins them. Keep the order of declarations: later objects are given
// references to earlier ones, and when the event loop ends they are destroyed in reverse, so the
// monitor goes before the keyboard it uses.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the fill-in window comes and goes
    // The tests end the host with SIGTERM: quitting the loop lets the settings folder go.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);
    // A fresh folder keeps the settings of one run apart from those of another. Declared before
    // the two Defaults, it is removed only after they are gone.
    QTemporaryDir folder;
    Platform::Defaults standard(QDir(folder.path()).filePath(QStringLiteral("Quillet.conf")));
    Platform::Defaults group(QDir(folder.path()).filePath(QStringLiteral("group.conf")));
    SettingsController settings(standard, &group);
    // Both are switched on before the arguments are read, so --auto-paste-off can still turn the
    // second one off.
    settings.storeAbbreviationsEnabled(true);
    settings.storeAutoPasteIsEnabled(true);

    HostLibrary library;
    bool fillInWindow = false;
    bool withoutHold = false;
    const QStringList arguments = QCoreApplication::arguments();
    // Starts at 1 to skip the program name. An argument that matches no branch, or a --snippet
    // with nothing after it, is passed over without a message.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--last-symbol")) {
            settings.setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
        } else if (argument == QLatin1String("--remove-trigger")) {
            settings.setRemoveTriggerKey(true);
        } else if (argument == QLatin1String("--fill-in")) {
            fillInWindow = true;
        } else if (argument == QLatin1String("--exclude-frontmost")) {
            library.excludeFrontmost = true;
        } else if (argument == QLatin1String("--auto-paste-off")) {
            settings.storeAutoPasteIsEnabled(false);
        } else if (argument == QLatin1String("--without-hold")) {
            withoutHold = true;
        } else if ((argument == QLatin1String("--snippet") || argument == QLatin1String("--formatted")) &&
                   i + 1 < arguments.size()) {
            const QString definition = arguments[++i];
            // Only the first equals sign divides, so a macro may contain more:
            // "sig=a%specialKey:value=tab:specialKey%b" gives "sig" and
            // "a%specialKey:value=tab:specialKey%b". With none the index is -1, and the whole
            // argument becomes both abbreviation and text.
            const qsizetype equals = definition.indexOf(u'=');
            QuilletTest::FakeExpansionLibrary::Snippet snippet;
            snippet.abbreviation = definition.left(equals);
            if (argument == QLatin1String("--formatted")) {
                // The document parses the HTML, so markup turns into formatting of the text;
                // --snippet keeps the same characters literally.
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

    const std::unique_ptr<Platform::KeyboardService> service = Platform::createKeyboardService();
    // The objects below are given this wrapper and not the service itself, so their pastes and
    // holds pass through it.
    HostKeyboard hostKeyboard(*service, !withoutHold);
    Platform::KeyboardService* keyboard = &hostKeyboard;
    const std::unique_ptr<Platform::Pasteboard> pasteboard =
        Platform::createPasteboard(Platform::PasteboardSelection::Clipboard);
    const std::unique_ptr<Platform::Pasteboard> primarySelection =
        Platform::createPasteboard(Platform::PasteboardSelection::Primary);
    Platform::FakeNotifier notifier;
    CancellingFillInPresenter cancelling;
    JtSnippetMacroInterpreter interpreter;
    const std::unique_ptr<Platform::WindowActivation> windows = Platform::createWindowActivation();
    FillInWindowPresenter window(settings, *pasteboard, *windows, &interpreter);
    // Both presenters exist in every run; the option only decides which one the paste controller
    // is given. The cast lets the two branches share a type.
    FillInPresenter& fillIn = fillInWindow ? static_cast<FillInPresenter&>(window) : cancelling;
    PasteController paste(*keyboard, *pasteboard, notifier, settings, interpreter, fillIn,
                          primarySelection.get());
    int fillIns = 0;
    QPointer<QWidget> announced;
    QTimer watchWindow;
    // Polls for the active state because a window that is shown need not have the keyboard yet.
    // announced stops repeats for the same window; being a QPointer, it turns null when that
    // window is deleted, so a new one at the same address still counts.
    QObject::connect(&watchWindow, &QTimer::timeout, &app, [&] {
        QWidget* shown = window.window();
        if (shown && shown != announced && shown->isActiveWindow()) {
            announced = shown;
            say("fill-in " + QByteArray::number(++fillIns));
        }
    });
    watchWindow.start(20);
    AccessibilityManager accessibility(*keyboard, settings, nullptr, {});
    AbbreviationsMonitor monitor(*keyboard, library, paste, settings, accessibility);

    QTimer ready;
    // Monitoring is polled every 20 ms, and stopping the timer keeps "ready" to a single line. The
    // timer fires only from the event loop, so "ready" also shows that the loop is running.
    QObject::connect(&ready, &QTimer::timeout, &app, [&] {
        if (!monitor.isMonitoring())
            return;
        ready.stop();
        say("ready");
    });
    ready.start(20);
    return app.exec();
}
