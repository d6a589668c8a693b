#include "FillInWindowPresenter.h"

#include "FillInWindow.h"
#include "Platform/Dispatch.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Workspace/WindowActivation.h"
#include "Quillet/Expansion/PasteController.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Macros/SubstitutionHelper.h"
#include "SnippetMacroReplacementAndPreviewModel.h"

#include <QCursor>
#include <QScopedValueRollback>

namespace Quillet {

namespace {

// How long the window manager gets to hand the focus back before the keys go anyway.
constexpr double focusPollInterval = 0.02;
constexpr int focusPolls = 50;

} // namespace

FillInWindowPresenter::FillInWindowPresenter(SettingsController& settings, Platform::Pasteboard& pasteboard,
                                             Platform::WindowActivation& windows,
                                             JtSnippetMacroInterpreter* interpreter, QObject* parent)
    : QObject(parent), m_settings(settings), m_pasteboard(pasteboard), m_windows(windows),
      m_interpreter(interpreter)
{
}

FillInWindowPresenter::~FillInWindowPresenter()
{
    closeWindow();
}

void FillInWindowPresenter::showTextReplacementWindow(const Platform::AttributedString& text,
                                                      const Platform::ObjectID& snippet,
                                                      PasteController& controller)
{
    closeWindow();
    m_target = m_windows.activeWindow();
    const QPointer<PasteController> paste(&controller);
    using Model = SnippetMacroReplacementAndPreviewModel;
    Model::Actions actions;
    actions.pasteNow = [this, paste](const Platform::AttributedString& filledIn) {
        returnToTarget([paste, filledIn] {
            if (paste)
                paste->continueWithFilledInText(filledIn);
        });
    };
    actions.copy = [this, paste](const Platform::AttributedString& copied) {
        int writtenAt = -1;
        if (const Platform::Status status =
                m_pasteboard.write(pasteboardItemFor(copied, SnippetType::formatted),
                                   Platform::Pasteboard::Marker::None, &writtenAt);
            !status)
            qWarning("Could not copy the filled-in snippet: %s", qPrintable(status.error));
        // The notice when due, and the use counted once by the expansion's own completion.
        if (paste)
            paste->notifyAutoPasteDisabled();
    };
    // Nothing was inserted: the trigger key goes back where it was typed, and the next
    // expansion may start. When the editor takes the keyboard, the key would land there.
    actions.cancel = [this, paste] {
        if (m_anotherWindowOpens) {
            if (paste)
                paste->cancelFillIn(PasteController::TriggerKey::drop);
            return;
        }
        returnToTarget([paste] {
            if (paste)
                paste->cancelFillIn();
        });
    };
    if (!snippet.isNull()) {
        actions.showSourceSnippet = [this, paste, snippet] {
            if (paste)
                paste->cancelFillIn(PasteController::TriggerKey::drop);
            emit showSourceSnippet(snippet);
        };
    }
    // The text comes prepared: references expanded, plain dates filled in, the typed delimiter
    // appended as literal text.
    SubstitutionEnvironment environment;
    environment.interpreter = m_interpreter;
    auto helper = std::make_unique<SubstitutionHelper>(text, false, nullptr, environment);
    m_model = std::make_unique<Model>(std::move(helper), false, m_settings, std::move(actions));
    connect(m_model.get(), &Model::ended, this, [this] {
        if (m_window)
            m_window->close();
    });
    m_window = new FillInWindow(*m_model);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // A close by anything but the form's buttons (Alt+F4, the window manager) is a Cancel:
    // otherwise the expansion would wait for ever and no abbreviation would expand again.
    connect(m_window, &FillInWindow::closing, this, [this] {
        if (m_model && !m_model->hasEnded())
            m_model->press(Model::Button::cancel);
    });
    m_window->setPlacement(QCursor::pos(), m_settings.previewWindowPosition());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // As the user's own request: the program is in the background, and window managers that
    // prevent focus stealing would leave the keyboard with the target.
    m_windows.activate(m_window->winId());
}

void FillInWindowPresenter::closeForAnotherWindow()
{
    if (!m_window)
        return;
    const QScopedValueRollback<bool> handingOver(m_anotherWindowOpens, true);
    m_window->close();
}

void FillInWindowPresenter::closeWindow()
{
    if (m_window)
        delete m_window.data();
    // The model outlives a pending refresh only through its guard.
    if (m_model)
        m_model.release()->deleteLater();
}

void FillInWindowPresenter::returnToTarget(std::function<void()> step)
{
    if (m_target != 0 && m_windows.activeWindow() != m_target)
        m_windows.activate(m_target);
    waitForTarget(m_target, focusPolls, std::move(step));
}

void FillInWindowPresenter::waitForTarget(quint64 target, int pollsLeft, std::function<void()> step)
{
    if (target == 0 || pollsLeft == 0 || m_windows.activeWindow() == target) {
        step();
        return;
    }
    Platform::Dispatch::mainAfter(focusPollInterval, this, [this, target, pollsLeft, step = std::move(step)] {
        waitForTarget(target, pollsLeft - 1, step);
    });
}

} // namespace Quillet
