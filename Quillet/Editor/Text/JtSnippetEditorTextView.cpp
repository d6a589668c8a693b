/*
 * Edits a snippet's text with its macros shown as tokens, each of them one attachment character.
 * Pastes, drops and inserted macros share one path: the model reads and tokenizes them, and
 * insert() puts the result in as a single undo step. Copies and drags leave with the tokens turned
 * back into macro strings. A drag from this view is remembered either as a token in the model or
 * as a range in m_draggedText, and dropMimeData() takes both records to tell a move from a copy.
 * The configuration applied by setupFor() decides which formats are read.
 */
#include "JtSnippetEditorTextView.h"

#include "EditorImageTextObject.h"

#include "Platform/Dispatch.h"
#include "Platform/Text/HtmlConversion.h"
#include "Platform/Text/RtfWriter.h"
#include "Quillet/MacroViews/MacroTokenInteraction.h"
#include "Quillet/MacroViews/MacroTokenTextObject.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Preferences/SettingsController.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace Quillet {

namespace {

// The character that stands in a QTextDocument for an inline object.
constexpr QChar kAttachmentCharacter(0xFFFC);

// Replaces the cursor's selection; an empty text still removes it.
void replaceSelection(QTextCursor& cursor, const Platform::AttributedString& text)
{
    cursor.removeSelectedText();
    // Inserting leaves the cursor behind the new text; insert() relies on that to find where it
    // ends.
    if (!text.isEmpty())
        cursor.insertFragment(QTextDocumentFragment(&text.document()));
}

} // namespace

JtSnippetEditorTextView::JtSnippetEditorTextView(QWidget* parent, JtSnippetMacroInterpreter* interpreter)
    : QTextEdit(parent), m_interpreter(interpreter ? *interpreter : JtSnippetMacroInterpreter::shared())
{
    setAccessibleName(tr("Snippet text"));
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    const QString leave = QKeySequence(Qt::CTRL | Qt::Key_Tab).toString(QKeySequence::NativeText);
    const QString hint = tr("Tab types a tab; %1 moves to the next control").arg(leave);
    setAccessibleDescription(hint);
    setToolTip(hint);
    // Has to exist before the picture handler is installed, since that one keeps the handler it
    // finds and passes on to it what is no picture.
    m_interaction = new MacroTokenInteraction(*this, &m_interpreter);
    // Pictures take their room; the tokens stay with the interaction's drawing.
    m_images = new EditorImageTextObject(this);
    m_images->install(*document());
    connect(m_interaction, &MacroTokenInteraction::tokenDragStarted, this,
            [this](const std::shared_ptr<MacroTextAttachment>& token) { m_model.recordDrag(token); });
    connect(m_interaction, &MacroTokenInteraction::editMacroRequested, this,
            &JtSnippetEditorTextView::editMacroRequested);
}

JtSnippetEditorTextView::~JtSnippetEditorTextView() = default;

void JtSnippetEditorTextView::loadText(const Platform::AttributedString& text)
{
    // Both drag records refer to the old text; a range kept from it would point at unrelated
    // characters in the new one.
    m_model.takeDrag();
    m_draggedText.reset();
    // The text comes in a document of its own: inserted into the shown one, a large text would
    // be laid out to its end at once; a new one is laid out from the top as it is shown.
    QTextDocument* previous = document();
    // The view as parent marks the clone as ours, to be deleted at the next load. Font, margin and
    // text option belong to the view's look and not to the snippet, so they are carried over from
    // the old document.
    QTextDocument* next = text.document().clone(this);
    next->setDefaultFont(previous->defaultFont());
    next->setDocumentMargin(previous->documentMargin());
    next->setDefaultTextOption(previous->defaultTextOption());
    next->setUndoRedoEnabled(true);
    // Keeps Undo from reaching back beyond the text as it was loaded.
    next->clearUndoRedoStacks();
    next->setModified(false);
    // The first document belongs to the text control, which deletes it on the swap.
    const bool ours = previous->parent() == this;
    // Tokens and pictures must have their size before the first layout.
    m_images->install(*next);
    setDocument(next);
    // The caret at the start, which also tells the format bar the format there.
    setTextCursor(QTextCursor(next));
    // The old document may go only after the swap, as the view uses it until then. If it was not
    // ours it may already be gone, which is why its parent was looked at before the swap.
    if (ours)
        delete previous;
}

