/*
 * Builds two alternative views, the snippet and the failure message, and shows the one that the
 * model calls for. A path goes to the model, which reads the file; `refresh` then copies the
 * outcome into the widgets and `showText` makes a document for the text view. Tool tips take the
 * opposite way, from a point in the viewport to a character, its token and the help text for the
 * token's type.
 */
#include "PreviewViewController.h"

#include "PreviewColours.h"
#include "PreviewTextObject.h"

#include "Quillet/Macros/MacroType.h"
#include "Quillet/MacroViews/MacroTokenTextObject.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// The object replacement character, which stands in a QTextDocument wherever an object such as a
// token or picture is embedded.
constexpr QChar kAttachmentCharacter(0xFFFC);

QLabel* makeLabel(QWidget* parent, const QString& accessibleName)
{
    auto* label = new QLabel(parent);
    label->setAccessibleName(accessibleName);
    label->setWordWrap(true);
    // Titles come from the file and messages may quote it; without this a label would guess at
    // markup and render it.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QFont scaledFont(const QFont& base, qreal factor, bool bold)
{
    QFont font = base;
    // Scales the point size, so `base` must have one; a font sized in pixels reports -1 here.
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// Where the character at `position` stands in the text view, in document coordinates.
QRectF characterRect(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const QTextLayout* layout = block.layout();
    const int inBlock = position - block.position();
    // A wrapped block has several lines, so the one holding the character is looked up first. A
    // position outside the document has no layout and ends in an empty rectangle.
    const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
    if (!line.isValid())
        return {};
    // The character spans from the cursor position before it to the one after: 40 and 64 make it
    // 24 wide. In right-to-left text the width comes out negative, which QRectF::contains allows
    // for.
    const qreal left = line.cursorToX(inBlock);
    const qreal right = line.cursorToX(inBlock + 1);
    return QRectF(layout->position() + QPointF(left, line.y()), QSizeF(right - left, line.height()));
}

} // namespace

// Keeps a reference to `reader`, which must outlive the window. Neither view is visible until the
// first file has been shown.
PreviewViewController::PreviewViewController(const SnippetFilePreviewReader& reader, QWidget* parent)
    : QWidget(parent), m_reader(reader), m_model(reader), m_textObject(new PreviewTextObject(this))
{
    setAccessibleName(tr("Snippet preview"));
    m_stackView = new QWidget(this);
    m_titleTextField = makeLabel(m_stackView, tr("Title"));
    m_titleTextField->setFont(scaledFont(font(), 1.3, true));
    m_abbreviationButton = new QPushButton(m_stackView);
    m_abbreviationButton->setAccessibleName(tr("Abbreviation"));
    m_abbreviationButton->setToolTip(tr("Abbreviation"));
    // Reached with Tab but not focused by a click, so clicking it leaves the focus in the text.
    m_abbreviationButton->setFocusPolicy(Qt::TabFocus);
    m_snippetTextView = new QTextEdit(m_stackView);
    m_snippetTextView->setAccessibleName(tr("Snippet text"));
    m_snippetTextView->setReadOnly(true);
    // Follows setReadOnly because that call sets these flags itself. Selecting by keyboard is
    // allowed, while links are not made active.
    m_snippetTextView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the next widget, so keyboard users do not get stuck in the text.
    m_snippetTextView->setTabChangesFocus(true);
    // In a scroll area the viewport receives the tool tip events, so the filter must sit there and
    // not on the edit.
    m_snippetTextView->viewport()->installEventFilter(this);

    auto* header = new QHBoxLayout;
    header->addWidget(m_titleTextField, 1);
    header->addWidget(m_abbreviationButton, 0, Qt::AlignTop);
    auto* stack = new QVBoxLayout(m_stackView);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(header);
    stack->addWidget(m_snippetTextView, 1);

    m_failureView = new QWidget(this);
    auto* headline = makeLabel(m_failureView, tr("Problem"));
    headline->setText(tr("This file cannot be previewed."));
    headline->setFont(scaledFont(font(), 1.3, true));
    m_failureReason = makeLabel(m_failureView, tr("Reason"));
    auto* failure = new QVBoxLayout(m_failureView);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->addWidget(headline);
    failure->addWidget(m_failureReason);
    failure->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    // Both views get the same stretch, and a hidden one takes no room, so whichever is shown fills
    // the window.
    layout->addWidget(m_stackView, 1);
    layout->addWidget(m_failureView, 1);
    m_stackView->hide();
    m_failureView->hide();

    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* closeWindow = new QShortcut(QKeySequence::Close, this);
    connect(closeWindow, &QShortcut::activated, this, &QWidget::close);
    resize(520, 380);
}

void PreviewViewController::showSnippetFile(const QString& path)
{
    m_model.showSnippetFile(path);
    refresh();
}

void PreviewViewController::refresh()
{
    setWindowTitle(m_model.fileName());
    m_failureView->setVisible(!m_model.isStackShown());
    m_failureReason->setText(m_model.failure());
    m_stackView->setVisible(m_model.isStackShown());
    // After a failure the model's snippet is blank, so the remaining steps are skipped. The focus
    // goes to the reason, as the text view is hidden now.
    if (!m_model.isStackShown()) {
        m_failureReason->setFocus();
        return;
    }
    m_titleTextField->setText(m_model.title());
    m_abbreviationButton->setVisible(m_model.abbreviation().has_value());
    m_abbreviationButton->setText(m_model.abbreviation().value_or(QString()));
    showText();
    // Comes after the view has been made visible, so that arrow keys scroll or select in the text
    // straight away.
    m_snippetTextView->setFocus();
}

// Starts from the model's text, not from what the edit shows, so going from a light palette to a
// dark one and back brings the original colours back.
void PreviewViewController::showText()
{
    const Platform::AttributedString text = readableOnPalette(m_model.text(), palette(), m_reader.interpreter());
    // The edit deletes the document it had, which it owns as the parent of each.
    m_snippetTextView->setDocument(m_textObject->makeDocument(text, m_snippetTextView));
}

void PreviewViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours were chosen for the former palette, so the document is made anew. With no snippet
    // shown there is nothing to redo: the next good file goes through `showText` anyway.
    if (event->type() == QEvent::PaletteChange && m_model.isStackShown())
        showText();
}

