#pragma once

#include <QString>

namespace Quillet {

// The dialogs of the shell. The program shows message boxes; tests answer without a screen.
class ShellPresenter {
public:
    enum class QuitAnswer { QuitAnyway, Cancel };

    virtual ~ShellPresenter() = default;
    // The library cannot be opened; the program stops after this returns.
    virtual void showStoreUnavailable(const QString& message, const QString& storeFile) = 0;
    // A save failed and no notification could tell the user.
    virtual void showSaveFailed(const QString& message) = 0;
    // Quitting while the library cannot be saved.
    virtual QuitAnswer askQuitAfterFailedSave(const QString& message) = 0;
};

} // namespace Quillet
