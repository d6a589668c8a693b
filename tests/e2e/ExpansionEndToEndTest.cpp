// Abbreviations typed with XTest into a real text widget of another process expand there.
#include "Platform/Input/VirtualKey.h"
#include "tests/e2e/HelperProcess.h"
#include "tests/e2e/SecondUser.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

using QuilletTest::X11Fixture;
using QuilletTest::XvfbServer;

namespace {

// A helper whose lines are followed as they come; it is asked to end when the test is done.
struct Helper : QuilletTest::HelperProcess {
    ~Helper() override { terminate(); }
    // Reads lines as they come; answers the last one that starts with `prefix`, once one came.
    QByteArray lastLine(const QByteArray& prefix)
    {
        // Waits at most 20 ms, which also paces callers that poll; a half-received line stays for
        // the next call. Every complete line is consumed here, so one that matches no followed
        // prefix is gone for good.
        waitForReadyRead(20);
        while (canReadLine()) {
            const QByteArray line = readLine().trimmed();
            if (line.startsWith(prefix))
                m_last[prefix] = line;
            // One read serves all followed prefixes: waiting for "checked 4" also records a
            // "started" that came before it.
            for (auto it = m_last.begin(); it != m_last.end(); ++it)
                if (line.startsWith(it.key()))
                    it.value() = line;
        }
        return m_last.value(prefix);
    }
    // Has to come before any read that could pass the line. An existing entry is emptied, so a
    // line recorded earlier under this prefix no longer counts.
    void follow(const QByteArray& prefix) { m_last.insert(prefix, {}); }

private:
    QMap<QByteArray, QByteArray> m_last;
};

// Gives each test its own X server, with a widget and a host process on it. Keys go in through the
// X server and results come back as lines on the helpers' output, so the checks poll until a
// deadline.
class ExpansionEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        fixture = std::make_unique<X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
    }

    std::unique_ptr<Helper> start(const char* program, const QStringList& arguments)
    {
        auto process = std::make_unique<Helper>();
        process->setProcessEnvironment(server.environment());
        // The child's errors show up in the test's own output, while its standard output stays
        // readable for lastLine.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromUtf8(program), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    // Compares the whole line, since the prefix alone would take "expanded 10" for "expanded 1".
    // follow empties the entry first, so a line counts only if it is read during this wait.
    static bool waitForLine(Helper& helper, const QByteArray& line)
    {
        helper.follow(line);
        return XvfbServer::waitFor([&] { return helper.lastLine(line) == line; }, std::chrono::seconds(20));
    }
    // The text comes as "text " and base64, which keeps tabs and line breaks within one line;
    // mid(5) drops the five-character prefix. Before the first report the result is an empty
    // string.
    QString widgetText()
    {
        return QString::fromUtf8(QByteArray::fromBase64(widget->lastLine("text ").mid(5)));
    }
    bool waitForWidgetText(const QString& expected)
    {
        return XvfbServer::waitFor([&] { return widgetText() == expected; }, std::chrono::seconds(10));
    }
    // Types text on a US layout as a user would; Tab, Return and Escape as \t, \n and \x1b.
    void type(const QString& text)
    {
        const QMap<QChar, quint32> controlKeys{{u'\t', 0xff09u}, {u'\n', 0xff0du}, {QChar(0x1b), 0xff1bu}};
        // A printable Latin-1 character has its own code as keysym, so 's' looks up 0x73, while a
        // tab goes through the map to 0xff09. Only a keycode is tapped, with no Shift beside it,
        // so keep typed strings to unshifted keys.
        for (const QChar character : text) {
            const auto key = Platform::VirtualKeyTable::virtualKeyForKeysym(
                controlKeys.value(character, quint32(character.unicode())));
            ASSERT_TRUE(key);
            const auto keycode = Platform::VirtualKeyTable::xKeycode(*key);
            ASSERT_TRUE(keycode);
            fixture->tap(*keycode);
        }
    }
    QMap<QString, QByteArray> clipboard()
    {
        return QuilletTest::dumpClipboard(server, QStringLiteral(QUILLET_CLIPBOARD_HELPER));
    }
    // The clipboard once the program has put the user's back.
    QMap<QString, QByteArray> restoredClipboard()
    {
        QMap<QString, QByteArray> after;
        // Each poll runs a fresh dump until one comes without the marker type. On a timeout the
        // last dump is still returned, so the caller's comparisons run as well.
        EXPECT_TRUE(XvfbServer::waitFor([&] {
            after = clipboard();
            return !after.contains(QStringLiteral("org.nspasteboard.TransientType"));
        }));
        return after;
    }
    void openWidgetAndHost(const QStringList& hostArguments)
    {
        widget = start(QUILLET_TEXT_WIDGET_HELPER, {});
        // The wait for "ready" drops lines nobody follows, so an early text report would be lost
        // if this came after it.
        widget->follow("text ");
        ASSERT_TRUE(waitForLine(*widget, "ready"));
        // The host says "ready" only once it watches the keyboard; keys typed before that could go
        // by unseen.
        host = start(QUILLET_EXPANSION_HOST, hostArguments);
        ASSERT_TRUE(waitForLine(*host, "ready"));
    }

    // Members are destroyed from last to first: host, widget, fixture, and only then the X server
    // they use.
    XvfbServer server;
    std::unique_ptr<X11Fixture> fixture;
    std::unique_ptr<Helper> widget;
    std::unique_ptr<Helper> host;
};

} // namespace

