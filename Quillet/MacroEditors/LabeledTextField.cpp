#include "LabeledTextField.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Quillet {

LabeledTextField::LabeledTextField(const QString& accessibleName, const QString& prompt, bool grows, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!grows) {
        m_line = new QLineEdit(this);
        m_line->setPlaceholderText(prompt);
        m_line->setAccessibleName(accessibleName);
        layout->addWidget(m_line);
        connect(m_line, &QLineEdit::textEdited, this, &LabeledTextField::textEdited);
        setFocusProxy(m_line);
        return;
    }
    m_lines = new QPlainTextEdit(this);
    m_lines->setPlaceholderText(prompt);
    m_lines->setAccessibleName(accessibleName);
    m_lines->setTabChangesFocus(true);
    m_lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_lines);
    setFocusProxy(m_lines);
    connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        // Text set by the program is no edit.
        if (!m_lines->signalsBlocked())
            emit textEdited(m_lines->toPlainText());
    });
    connect(m_lines->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &LabeledTextField::fitHeight);
    fitHeight();
}

QString LabeledTextField::text() const
{
    return m_line ? m_line->text() : m_lines->toPlainText();
}

void LabeledTextField::setText(const QString& text)
{
    if (text == this->text())
        return;
    if (m_line) {
        m_line->setText(text);
        return;
    }
    const QSignalBlocker quiet(m_lines);
    m_lines->setPlainText(text);
    fitHeight();
}

QWidget* LabeledTextField::input() const
{
    return m_line ? static_cast<QWidget*>(m_line) : m_lines;
}

void LabeledTextField::fitHeight()
{
    // From one line up to eight; beyond that the field scrolls.
    const int lineHeight = m_lines->fontMetrics().lineSpacing();
    const int wanted = std::max(1, int(m_lines->document()->size().height()));
    const int lines = std::min(wanted, 8);
    m_lines->setVerticalScrollBarPolicy(wanted > lines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int frame = int(m_lines->document()->documentMargin() * 2) + m_lines->frameWidth() * 2;
    m_lines->setFixedHeight(lines * lineHeight + frame);
}

} // namespace Quillet
