/*
 * Declares the modal dialogs and, apart from them, the functions that build their boxes, so a box
 * can be inspected without blocking on it.
 */
#pragma once

#include "ShellPresenter.h"

#include <memory>

// Code that takes over a box must include QMessageBox itself: unique_ptr needs the complete type
// to delete it.
class QMessageBox;

namespace Quillet {

// The shell's dialogs as modal message boxes.
class MessageBoxPresenter final : public ShellPresenter {
public:
    void showStoreUnavailable(const QString& message, const QString& storeFile) override;
    void showSaveFailed(const QString& message) override;
    QuitAnswer askQuitAfterFailedSave(const QString& message) override;

    // The boxes, made but not shown.
    static std::unique_ptr<QMessageBox> makeStoreUnavailableBox(const QString& message,
                                                                const QString& storeFile);
    static std::unique_ptr<QMessageBox> makeSaveFailedBox(const QString& message);
    static std::unique_ptr<QMessageBox> makeQuitAfterFailedSaveBox(const QString& message);
};

} // namespace Quillet
