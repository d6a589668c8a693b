/*
 * Draws a date or time format as one line of chips and text, and turns keys, clicks and menu
 * choices into calls on the model, which holds the elements and the caret. The widget stores no
 * layout: painting, hit testing and caret placement each call layoutPieces() again, so they follow
 * the model's current elements. An edit runs from an event handler to the model, whose changed
 * signal comes back to refresh the description, size and picture. Caret positions count UTF-16
 * units of text, with a pattern as one unit.
 */
#include "DateFormatTokenField.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QToolButton>

namespace Quillet {

namespace {
constexpr int kMargin = 5;
constexpr int kChipPadding = 6;
constexpr int kChipGap = 2;
} // namespace

DateFormatTokenField::DateFormatTokenField(DateFormatTokenFieldModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(false);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Known patterns stand in brackets in the description, which sets a chip apart from typed
    // text: a chip showing 5 before the text "th" reads "[5]th". The size hint follows the
    // content, hence updateGeometry().
    connect(&m_model, &DateFormatTokenFieldModel::changed, this, [this] {
        QString described;
        for (const FormatElement& element : m_model.elements())
            described += DateFormatTokenFieldModel::isKnownToken(element)
                             ? u'[' + DateFormatTokenFieldModel::example(element) + u']'
                             : DateFormatTokenFieldModel::example(element);
        setAccessibleDescription(described);
        updateGeometry();
        update();
    });
}

QSize DateFormatTokenField::sizeHint() const
{
    const QList<Piece> pieces = layoutPieces();
    const int width = pieces.isEmpty() ? 0 : pieces.last().rect.right();
    return {std::max(160, width + 2 * kMargin + 4), fontMetrics().height() + 2 * kMargin + 6};
}

QSize DateFormatTokenField::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}

// Gives one piece per element, in element order, so a piece's place in the list is also its
// element's index. caretX() relies on that; skipping an element here would misplace the caret.
QList<DateFormatTokenField::Piece> DateFormatTokenField::layoutPieces() const
{
    const QFontMetrics metrics = fontMetrics();
    QList<Piece> pieces;
    int x = kMargin + 2;
    const int top = (height() - metrics.height()) / 2;
    const QList<FormatElement>& elements = m_model.elements();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const bool chip = DateFormatTokenFieldModel::isKnownToken(elements[i]);
        const QString shown = DateFormatTokenFieldModel::example(elements[i]);
        // A chip whose example is 20 wide takes 20 + 12 + 4 = 36, with padding and gap on both
        // sides.
        const int width = metrics.horizontalAdvance(shown) + (chip ? 2 * kChipPadding + 2 * kChipGap : 0);
        pieces.append({i, QRect(x, top, width, metrics.height()), chip});
        x += width;
    }
    return pieces;
}

// Takes the gap off both sides of the piece and adds 2 pixels above and below. Unknown patterns
// and an index outside the elements also give an invalid rectangle, so the Menu key's handling can
// test that alone.
QRect DateFormatTokenField::chipRect(qsizetype index) const
{
    for (const Piece& piece : layoutPieces())
        if (piece.index == index && piece.chip)
            return piece.rect.adjusted(kChipGap, -2, -kChipGap, 2);
    return {};
}

int DateFormatTokenField::caretX(qsizetype position) const
{
    const QList<Piece> pieces = layoutPieces();
    const qsizetype index = m_model.elementIndexAt(position);
    // The position at the very end has no element. QRect::right() is one less than left plus
    // width, hence the + 1.
    if (index >= pieces.size())
        return pieces.isEmpty() ? kMargin + 2 : pieces.last().rect.right() + 1;
    const Piece& piece = pieces[index];
    const FormatElement& element = m_model.elements()[index];
    // A pattern has no positions inside it, so the caret stands at its left edge.
    if (element.kind == FormatElement::Kind::token)
        return piece.rect.left();
    const qsizetype offset = position - m_model.elementStart(index);
    return piece.rect.left() + fontMetrics().horizontalAdvance(element.text.left(offset));
}

qsizetype DateFormatTokenField::positionAt(const QPoint& point) const
{
    const QString shown = m_model.shownText();
    // Only grapheme boundaries are tried, so a click can't put the caret inside a combined
    // character. At equal distances the earlier position wins, as the comparison is strict.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown);
    qsizetype best = 0;
    int bestDistance = std::abs(caretX(0) - point.x());
    while (finder.toNextBoundary() >= 0) {
        const qsizetype position = finder.position();
        const int distance = std::abs(caretX(position) - point.x());
        if (distance < bestDistance) {
            best = position;
            bestDistance = distance;
        }
    }
    return best;
}

void DateFormatTokenField::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.state |= QStyle::State_Sunken;
    if (hasFocus())
        frame.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    const QPalette& colours = palette();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Piece& piece : layoutPieces()) {
        const FormatElement& element = m_model.elements()[piece.index];
        const QString shown = DateFormatTokenFieldModel::example(element);
        if (piece.chip) {
            const QRect chip = chipRect(piece.index);
            QColor fill = colours.color(QPalette::Highlight);
            fill.setAlphaF(0.22f);
            painter.setPen(colours.color(QPalette::Highlight));
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            painter.setPen(colours.color(QPalette::Text));
            painter.drawText(chip, Qt::AlignCenter, shown);
        } else {
            painter.setPen(colours.color(QPalette::Text));
            painter.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
    }
    if (hasFocus()) {
        const int x = caretX(m_model.cursor());
        const int top = (height() - fontMetrics().height()) / 2;
        painter.setPen(colours.color(QPalette::Text));
        painter.drawLine(x, top, x, top + fontMetrics().height());
    }
}

