/*
 * Makes sure that diagnostic lines keep their tags but show a placeholder where snippet text or a
 * chosen date would be. A marker word is planted in macro strings that set off each warning, and
 * the captured output must contain the tagged line and not the marker. Warnings and errors are
 * read from standard error, the chosen date from standard output.
 */
#include "Platform/ManualClock.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/SnippetMacroReplacementAndPreviewViewMacro.h"
#include "tests/support/StderrCapture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Quillet;
using Quillet::SnippetMacroReplacementAndPreviewView::Macro;

namespace {

// Snippet text that must never reach a diagnostic line.
const QString secret = QStringLiteral("Hunter2Secret");

class PrivateLogLines : public testing::Test {
protected:
    QString withSecret(const char* before, const char* after) const
    {
        return QString::fromLatin1(before) + secret + QString::fromLatin1(after);
    }

    Platform::ScopedManualClock clock;
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, nullptr}};
};

} // namespace

TEST_F(PrivateLogLines, everyTagKeepsItsPlaceAndHidesTheSnippetsText)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC);
    // Each entry puts the marker exactly where the faulty value belongs, because that is the value
    // the line reports on.
    const struct {
        const char* line;
        std::function<void()> run;
    } cases[] = {
        {"WARNING: #Udh/3rrhd <private>",
         [&] {
             Platform::AttributedString text(withSecret("%specialKey:value=", ":specialKey%"));
             interpreter.processMacros(text, std::nullopt, false, {}, false);
         }},
        {"WARNING: #f4rvcev <private>",
         [&] {
             interpreter.formattedDate(withSecret("%date:dateLength=", ":timeLength=short:date%"), moment,
                                       true);
         }},
        {"WARNING: #6hzrt6nn - <private>",
         [&] {
             interpreter.formattedDate(withSecret("%date:dateLength=short:timeLength=", ":date%"), moment,
                                       true);
         }},
        {"WARNING: #43fzuewin - <private>",
         [&] { interpreter.applyingDateMath(withSecret("%date:math=1:mathType=", ":date%"), moment); }},
        {"ERROR: #JI4RGUHh - <private> defaultValue: <private>",
         [&] {
             const QString options = withSecret("%options:multiple=1:default=0,", ":name0=A:options%");
             // Building the Macro is enough to produce the line; nothing else is called on it.
             Macro macro(MacroType::options, options, {}, {{0, options.size()}}, &interpreter);
         }},
    };
    for (const auto& c : cases) {
        // Every case gets a capture of its own, so a line logged by one case cannot satisfy the
        // check of another.
        QuilletTest::StderrCapture capture;
        c.run();
        const QString text = capture.text();
        EXPECT_TRUE(text.contains(QLatin1String(c.line))) << c.line << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

TEST_F(PrivateLogLines, theChosenDateStaysOffStandardOutput)
{
    const QString macroString = QStringLiteral("%date:dateLength=short:timeLength=none:showPicker=1:date%");
    Macro macro(MacroType::date, macroString, {}, {{0, macroString.size()}}, &interpreter);
    // The capture begins after the macro is built, so it holds only what setUserDate prints.
    QuilletTest::StdoutCapture capture;
    macro.setUserDate(QDateTime(QDate(1987, 6, 5), QTime(4, 3), Qt::UTC));
    const QString text = capture.text();
    // Comparing the whole output, not just searching it, also catches a date printed on some
    // further line.
    EXPECT_EQ(text, QStringLiteral("Neues date: <private>\n"));
}
