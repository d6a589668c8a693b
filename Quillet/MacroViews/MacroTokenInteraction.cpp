/*
 * Makes the macro tokens in a text editor react to the mouse: hovering, clicking, dragging, tool
 * tips and a context menu. An event filter on the viewport receives the events and finds the token
 * under the pointer by hit testing the document and checking the token's rectangle. A token is one
 * attachment character whose format carries the attachment object, so commands first look up its
 * current position by object identity and then edit the document there. Settings and source
 * snippets are only requested by signal. A left press on a token is remembered until it turns into
 * a drag or ends as a click.
 */
#include "MacroTokenInteraction.h"

#include "MacroTextAttachmentView.h"
#include "MacroTokenTextObject.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolTip>
#include <QVariantAnimation>

namespace Quillet {

namespace {

// The object replacement character, which Qt's text documents use for inline objects.
constexpr QChar kAttachmentCharacter(0xFFFC);

QString translated(const char* text)
{
    return QCoreApplication::translate("MacroTextAttachmentView", text);
}

bool takesArguments(const MacroTextAttachment& token)
{
    return macroTypesWithArguments().contains(token.type());
}

} // namespace

// Being a child of the editor, this object lives no longer than the editor does. Without an
// interpreter the shared one is used.
MacroTokenInteraction::MacroTokenInteraction(QTextEdit& editor, JtSnippetMacroInterpreter* interpreter)
    : QObject(&editor), m_editor(editor),
      m_interpreter(interpreter ? *interpreter : JtSnippetMacroInterpreter::shared()),
      m_textObject(new MacroTokenTextObject(this)), m_hoverAnimation(new QVariantAnimation(this))
{
    m_textObject->install(*editor.document());
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    editor.viewport()->setMouseTracking(true);
    editor.viewport()->installEventFilter(this);
    // The highlight fades in over a quarter of a second.
    m_hoverAnimation->setDuration(250);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InQuad);
    m_hoverAnimation->setStartValue(0.0);
    m_hoverAnimation->setEndValue(1.0);
    // Each step passes the hovered token with its new amount to the text object, and the repaint
    // makes it visible.
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_textObject->setHovered(m_hovered.get(), value.toReal());
        m_editor.viewport()->update();
    });
}

MacroTokenInteraction::~MacroTokenInteraction() = default;

// Null for a position outside the document and for a character that isn't an attachment, so
// callers may pass any position.
std::shared_ptr<MacroTextAttachment> MacroTokenInteraction::tokenAtPosition(qsizetype position) const
{
    const QTextDocument* document = m_editor.document();
    if (position < 0 || position >= document->characterCount() ||
        document->characterAt(int(position)) != kAttachmentCharacter)
        return nullptr;
    // QTextCursor takes only a non-const document; nothing is changed through it here.
    QTextCursor cursor(const_cast<QTextDocument*>(document));
    // A cursor reports the format of the character before it: for a token at 7 it has to stand at
    // 8.
    cursor.setPosition(int(position) + 1);
    return MacroTokenTextObject::tokenOf(cursor.charFormat());
}

// Walks through the whole document, since edits move tokens and no position is stored. Tokens are
// compared by address, so two with the same macro string stay distinct.
std::optional<qsizetype> MacroTokenInteraction::tokenRange(const MacroTextAttachment& token) const
{
    for (QTextBlock block = m_editor.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (MacroTokenTextObject::tokenOf(fragment.charFormat()).get() != &token)
                continue;
            // Neighbouring characters with equal formats share a fragment, so the token needn't be
            // its first character: a fragment at 10 with the attachment at offset 2 gives 12.
            const qsizetype offset = fragment.text().indexOf(kAttachmentCharacter);
            if (offset >= 0)
                return fragment.position() + offset;
        }
    }
    return std::nullopt;
}

// In viewport coordinates; empty if there is no token at the position or its line isn't laid out.
QRectF MacroTokenInteraction::tokenRect(qsizetype position) const
{
    const auto token = tokenAtPosition(position);
    if (!token)
        return {};
    const QTextBlock block = m_editor.document()->findBlock(int(position));
    const QTextLayout* layout = block.layout();
    const int inBlock = int(position) - block.position();
    const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
    if (!line.isValid())
        return {};
    const QSizeF size = MacroTextAttachmentView(token, token->previewValue()).size();
    // An inline object stands on the baseline.
    const QPointF topLeft =
        layout->position() + QPointF(line.cursorToX(inBlock), line.y() + line.ascent() - size.height());
    const QPointF scroll(m_editor.horizontalScrollBar()->value(), m_editor.verticalScrollBar()->value());
    return QRectF(topLeft - scroll, size);
}

