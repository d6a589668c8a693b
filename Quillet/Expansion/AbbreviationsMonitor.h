#pragma once

#include "Platform/Input/InputEvent.h"
#include "Platform/Store/ObjectID.h"
#include "TypingBuffer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Platform {
class KeyboardService;
} // namespace Platform

namespace Quillet {

class AccessibilityManager;
class ExpansionLibrary;
class PasteController;
class SettingsController;

// Watches the keys typed in other applications, keeps what was typed since the last
// interruption, and hands a snippet to the paste controller when its abbreviation was typed.
class AbbreviationsMonitor : public QObject {
    Q_OBJECT
public:
    // The id under which the program's own windows appear; nothing expands there.
    static inline const QString ownApplicationId = QStringLiteral("org.quillet.Quillet");
    // Endings of the buffer tried inside words, in characters.
    static constexpr int maximumEndingLength = 29;

    struct Match {
        Platform::ObjectID snippet;
        QString abbreviation;
    };

    // Starts following "AbbreviationsEnabled" 0.1 s after it is made.
    AbbreviationsMonitor(Platform::KeyboardService& keyboard, ExpansionLibrary& library,
                         PasteController& paste, SettingsController& settings,
                         AccessibilityManager& accessibility, QObject* parent = nullptr);
    ~AbbreviationsMonitor() override;

    // Watches while "AbbreviationsEnabled" is on, and stops watching when it is off.
    void updateMonitoring();
    bool isMonitoring() const;

    // Answers whether a paste was started and the key is to be consumed.
    bool handleKeyDown(const Platform::KeyEvent& event);
    void handleLeftMouseDown();
    // The whole buffer, then (within words) its endings, shortest first.
    std::optional<Match> findSnippet(bool withinWord) const;

    const QString& potentialAbbreviation() const { return m_buffer.text(); }

private:
    bool handleEvent(const Platform::InputEvent& event);
    void updateBuffer(const Platform::KeyEvent& event);
    bool expandsHere(const Match& match, const QString& applicationId) const;
    bool startPaste(const Match& match, const QString& appended, const QString& typed, int consumedCharacters,
                    const std::optional<Platform::KeyEvent>& consumedKey);
    QStringList wantedTriggerCharacters() const;
    void updateTriggerCharacters();
    struct KeySettings {
        bool enabled = false;
        bool withinWord = false;
        bool delimiterMode = false;
        bool removeTriggerKey = false;
    };
    const KeySettings& keySettings();

    Platform::KeyboardService& m_keyboard;
    ExpansionLibrary& m_library;
    PasteController& m_paste;
    SettingsController& m_settings;
    AccessibilityManager& m_accessibility;

    TypingBuffer m_buffer;
    QString m_lastActiveApplication; // empty: none
    QStringList m_triggerCharacters;
    // Asked for again only when the abbreviations or a preference changed: not on every key.
    bool m_triggersCurrent = false;
    quint64 m_abbreviationsRevision = 0;
    // The preferences read on every key, kept until one of them changes.
    std::optional<KeySettings> m_keySettings;
};

} // namespace Quillet
