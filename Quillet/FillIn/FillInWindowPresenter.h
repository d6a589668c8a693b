#pragma once

#include "FillInWindow.h"
#include "Platform/Store/ObjectID.h"
#include "Quillet/Expansion/FillInPresenter.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace Platform {
class Pasteboard;
class WindowActivation;
} // namespace Platform

namespace Quillet {

class JtSnippetMacroInterpreter;
class SettingsController;
class SnippetMacroReplacementAndPreviewModel;

// Shows the fill-in window for an expansion that waits for the user's answers, and ends the
// wait by its buttons or by any other close. The window in front is remembered first and gets
// the focus back before anything is typed into it.
class FillInWindowPresenter final : public QObject, public FillInPresenter {
    Q_OBJECT
public:
    // `interpreter`: null, the shared one.
    FillInWindowPresenter(SettingsController& settings, Platform::Pasteboard& pasteboard,
                          Platform::WindowActivation& windows,
                          JtSnippetMacroInterpreter* interpreter = nullptr, QObject* parent = nullptr);
    ~FillInWindowPresenter() override;

    void showTextReplacementWindow(const Platform::AttributedString& text, const Platform::ObjectID& snippet,
                                   PasteController& controller) override;

    FillInWindow* window() const { return m_window; }
    // Another window takes the keyboard (the editor opens): the window closes, and an
    // unfinished form ends as a Cancel whose trigger key is not typed again.
    void closeForAnotherWindow();

signals:
    // "Edit": the snippet editor should open the snippet.
    void showSourceSnippet(const Platform::ObjectID& snippet);

private:
    void closeWindow();
    // Gives the remembered window the focus back, then runs `step` once it has it (or soon).
    void returnToTarget(std::function<void()> step);
    void waitForTarget(quint64 target, int pollsLeft, std::function<void()> step);

    SettingsController& m_settings;
    Platform::Pasteboard& m_pasteboard;
    Platform::WindowActivation& m_windows;
    JtSnippetMacroInterpreter* m_interpreter;
    QPointer<FillInWindow> m_window;
    std::unique_ptr<SnippetMacroReplacementAndPreviewModel> m_model;
    quint64 m_target = 0;
    bool m_anotherWindowOpens = false;
};

} // namespace Quillet