QString PreviewViewController::tokenToolTip(QPoint viewportPoint) const
{
    const QTextDocument* document = m_snippetTextView->document();
    // The layout knows nothing of scrolling: a point at y = 30 in a view scrolled down by 200 lies
    // at y = 230 in the document.
    const QPointF point = QPointF(viewportPoint) + QPointF(m_snippetTextView->horizontalScrollBar()->value(),
                                                           m_snippetTextView->verticalScrollBar()->value());
    const int hit = document->documentLayout()->hitTest(point, Qt::FuzzyHit);
    // The hit is the cursor position nearest the point: the token lies after it or before it.
    for (const int position : {hit, hit - 1}) {
        // A fuzzy hit returns the nearest position even for a point in blank space, so the
        // character's rectangle must contain the point. The check for negatives covers a hit at 0,
        // whose second candidate is -1, and a miss, which is -1 itself.
        if (position < 0 || document->characterAt(position) != kAttachmentCharacter ||
            !characterRect(*document, position).contains(point))
            continue;
        // A cursor takes a non-const document; this one only reads from it.
        QTextCursor cursor(const_cast<QTextDocument*>(document));
        // charFormat describes the character before the cursor, so the format of a token at 7 is
        // read from position 8. A picture has the same character but yields no token.
        cursor.setPosition(position + 1);
        if (const auto token = MacroTokenTextObject::tokenOf(cursor.charFormat()))
            return helpText(token->type());
    }
    return {};
}

bool PreviewViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_snippetTextView->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tokenToolTip(help->pos());
        // Moving from a token to plain text must take away the tip that is still showing.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, m_snippetTextView->viewport());
        // The event ends here, so the edit does not handle the tool tip as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Quillet
