#pragma once

#include "KeyboardService.h"

namespace Platform {

// The keyboard service where no back end fits: it watches and posts nothing, and every
// request answers the explanation.
class UnavailableKeyboardService final : public KeyboardService {
public:
    explicit UnavailableKeyboardService(QString explanation);

    InputAvailability availability() const override;
    Status startWatching(EventHandler handler) override;
    // Nothing can have been started, so stopping needs no check and may be repeated.
    void stopWatching() override {}
    bool isWatching() const override { return false; }
    Status setTriggerCharacters(const QStringList& characters) override;
    std::optional<int> registerHotKey(const KeyChord& chord, HotKeyAction action, Status* status) override;
    void unregisterHotKey(int) override {}
    bool isHotKeyRegistered(const KeyChord&) const override { return false; }
    Status postKey(const KeyChord& chord, KeyPostTarget target) override;
    Status postKeys(const QList<KeyChord>& chords, KeyPostTarget target) override;
    // False tells the caller that no input is being held, so releaseUserInput has nothing to undo.
    bool holdUserInput(std::chrono::milliseconds) override { return false; }
    void releaseUserInput() override {}
    bool isHoldingUserInput() const override { return false; }
    QString frontmostApplicationId() const override { return {}; }
    std::optional<KeyChord> keyForCharacter(const QString&) const override { return std::nullopt; }
    QString keyName(quint16 keyCode) const override;

private:
    // Set once by the constructor and copied into the failures and the availability answer.
    QString m_explanation;
};

} // namespace Platform
