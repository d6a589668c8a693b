#pragma once

#include "Platform/Dispatch.h"

#include <QObject>
#include <QString>
#include <functional>

namespace Quillet {

class SettingsController;

// The typing demo of the abbreviations pane: it types an example abbreviation one character
// every 0.5 s, then (in delimiter mode) a delimiter glyph, then shows the expansion for 3.5 s
// and starts again. The preferences are read at every step.
class AbbreviationExampleModel : public QObject {
    Q_OBJECT
public:
    static constexpr double stepInterval = 0.5;
    static constexpr double restartInterval = 3.5;
    static constexpr double highlightDuration = 0.5;
    // The example with within-word expansion on: "jonas" + "@qm" gives "jonas@quillet.org".
    static QString sampleWord() { return QStringLiteral("jonas"); }
    static QString withinWordAbbreviation() { return QStringLiteral("@qm"); }
    static QString withinWordSnippetText() { return QStringLiteral("@quillet.org"); }

    // `draw(n)` picks one of n enabled delimiter keys; empty: uniformly at random.
    explicit AbbreviationExampleModel(SettingsController& settings, std::function<int(int)> draw = {},
                                      QObject* parent = nullptr);
    ~AbbreviationExampleModel() override;

    const QString& exampleOutput() const { return m_exampleOutput; }
    const QString& exampleAbbreviation() const { return m_exampleAbbreviation; }
    const QString& exampleSnippetText() const { return m_exampleSnippetText; }
    bool showExpansionEffect() const { return m_showExpansionEffect; }
    bool demoIsRunning() const { return m_demoIsRunning; }

    QString exampleTypedText() const;
    QString exampleExpandedText() const;
    QString triggerKeyGlyph() const;

    void startDemo(bool expandWithinWord);
    void restartDemo();
    // The row left the screen: no further step changes the output.
    void stopDemo();

signals:
    void changed();

private:
    void runDemo();
    void expand(const QString& output);
    void scheduleStep();

    SettingsController& m_settings;
    std::function<int(int)> m_draw;
    QString m_exampleOutput;
    QString m_exampleAbbreviation;
    QString m_exampleSnippetText;
    bool m_showExpansionEffect = false;
    bool m_demoIsRunning = false;
    qsizetype m_currentAbbreviationCharIndex = 0;
    bool m_triggerKeyHasBeenTyped = false;
    Platform::StepHandle m_restartExampleDemoTimer;
    Platform::StepHandle m_showNextExampleOutputTimer;
};

} // namespace Quillet