void DateFormatTokenField::keyPressEvent(QKeyEvent* event)
{
    // A case that returns leaves the event accepted, so it doesn't travel on to the parent widget;
    // Return pressed here therefore doesn't trigger a dialog's default button.
    switch (event->key()) {
    case Qt::Key_Left: m_model.moveLeft(); return;
    case Qt::Key_Right: m_model.moveRight(); return;
    case Qt::Key_Home: m_model.setCursor(0); return;
    case Qt::Key_End: m_model.setCursor(m_model.length()); return;
    case Qt::Key_Backspace: m_model.backspace(); return;
    case Qt::Key_Delete: m_model.deleteForward(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return; // one line: Return changes nothing
    case Qt::Key_Menu: {
        // The chip just before the caret, else the one after it.
        const qsizetype cursor = m_model.cursor();
        // A position belongs to the element that follows it, so the one before the caret is found
        // at cursor - 1: with a chip, then "a", and the caret at 1, position 0 gives the chip. At
        // the end of the line the second lookup gives the element count, for which chipRect() is
        // empty.
        qsizetype index = cursor > 0 ? m_model.elementIndexAt(cursor - 1) : 0;
        if (!chipRect(index).isValid())
            index = m_model.elementIndexAt(cursor);
        if (chipRect(index).isValid())
            popUpTokenMenu(index, mapToGlobal(chipRect(index).bottomLeft()));
        return;
    }
    default: break;
    }
    // Unprintable text, such as Escape's, and text typed with Control held go to the base class,
    // which lets a parent handle them.
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        if (!m_model.insertText(text))
            refuse();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DateFormatTokenField::refuse()
{
    QApplication::beep();
}

void DateFormatTokenField::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    m_model.setCursor(positionAt(event->position().toPoint()));
    // setCursor() stays silent when the position is unchanged, so the repaint is asked for here
    // too.
    update();
}

void DateFormatTokenField::contextMenuEvent(QContextMenuEvent* event)
{
    for (const Piece& piece : layoutPieces())
        if (piece.chip && chipRect(piece.index).contains(event->pos())) {
            popUpTokenMenu(piece.index, event->globalPos());
            return;
        }
}

void DateFormatTokenField::popUpTokenMenu(qsizetype index, const QPoint& globalPosition)
{
    if (QMenu* menu = makeTokenMenu(index, this)) {
        // popup() returns at once, so the menu has to outlive this call; it deletes itself when
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPosition);
    }
}

QMenu* DateFormatTokenField::makeTokenMenu(qsizetype index, QWidget* parent)
{
    const std::optional<QString> label = m_model.groupLabel(index);
    if (!label)
        return nullptr;
    auto* menu = new QMenu(*label, parent);
    menu->setAccessibleName(*label);
    // A popup menu doesn't generally show its title, so a disabled first action serves as the
    // heading.
    menu->addAction(*label)->setEnabled(false);
    menu->addSeparator();
    const QString opened = m_model.elements().at(index).text;
    for (const FormatTokenChoice& choice : m_model.choicesFor(index)) {
        QAction* action = menu->addAction(choice.example);
        action->setCheckable(true);
        action->setChecked(choice.pattern == opened);
        // The chip the menu was opened on, as long as it still stands there.
        connect(action, &QAction::triggered, this, [this, index, opened, pattern = choice.pattern] {
            // A menu shown with popup() doesn't block, so the elements may have shifted since it
            // opened; the saved index and text are checked together before anything is replaced.
            const QList<FormatElement>& elements = m_model.elements();
            if (index < elements.size() && elements[index].text == opened)
                m_model.replaceToken(index, pattern);
        });
    }
    return menu;
}

void DateFormatTokenField::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void DateFormatTokenField::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void DateFormatTokenField::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

DateFormatTokenEditor::DateFormatTokenEditor(const JtSnippetMacroInterpreter& interpreter, CustomFormatType type,
                                             QWidget* parent)
    : QWidget(parent), m_model(new DateFormatTokenFieldModel(interpreter, type, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_field = new DateFormatTokenField(*m_model, this);
    layout->addWidget(m_field, 1);
    m_add = new QToolButton(this);
    m_add->setText(QStringLiteral("+"));
    m_add->setAccessibleName(tr("Add Format Token"));
    m_add->setToolTip(tr("Add Format Token"));
    m_add->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_add);
    const QList<FormatTokenGroup>& groups = m_model->groups();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // The first three groups are the common ones (day, month, year; second, minute, hour).
        if (i == 3)
            menu->addSeparator();
        // The group's patterns are stored without the percent sign that addToken() expects. The
        // first one stands for the group; the new chip's own menu offers the others.
        const QString pattern = u'%' + groups[i].patternArray.value(0);
        menu->addAction(groups[i].label, m_model, [this, pattern] { m_model->addToken(pattern); });
    }
    m_add->setMenu(menu);
    layout->addWidget(m_add);
    setFocusProxy(m_field);
}

} // namespace Quillet