std::shared_ptr<MacroTextAttachment> MacroTokenInteraction::tokenAt(QPoint viewportPoint) const
{
    const QPointF scroll(m_editor.horizontalScrollBar()->value(), m_editor.verticalScrollBar()->value());
    // The layout works in document coordinates, so the scroll offset is added here, while
    // tokenRect() takes it off.
    const int hit =
        m_editor.document()->documentLayout()->hitTest(QPointF(viewportPoint) + scroll, Qt::FuzzyHit);
    // The hit is the nearest cursor position. For a token at 7 that is 7 over its left half but 8
    // over its right half, so the character before is tried too. The rectangle then rules out
    // points that are merely near a token.
    for (const int position : {hit, hit - 1}) {
        if (tokenRect(position).contains(viewportPoint))
            return tokenAtPosition(position);
    }
    return nullptr;
}

void MacroTokenInteraction::setHovered(const std::shared_ptr<MacroTextAttachment>& token)
{
    if (token == m_hovered)
        return;
    QWidget* viewport = m_editor.viewport();
    // Kept once, before the first change, so that leaving a token can bring back the editor's own
    // cursor shape.
    if (!m_editorCursor)
        m_editorCursor = viewport->cursor();
    m_hovered = token;
    // The old fade has to end before the new one starts; otherwise a token would begin partly
    // highlighted, or the highlight would go on after the pointer has left.
    m_hoverAnimation->stop();
    m_textObject->setHovered(nullptr, 0);
    if (token && takesArguments(*token)) {
        viewport->setCursor(Qt::PointingHandCursor);
        m_hoverAnimation->start();
    } else if (token) {
        // A cursor token is never highlighted.
        viewport->setCursor(Qt::ArrowCursor);
    } else {
        viewport->setCursor(*m_editorCursor);
    }
    viewport->update();
}

QMenu* MacroTokenInteraction::makeContextMenu(const std::shared_ptr<MacroTextAttachment>& token,
                                              QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The actions hold the token weakly: it may go away while the menu is open, and an action then
    // does nothing.
    const std::weak_ptr<MacroTextAttachment> weak = token;
    // Wraps a method that takes the token into a handler that first checks whether the token still
    // exists.
    const auto act =
        [this, weak](void (MacroTokenInteraction::*action)(const std::shared_ptr<MacroTextAttachment>&)) {
            return [this, weak, action] {
                if (const auto alive = weak.lock())
                    (this->*action)(alive);
            };
        };
    if (token->type() == MacroType::snippet) {
        menu->addAction(translated(QT_TRANSLATE_NOOP("MacroTextAttachmentView", "Show source snippet")), this,
                        [this, weak] {
                            const auto alive = weak.lock();
                            const auto abbreviation =
                                alive ? m_interpreter.attributeValue(QStringLiteral("abbreviation"),
                                                                     alive->macroString())
                                      : std::nullopt;
                            // A macro string without the attribute sends no request.
                            if (abbreviation)
                                emit showSourceSnippetRequested(*abbreviation);
                        });
        menu->addSeparator();
    }
    if (takesArguments(*token))
        menu->addAction(translated(QT_TRANSLATE_NOOP("MacroTextAttachmentView", "Settings")), this,
                        [this, weak] {
                            if (const auto alive = weak.lock())
                                emit editMacroRequested(alive);
                        });
    // For a token with neither of the entries above this separator comes first; QMenu by default
    // hides leading and doubled separators.
    menu->addSeparator();
    if (takesArguments(*token))
        menu->addAction(translated(QT_TRANSLATE_NOOP("MacroTextAttachmentView", "Duplicate")), this,
                        act(&MacroTokenInteraction::duplicate));
    menu->addAction(translated(QT_TRANSLATE_NOOP("MacroTextAttachmentView", "Copy")), this, [this, weak] {
        if (const auto alive = weak.lock())
            copy(*alive);
    });
    menu->addSeparator();
    menu->addAction(translated(QT_TRANSLATE_NOOP("MacroTextAttachmentView", "Remove")), this,
                    act(&MacroTokenInteraction::remove));
    return menu;
}