Platform::AttributedString JtSnippetEditorTextView::attributedText() const
{
    return Platform::AttributedString::fromTextDocument(*document());
}

void JtSnippetEditorTextView::applyConfiguration(const JtSnippetEditorTextModel::Configuration& configuration)
{
    // Kept because pasting and dropping later ask it whether graphics are imported.
    m_configuration = configuration;
    setAcceptRichText(configuration.acceptsRichText);
    if (configuration.baseAttributes) {
        const Platform::TextAttributes& base = *configuration.baseAttributes;
        const Platform::AttributedString reduced =
            JtSnippetEditorTextModel::withOnlyAttributes(attributedText(), base);
        // Read before the text is replaced, which moves the caret. The reduced text is as long as
        // the old one, so the same range fits again afterwards.
        const Platform::TextRange selection = selectionRange();
        QTextCursor cursor(document());
        // Joins the removal and the insertion into one undo step.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        replaceSelection(cursor, reduced);
        cursor.endEditBlock();
        // The reduced text already has the base format. Setting a character format on a
        // selection would replace the tokens' formats too and leave bare U+FFFC characters,
        // so only the typing at the caret takes it, before the selection comes back.
        const int end = document()->characterCount() - 1;
        QTextCursor restored(document());
        restored.setPosition(std::min<int>(int(selection.location + selection.length), end));
        setTextCursor(restored);
        setCurrentCharFormat(base.charFormat());
        setSelectedTextRange(selection);
        // With the absolute flag, leading means the left edge even in right-to-left text.
        setAlignment(Qt::AlignLeading | Qt::AlignAbsolute);
    }
    // Sent for each type, so the bar is hidden first; formatted text asks for it again a moment
    // later.
    emit formatBarVisibleChanged(false);
}

void JtSnippetEditorTextView::setupForPlainText()
{
    applyConfiguration(JtSnippetEditorTextModel::configuration(SnippetType::plainText, false));
}

void JtSnippetEditorTextView::setupForCode()
{
    applyConfiguration(JtSnippetEditorTextModel::configuration(SnippetType::code, false));
}

void JtSnippetEditorTextView::setupForFormattedText()
{
    applyConfiguration(JtSnippetEditorTextModel::configuration(
        SnippetType::formatted, SettingsController::shared().showFormatInspector()));
    // The bar follows once the view has settled in its new role.
    Platform::Dispatch::mainAfter(0.001, this, [this] {
        // The view may have been given another type in the meantime, and then the bar must stay
        // hidden. No type at all also counts, since this set-up can be called without setupFor().
        if (m_model.snippetType() == SnippetType::formatted || !m_model.snippetType())
            emit formatBarVisibleChanged(SettingsController::shared().showFormatInspector());
    });
}

void JtSnippetEditorTextView::setupForImage()
{
    applyConfiguration(JtSnippetEditorTextModel::configuration(SnippetType::image, false));
}

void JtSnippetEditorTextView::setupFor(SnippetType type)
{
    // Comes first because applying the configuration emits formatBarVisibleChanged, and the panel
    // answers by reading the type from the model.
    m_model.setSnippetType(type);
    switch (type) {
    case SnippetType::plainText:
        return setupForPlainText();
    case SnippetType::code:
        return setupForCode();
    case SnippetType::formatted:
        return setupForFormattedText();
    case SnippetType::image:
        return setupForImage();
    }
}

