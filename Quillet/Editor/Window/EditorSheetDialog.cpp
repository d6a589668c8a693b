/*
 * Builds the window-modal sheet as one column of bold title, stretch and Close button, into which
 * setContent later slots the caller's widget.
 */
#include "EditorSheetDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Quillet {

EditorSheetDialog::EditorSheetDialog(const QString& title, QWidget* parent)
    : QDialog(parent), m_layout(new QVBoxLayout(this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setAccessibleName(title);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    m_layout->addWidget(heading);
    m_layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setAccessibleName(tr("Close"));
    close->setDefault(true);
    // Close has the reject role, so the button box reports it through rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_layout->addWidget(buttons);
    setMinimumWidth(300);
}

void EditorSheetDialog::setContent(QWidget* content)
{
    content->setParent(this);
    // Index 1 is just below the title, so the constructor's stretch moves down; a second call
    // would add its widget above the first, not replace it.
    m_layout->insertWidget(1, content, 1);
}

} // namespace Quillet