// The caller takes over the returned object; startDrag() hands it to the drag.
QMimeData* MacroTokenInteraction::makeDragData(const MacroTextAttachment& token) const
{
    auto* data = new QMimeData;
    data->setText(token.macroString());
    return data;
}

// Inserts a second token right behind the first, built by interpreting the macro string again.
// Reusing the attachment would leave two characters with one object, and tokenRange() would find
// only the first.
void MacroTokenInteraction::duplicate(const std::shared_ptr<MacroTextAttachment>& token)
{
    const std::optional<qsizetype> position = tokenRange(*token);
    if (!position)
        return;
    Platform::AttributedString copy(token->macroString());
    const MacroTextAttachmentView view(token, token->previewValue());
    m_interpreter.processMacros(copy, view.textAttributes(), true, {}, false);
    // If the macro string yields no token, the document stays as it is.
    if (copy.attachments().isEmpty())
        return;
    QTextCursor cursor(m_editor.document());
    cursor.setPosition(int(*position) + 1);
    // The string held nothing but the macro, so the new token's format is at index 0. With the
    // original at 7, the copy goes in at 8.
    cursor.insertText(QString(kAttachmentCharacter), copy.attributesAt(0).charFormat());
}

void MacroTokenInteraction::copy(const MacroTextAttachment& token) const
{
    QGuiApplication::clipboard()->setText(token.macroString());
}

void MacroTokenInteraction::remove(const std::shared_ptr<MacroTextAttachment>& token)
{
    const std::optional<qsizetype> position = tokenRange(*token);
    if (!position)
        return;
    // Ends the highlight and restores the cursor shape now, rather than at the next mouse move.
    if (token == m_hovered)
        setHovered(nullptr);
    QTextCursor cursor(m_editor.document());
    cursor.setPosition(int(*position));
    // Selects exactly the one attachment character, using a cursor of its own instead of the
    // editor's.
    cursor.setPosition(int(*position) + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void MacroTokenInteraction::startDrag(const std::shared_ptr<MacroTextAttachment>& token)
{
    // Sent before exec(), which returns only when the drag is over, so that listeners know the
    // token by the time of the drop.
    emit tokenDragStarted(token);
    auto* drag = new QDrag(m_editor.viewport());
    drag->setMimeData(makeDragData(*token));
    drag->setPixmap(
        MacroTextAttachmentView(token, token->previewValue()).dragImage(m_editor.devicePixelRatioF()));
    // The editor's drop handling places the token; the source keeps it.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// Expects only the press, move and release events that eventFilter() passes on. True means the
// event is consumed and the editor doesn't see it.
bool MacroTokenInteraction::handleMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = tokenAt(point);
        m_pressPoint = point;
        return m_pressed != nullptr;
    case QEvent::MouseMove:
        // Small movements still count as part of a click; the drag begins only at the platform's
        // start distance.
        if (m_pressed && (mouse->buttons() & Qt::LeftButton) &&
            (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Forgotten before the drag runs, so that a later release isn't taken for a click on
            // the token.
            const auto dragged = std::exchange(m_pressed, nullptr);
            startDrag(dragged);
            return true;
        }
        setHovered(tokenAt(point));
        // While a token is held, moves are kept from the editor, which would otherwise extend a
        // text selection.
        return m_pressed != nullptr;
    case QEvent::MouseButtonRelease: {
        const auto pressed = std::exchange(m_pressed, nullptr);
        if (!pressed)
            return false;
        // A click counts only if the button is released over the token it was pressed on. The
        // release is consumed either way, as the press was.
        if (tokenAt(point) == pressed && takesArguments(*pressed))
            emit editMacroRequested(pressed);
        return true;
    }
    default:
        return false;
    }
}

bool MacroTokenInteraction::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editor.viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(event);
    case QEvent::Leave:
        setHovered(nullptr);
        // The viewport still gets the event for its own handling.
        return false;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto token = tokenAt(help->pos());
        // Away from tokens the event goes on to the editor; the context menu below does the same.
        if (!token)
            return false;
        QToolTip::showText(help->globalPos(), helpText(token->type()), m_editor.viewport());
        return true;
    }
    case QEvent::ContextMenu: {
        auto* request = static_cast<QContextMenuEvent*>(event);
        const auto token = tokenAt(request->pos());
        if (!token)
            return false;
        QMenu* menu = makeContextMenu(token, m_editor.viewport());
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(request->globalPos());
        return true;
    }
    default:
        return false;
    }
}

} // namespace Quillet
