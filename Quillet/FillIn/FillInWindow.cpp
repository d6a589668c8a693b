/*
 * Wraps the fill-in form in a frameless window and fits it to the screen on each show. The caller
 * stores the pointer and the preference through setPlacement() before show(), because showEvent()
 * reads both to choose the screen, cap the height and move the window. A close is announced before
 * Qt handles it, and a left press on the background is handed to the window system as a move.
 */
#include "FillInWindow.h"

#include "FillInAccessibility.h"
#include "FillInWindowPlacement.h"
#include "SnippetMacroReplacementAndPreviewWidget.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace Quillet {

namespace {

constexpr int windowWidth = 600;
constexpr int screenMargin = 200;

} // namespace

FillInWindow::FillInWindow(SnippetMacroReplacementAndPreviewModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Has to come before the child view, the title and the name below, or Qt's own interface would
    // already be in place.
    announceAs(*this, QAccessible::Dialog);
    m_view = new SnippetMacroReplacementAndPreviewWidget(model, this);
    setWindowTitle(tr("Complete your snippet…"));
    setAccessibleName(tr("Complete your snippet"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    setFixedWidth(windowWidth);
}

void FillInWindow::setPlacement(QPoint pointer, PreviewWindowPosition position)
{
    m_pointer = pointer;
    m_position = position;
}

void FillInWindow::showEvent(QShowEvent* event)
{
    // The form has its answers and preview by now (its own show came first); the window is
    // not on screen yet.
    QWidget::showEvent(event);
    QScreen* screen = QGuiApplication::screenAt(m_pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // An available height of 1080 gives a cap of 880. A height of 300 would give 100, so the
    // form's minimum height wins if it is larger.
    setMaximumHeight(std::max(available.height() - screenMargin, minimumSizeHint().height()));
    // Before the move: the placement is computed from size(), which must already be the final one.
    adjustSize();
    move(fillInWindowPosition(m_position, m_pointer, available, size()));
}

void FillInWindow::closeEvent(QCloseEvent* event)
{
    emit closing();
    QWidget::closeEvent(event);
}

void FillInWindow::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no control took reach the window: its background moves it.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        // Reached only when the platform took over the move; otherwise the press gets QWidget's
        // usual handling.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace Quillet