TEST_F(ExpansionEndToEndTest, theWidgetHoldsExactlyTheSnippetText)
{
    struct Case {
        const char* name;
        QStringList host;
        const char* typed;
        const char* expected;
    };
    const QString cursor = QStringLiteral("sig=Hello %cursor%World");
    const Case cases[] = {
        {"delimiter mode keeps the space", {"--snippet", "sig=Kind regards"}, "sig ", "Kind regards "},
        {"delimiter mode removes the trigger",
         {"--remove-trigger", "--snippet", "sig=Kind regards"},
         "sig ",
         "Kind regards"},
        {"last-symbol mode", {"--last-symbol", "--snippet", "sig=Kind regards"}, "xsig", "xKind regards"},
        {"a formatted snippet", {"--formatted", "sig=<b>Bold</b> text"}, "sig ", "Bold text "},
        {"a tab special key",
         {"--remove-trigger", "--snippet", "sig=a%specialKey:value=tab:specialKey%b"},
         "sig ",
         "a\tb"},
        {"a cursor macro", {"--remove-trigger", "--snippet", cursor}, "sig", "Hello World"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWidgetAndHost(c.host);
        type(QString::fromUtf8(c.typed));
        if (QByteArray(c.name) == "a cursor macro") {
            type(QStringLiteral(" ")); // the trigger, then a key typed where the cursor stands
            ASSERT_TRUE(waitForLine(*host, "expanded 1"));
            ASSERT_TRUE(waitForWidgetText(QStringLiteral("Hello World")));
            // The text reads "Hello World" wherever the caret is, so only the x, landing after the
            // six characters of "Hello ", shows that the caret was moved.
            type(QStringLiteral("x"));
            EXPECT_TRUE(waitForWidgetText(QStringLiteral("Hello xWorld"))) << widgetText().toStdString();
        } else {
            EXPECT_TRUE(waitForWidgetText(QString::fromUtf8(c.expected))) << widgetText().toStdString();
        }
        // openWidgetAndHost starts a new process before its assignment destroys the old one, so
        // without these resets the old host would still run beside the next widget. A fresh host
        // also counts from 1 again.
        host.reset();
        widget.reset();
    }
}

TEST_F(ExpansionEndToEndTest, nothingHappensInAnExcludedApplication)
{
    openWidgetAndHost({"--exclude-frontmost", "--snippet", "sig=Kind regards"});
    // Followed before typing, because the wait for "checked 4" would otherwise read a "started"
    // and drop it.
    host->follow("started");
    type(QStringLiteral("sig "));
    ASSERT_TRUE(waitForWidgetText(QStringLiteral("sig ")));
    // The host judges every key before it lets it go on; by the fourth, an expansion would have started.
    ASSERT_TRUE(waitForLine(*host, "checked 4"));
    EXPECT_EQ(host->lastLine("started"), QByteArray());
}

TEST_F(ExpansionEndToEndTest, aRichClipboardComesBackByteForByte)
{
    // Kept for the whole test: on X11 the owning process itself serves the clipboard data when
    // another one asks.
    const std::unique_ptr<Helper> owner = start(QUILLET_CLIPBOARD_HELPER, {QStringLiteral("own")});
    ASSERT_TRUE(waitForLine(*owner, "ready"));
    const QMap<QString, QByteArray> before = clipboard();
    ASSERT_TRUE(before.contains(QStringLiteral("image/png")));
    openWidgetAndHost({"--snippet", "sig=one%specialKey:value=tab:specialKey%two"});
    type(QStringLiteral("sig "));
    ASSERT_TRUE(waitForWidgetText(QStringLiteral("one\ttwo ")));
    ASSERT_TRUE(waitForLine(*host, "expanded 1"));
    // Put back exactly: every format of the user's copy, nothing added.
    const QMap<QString, QByteArray> after = restoredClipboard();
    // QMap keys come sorted, so the order in which formats are offered does not matter. This finds
    // added or lost types; the loop then compares their bytes.
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(ExpansionEndToEndTest, keysTypedOnDuringAnExpansionFollowTheSnippet)
{
    struct Case {
        const char* name;
        QStringList host;
        const char* typed;
        const char* expected;
    };
    // Both modes end in the same text: in delimiter mode the space after "qqsig" triggers and is
    // kept, in last-symbol mode the g triggers and the space is just the next key typed.
    const char* snippet = "qqsig=Best regards,\nQuillet Tester";
    const Case cases[] = {
        {"delimiter mode",
         {"--snippet", snippet},
         "qqsig and then more words",
         "Best regards,\nQuillet Tester and then more words"},
        {"last-symbol mode",
         {"--last-symbol", "--snippet", snippet},
         "qqsig and then more words",
         "Best regards,\nQuillet Tester and then more words"},
        // The second trigger comes while the first expansion holds the keys: it expands in its
        // turn, and what follows it waits for it.
        {"a second abbreviation within the hold",
         {"--snippet", "qq=One", "--snippet", "ww=Two"},
         "qq ww and on",
         "One Two and on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openWidgetAndHost(c.host);
        QuilletTest::SecondUser user(server.display());
        ASSERT_TRUE(user.isReady());
        ASSERT_TRUE(user.focusWhereTheCoreKeyboardIs());
        ASSERT_TRUE(user.type(QString::fromUtf8(c.typed), std::chrono::milliseconds(30)));
        EXPECT_TRUE(waitForWidgetText(QString::fromUtf8(c.expected))) << widgetText().toStdString();
        host.reset();
        widget.reset();
    }
}

TEST_F(ExpansionEndToEndTest, theFillInWindowAsksThenPastesOrCancels)
{
    const std::unique_ptr<Helper> owner = start(QUILLET_CLIPBOARD_HELPER, {QStringLiteral("own")});
    ASSERT_TRUE(waitForLine(*owner, "ready"));
    const QMap<QString, QByteArray> before = clipboard();
    openWidgetAndHost({"--fill-in", "--snippet",
                       "fi=Dear %textfield:name=Who:textfield%, size "
                       "%options:name=Size:name0=S:name1=M:name2=L:options%.",
                       "--snippet", "sig=Kind regards"});
    type(QStringLiteral("fi "));
    // Keys sent before the window has the keyboard would land in the text widget, so typing waits
    // for the announcement.
    ASSERT_TRUE(waitForLine(*host, "fill-in 1"));
    // The answer, Tab to the second size, Space chooses it, Return pastes.
    type(QStringLiteral("ann\t\t \n"));
    ASSERT_TRUE(waitForLine(*host, "expanded 1")) << widgetText().toStdString();
    EXPECT_TRUE(waitForWidgetText(QStringLiteral("Dear ann, size M. "))) << widgetText().toStdString();
    const QMap<QString, QByteArray> after = restoredClipboard();
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_EQ(after.value(QStringLiteral("image/png")), before.value(QStringLiteral("image/png")));

    // Escape leaves the abbreviation and its trigger key; the next expansion goes through.
    type(QStringLiteral("fi "));
    ASSERT_TRUE(waitForLine(*host, "fill-in 2"));
    type(QStringLiteral("\x1b"));
    EXPECT_TRUE(waitForWidgetText(QStringLiteral("Dear ann, size M. fi "))) << widgetText().toStdString();
    type(QStringLiteral("sig "));
    // The count rises only with a finished expansion, so 2 shows that the cancelled fill-in added
    // none.
    ASSERT_TRUE(waitForLine(*host, "expanded 2"));
    EXPECT_TRUE(waitForWidgetText(QStringLiteral("Dear ann, size M. fi Kind regards ")))
        << widgetText().toStdString();
}