Platform::TextRange JtSnippetEditorTextView::selectionRange() const
{
    // Start and end are in text order whichever way the selection was made, so the length is never
    // negative; which end held the caret is lost.
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void JtSnippetEditorTextView::setSelectedTextRange(Platform::TextRange range)
{
    QTextCursor cursor(document());
    // The count includes the closing paragraph separator, so the last valid position is one less:
    // 3 for "abc", 0 for an empty text. A range of 5 characters from 2 is then cut to 2 up to 3.
    const int last = qMax(0, document()->characterCount() - 1);
    cursor.setPosition(int(qBound<qsizetype>(0, range.location, qsizetype(last))));
    cursor.setPosition(int(qBound<qsizetype>(0, range.end(), qsizetype(last))), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void JtSnippetEditorTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    // The standard menu belongs to the caller, and popup() returns while it is still open, so it
    // has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_extendContextMenu) {
        menu->addSeparator();
        m_extendContextMenu(*menu);
    }
    menu->popup(event->globalPos());
}

void JtSnippetEditorTextView::insertMacro(MacroType type, const std::optional<QString>& macroString)
{
    // Range and selected text are both read before anything changes: the text may become the
    // macro's label, and the range is what the token replaces.
    const Platform::TextRange selection = selectionRange();
    const QString selected = textCursor().selection().toPlainText();
    const QString macro =
        JtSnippetEditorTextModel::macroStringToInsert(type, macroString, selected, m_interpreter);
    // Taken from the first selected character, so the token looks like the text it replaces.
    const Platform::TextAttributes attributes =
        JtSnippetEditorTextModel::tokenAttributes(attributedText(), selection);
    const Platform::AttributedString token = JtSnippetEditorTextModel::tokenized(
        Platform::AttributedString(macro, attributes), attributes, m_interpreter);
    insert(token, selection);
    if (!SettingsController::shared().openMacroSettingsAfterInsert())
        return;
    const auto attachments = token.attachments();
    // Only the last token is considered. If it is a clipboard or cursor macro nothing opens, even
    // when an earlier token is of another type.
    for (auto it = attachments.crbegin(); it != attachments.crend(); ++it) {
        const auto inserted = it->attachment.payloadAs<MacroTextAttachment>();
        if (!inserted)
            continue;
        if (inserted->type() != MacroType::clipboard && inserted->type() != MacroType::cursor)
            emit editMacroRequested(inserted);
        break;
    }
}

void JtSnippetEditorTextView::insert(const Platform::AttributedString& text, Platform::TextRange range,
                                     std::optional<Platform::TextRange> moving)
{
    QTextCursor cursor(document());
    // The edit block spans the removal at the old place, the insertion and the clean-up of cursor
    // tokens, so one Undo takes back a whole move. Both ranges passed in count positions in the
    // text before any of this.
    cursor.beginEditBlock();
    qsizetype location = range.location;
    qsizetype length = range.length;
    if (moving) {
        // Text inside the replaced range goes with it; elsewhere it moves to the new place.
        const bool inside =
            moving->location >= location && moving->location + moving->length <= location + length;
        if (!inside) {
            cursor.setPosition(int(moving->location));
            cursor.setPosition(int(moving->location + moving->length), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            // Removing text ahead of the target pulls the target back. Moving 3 characters from 2
            // to 10 makes the target 7. If the target lies within the moved text, say at 4, only
            // the 2 characters before it count and it becomes 2.
            if (moving->location < location)
                location -= std::min(moving->length, location - moving->location);
        }
    }
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
    replaceSelection(cursor, text);
    // Marks the end of the new text before the clean-up, which uses the same cursor; tokens from
    // location up to here count as newly inserted.
    const int end = cursor.position();
    removeExtraCursorTokens(cursor, location, end);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

// A snippet holds one cursor macro: one that this insertion brought in wins over older ones.
void JtSnippetEditorTextView::removeExtraCursorTokens(QTextCursor& cursor, qsizetype from, qsizetype to)
{
    // Positions are gathered first and removed afterwards, because editing the document during the
    // walk would upset the block and fragment iterators.
    QList<qsizetype> positions;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const auto token = MacroTokenTextObject::tokenOf(fragment.charFormat());
            if (!token || token->type() != MacroType::cursor)
                continue;
            const QString text = fragment.text();
            // Neighbouring characters of equal format share a fragment, so one fragment can hold
            // more than one token.
            for (qsizetype i = 0; i < text.size(); ++i)
                if (text[i] == kAttachmentCharacter)
                    positions.append(fragment.position() + i);
        }
    std::optional<qsizetype> keep;
    // Runs in text order, so the last cursor token within the inserted text is the one that stays.
    for (const qsizetype position : positions)
        if (position >= from && position < to)
            keep = position;
    // An insertion that brought no cursor token removes none, and a single one has no rival.
    if (!keep || positions.size() < 2)
        return;
    const int end = cursor.position();
    int removedBefore = 0;
    // Going backwards keeps the positions still to be visited valid.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        if (*it == *keep)
            continue;
        cursor.setPosition(int(*it));
        cursor.setPosition(int(*it) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (*it < end)
            ++removedBefore;
    }
    // Puts the caret back behind the inserted text. If that ended at 12 and tokens at 3 and 20
    // were removed, only the first lies before it, so the caret goes to 11.
    cursor.setPosition(end - removedBefore);
}

bool JtSnippetEditorTextView::readSelectionFromMimeData(const QMimeData& data, Platform::TextRange range)
{
    // A paste ends the record of an earlier token drag, so a later drop cannot mistake that token
    // for its own.
    m_model.takeDrag();
    const auto format =
        JtSnippetEditorTextModel::preferredFormat(data.formats(), m_configuration.importsGraphics);
    if (!format)
        return false;
    const Platform::AttributedString current = attributedText();
    const Platform::TextAttributes attributes = JtSnippetEditorTextModel::tokenAttributes(current, range);
    // Everything is read before the text is touched, so data that fail to read leave the selection
    // in place.
    auto incoming = JtSnippetEditorTextModel::incomingText(data, *format, attributes);
    if (!incoming)
        return false;
    insert(JtSnippetEditorTextModel::tokenized(std::move(*incoming), attributes, m_interpreter), range);
    return true;
}

bool JtSnippetEditorTextView::canInsertFromMimeData(const QMimeData* source) const
{
    // Judges by the names of the formats alone; the data can still turn out unreadable when they
    // are inserted.
    return source &&
           JtSnippetEditorTextModel::preferredFormat(source->formats(), m_configuration.importsGraphics);
}

void JtSnippetEditorTextView::insertFromMimeData(const QMimeData* source)
{
    if (source)
        readSelectionFromMimeData(*source, selectionRange());
}

QMimeData* JtSnippetEditorTextView::createMimeDataFromSelection() const
{
    const Platform::TextRange selection = selectionRange();
    // The selection is cut out first and only then turned into macro strings, since its positions
    // count each token as one character.
    const Platform::AttributedString text =
        JtSnippetEditorTextModel::outgoingText(attributedText().substring(selection));
    auto* data = new QMimeData;
    data->setText(text.string());
    data->setHtml(Platform::HtmlConversion::write(text));
    // RTF is left out if it cannot be written; plain text and HTML are there in any case. A view
    // that imports graphics reads the RTF first when it gets this data back.
    if (const auto rtf = Platform::RtfWriter::write(text))
        data->setData(QStringLiteral("text/rtf"), rtf.value());
    return data;
}

bool JtSnippetEditorTextView::dropAllowed(const QMimeData* data) const
{
    // Data that name files are refused even if they also offer text that could be read.
    return data && !JtSnippetEditorTextModel::offersFiles(*data) && canInsertFromMimeData(data);
}

void JtSnippetEditorTextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!dropAllowed(event->mimeData()))
        return event->ignore();
    QTextEdit::dragEnterEvent(event);
    // The drags started in mouseMoveEvent() have the viewport as their source, which tells them
    // from those of other programs and widgets. The action is set after the base class has handled
    // the event, so that ours is the one that stands.
    if (event->source() == viewport())
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

void JtSnippetEditorTextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!dropAllowed(event->mimeData()))
        return event->ignore();
    m_model.setCursorLocation(cursorForPosition(event->position().toPoint()).position());
    // Moves the drop caret.
    QTextEdit::dragMoveEvent(event);
    // Our own drags offer copy only (other programs must never delete from this text); the
    // move within this text is done by the drop itself.
    if (event->source() == viewport())
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

