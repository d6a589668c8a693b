#pragma once

#include "Quillet/App/ShellPresenter.h"

#include <QStringList>

namespace QuilletTest {

// The shell's dialogs without a screen: records what was shown and gives the set answer.
struct AnsweringPresenter final : Quillet::ShellPresenter {
    void showStoreUnavailable(const QString& message, const QString& file) override
    {
        storeUnavailable.append(message + QStringLiteral(" @ ") + file);
    }
    void showSaveFailed(const QString& message) override { saveFailed.append(message); }
    QuitAnswer askQuitAfterFailedSave(const QString& message) override
    {
        asked.append(message);
        return answer;
    }
    QuitAnswer answer = QuitAnswer::Cancel;
    QStringList storeUnavailable, saveFailed, asked;
};

} // namespace QuilletTest
