/*
 * Plays an endless typing animation of an example abbreviation and tells listeners through
 * changed() whenever the output moves on. startDemo picks the texts and hands over to restartDemo,
 * which clears the progress and takes the first step. From then on each runDemo call does one
 * step, decides from the character index and the trigger flag what comes next, and asks a timer
 * for the following one. expand closes a round and sets the timer that begins the next. The
 * example texts stay empty until startDemo has run.
 */
#include "AbbreviationExampleModel.h"

#include "Quillet/Preferences/SettingsController.h"

#include <QList>
#include <QRandomGenerator>

namespace Quillet {

AbbreviationExampleModel::AbbreviationExampleModel(SettingsController& settings, std::function<int(int)> draw,
                                                   QObject* parent)
    : QObject(parent), m_settings(settings), m_draw(std::move(draw))
{
    if (!m_draw)
        m_draw = [](int count) { return int(QRandomGenerator::global()->bounded(count)); };
}

AbbreviationExampleModel::~AbbreviationExampleModel()
{
    // The pending steps call back into this object, so they are cancelled before its members go.
    stopDemo();
}

QString AbbreviationExampleModel::exampleTypedText() const
{
    return m_settings.expandAbbreviationWithinWord() ? sampleWord() + m_exampleAbbreviation : m_exampleAbbreviation;
}

QString AbbreviationExampleModel::exampleExpandedText() const
{
    return m_settings.expandAbbreviationWithinWord() ? sampleWord() + m_exampleSnippetText : m_exampleSnippetText;
}

QString AbbreviationExampleModel::triggerKeyGlyph() const
{
    QList<DelimiterKeys> enabled;
    const DelimiterKeys chosen = m_settings.abbreviationDelimiterKey();
    for (const DelimiterKeys key : DelimiterKeys::allMembers())
        if (chosen.contains(key))
            enabled.append(key);
    const QString openBox = QStringLiteral("\u2423");
    if (enabled.isEmpty())
        return openBox;
    // The draw is clamped to the list: with 3 enabled keys, a result of 7 picks index 2 and -1
    // picks index 0.
    const DelimiterKeys key = enabled.at(qBound(0, m_draw(int(enabled.size())), int(enabled.size()) - 1));
    if (key == DelimiterKeys::space)
        return openBox;
    if (key == DelimiterKeys::tab)
        return QStringLiteral("\u21E5");
    if (key == DelimiterKeys::carriageReturn)
        return QStringLiteral("\u21B5");
    return DelimiterKeys::keyString(key.rawValue);
}

void AbbreviationExampleModel::startDemo(bool expandWithinWord)
{
    if (expandWithinWord) {
        m_exampleAbbreviation = withinWordAbbreviation();
        m_exampleSnippetText = withinWordSnippetText();
    } else {
        m_exampleAbbreviation = tr("thx", "example Abbreviation");
        m_exampleSnippetText = tr("Thank you!", "example Snippet Text");
    }
    restartDemo();
}

void AbbreviationExampleModel::stopDemo()
{
    m_demoIsRunning = false;
    // The output and the progress stay as they are; only restartDemo clears them.
    m_restartExampleDemoTimer.cancel();
    m_showNextExampleOutputTimer.cancel();
}

void AbbreviationExampleModel::restartDemo()
{
    // Without cancelling the pending step first, two chains of steps would type into the same
    // output.
    stopDemo();
    m_demoIsRunning = true;
    m_triggerKeyHasBeenTyped = false;
    m_exampleOutput.clear();
    m_currentAbbreviationCharIndex = 0;
    emit changed();
    runDemo();
}

void AbbreviationExampleModel::scheduleStep()
{
    m_showNextExampleOutputTimer = Platform::Dispatch::mainAfter(stepInterval, this, [this] { runDemo(); });
}

void AbbreviationExampleModel::runDemo()
{
    if (!m_demoIsRunning)
        return;
    const QString typed = exampleTypedText();
    // The typed text is built anew at each step, as the preference may change midway. For "thx"
    // the indexes 0 to 2 each add a character and index 3 goes on to the trigger.
    if (m_currentAbbreviationCharIndex < typed.size()) {
        m_exampleOutput.append(typed.at(m_currentAbbreviationCharIndex));
        ++m_currentAbbreviationCharIndex;
        emit changed();
        scheduleStep();
        return;
    }
    if (m_settings.abbreviationsTriggerType() == AbbreviationTriggerType::lastSymbol) {
        expand(exampleExpandedText());
        return;
    }
    if (!m_triggerKeyHasBeenTyped) {
        m_exampleOutput.append(triggerKeyGlyph());
        m_triggerKeyHasBeenTyped = true;
        emit changed();
        scheduleStep();
        return;
    }
    expand(m_settings.removeTriggerKey() ? exampleExpandedText() : exampleExpandedText() + triggerKeyGlyph());
}

void AbbreviationExampleModel::expand(const QString& output)
{
    m_exampleOutput = output;
    m_showExpansionEffect = true;
    emit changed();
    // The highlight goes off on its own time, even across a restart.
    Platform::Dispatch::mainAfter(highlightDuration, this, [this] {
        m_showExpansionEffect = false;
        emit changed();
    });
    m_restartExampleDemoTimer = Platform::Dispatch::mainAfter(restartInterval, this, [this] {
        // This timer has fired, so its handle is emptied before restartDemo reaches cancel()
        // through stopDemo.
        m_restartExampleDemoTimer = {};
        if (m_demoIsRunning)
            restartDemo();
    });
}

} // namespace Quillet