void JtSnippetEditorTextView::dropEvent(QDropEvent* event)
{
    const bool fromHere = event->source() == viewport();
    // Alt turns a move within this text into a copy; for drags from elsewhere it changes nothing
    // here.
    const bool copying = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    const QMimeData* data = event->mimeData();
    const qsizetype position = cursorForPosition(event->position().toPoint()).position();
    if (!data || !dropMimeData(*data, position, fromHere, copying))
        return event->ignore();
    // A move within this text is also reported as a copy, since insert() has already taken the
    // text from its old place.
    event->setDropAction(fromHere ? Qt::CopyAction : event->proposedAction());
    event->accept();
    setFocus(Qt::MouseFocusReason);
}

bool JtSnippetEditorTextView::dropMimeData(const QMimeData& data, qsizetype position, bool fromThisView,
                                           bool copying)
{
    // Whatever happens, the records belong to this drop only.
    const auto token = m_model.takeDrag();
    const auto draggedText = std::exchange(m_draggedText, std::nullopt);
    // Checked only after both records are taken, so a refused drop clears them as well.
    if (!dropAllowed(&data))
        return false;
    std::optional<Platform::TextRange> moving;
    if (fromThisView && !copying && token) {
        // Only that very token, where it is now in this text: never a stale offset.
        if (const auto at = m_interaction->tokenRange(*token))
            moving = Platform::TextRange{*at, 1};
    } else if (fromThisView && !copying && draggedText) {
        moving = draggedText;
    }
    m_model.setCursorLocation(position);
    const auto format =
        JtSnippetEditorTextModel::preferredFormat(data.formats(), m_configuration.importsGraphics);
    // An empty range: a drop inserts at the caret and never replaces the selection. The position
    // still counts the text that is about to move, and insert() corrects it. A range of 6 from 2
    // dropped on itself at 5 lands at 2 again, so the text stays the same.
    const Platform::TextRange target{position, 0};
    const Platform::TextAttributes attributes =
        JtSnippetEditorTextModel::tokenAttributes(attributedText(), target);
    auto incoming = format ? JtSnippetEditorTextModel::incomingText(data, *format, attributes) : std::nullopt;
    if (!incoming)
        return false;
    insert(JtSnippetEditorTextModel::tokenized(std::move(*incoming), attributes, m_interpreter), target,
           moving);
    return true;
}

void JtSnippetEditorTextView::mousePressEvent(QMouseEvent* event)
{
    m_selectionPress.reset();
    const QTextCursor cursor = textCursor();
    if (event->button() == Qt::LeftButton && cursor.hasSelection()) {
        const int hit = cursorForPosition(event->position().toPoint()).position();
        // Strictly inside: with 4 to 9 selected, hits from 5 to 8 are held back as a possible
        // drag, while a press at either edge goes to the base class and starts a new selection.
        if (hit > cursor.selectionStart() && hit < cursor.selectionEnd()) {
            m_selectionPress = event->position().toPoint();
            return event->accept();
        }
    }
    QTextEdit::mousePressEvent(event);
}

void JtSnippetEditorTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selectionPress)
        return QTextEdit::mouseMoveEvent(event);
    // Small movements of the hand still count as a click, which mouseReleaseEvent() then handles.
    if ((event->position().toPoint() - *m_selectionPress).manhattanLength() <
        QApplication::startDragDistance())
        return event->accept();
    // Cleared before the drag runs, so that a release arriving afterwards is not taken for a click
    // inside the selection.
    m_selectionPress.reset();
    auto* drag = new QDrag(viewport());
    drag->setMimeData(beginSelectionDrag());
    // Copy only: a receiving program must not delete the text here.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // exec() returns when the drag is over. A drop in this view has taken the range already; after
    // a drop elsewhere or a cancelled drag it has to be cleared here.
    m_draggedText.reset();
}

QMimeData* JtSnippetEditorTextView::beginSelectionDrag()
{
    // dropMimeData() looks for a token before it looks at the range, so an old token record would
    // hide this selection.
    m_model.takeDrag();
    m_draggedText = selectionRange();
    return createMimeDataFromSelection();
}

void JtSnippetEditorTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_selectionPress) {
        // A click inside the selection without a drag places the caret there.
        m_selectionPress.reset();
        // The press never reached QTextEdit, so the caret is set here, which also clears the
        // selection.
        setTextCursor(cursorForPosition(event->position().toPoint()));
        return event->accept();
    }
    QTextEdit::mouseReleaseEvent(event);
}

void JtSnippetEditorTextView::keyPressEvent(QKeyEvent* event)
{
    // Tab belongs to the text (code is indented with it); Ctrl+Tab moves on to the next control.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && event->modifiers() & Qt::ControlModifier) {
        // Calls the QWidget version by name because QTextEdit's own refuses to move the focus
        // while Tab types into the text. Shift, or the Backtab key that Shift+Tab can arrive as,
        // goes backwards.
        QWidget::focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier) && event->key() == Qt::Key_Tab);
        return event->accept();
    }
    QTextEdit::keyPressEvent(event);
}

} // namespace Quillet
