#include "ShortcutView.h"

#include <QVBoxLayout>

namespace Quillet {

ShortcutView::ShortcutView(ShortcutValidator::Mode mode, QWidget* parent) : ShortcutView(ShortcutValidator(mode), parent)
{
}

ShortcutView::ShortcutView(ShortcutValidator validator, QWidget* parent)
    : QWidget(parent), m_recorder(new ShortcutRecorder(std::move(validator), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_recorder);
    setFocusProxy(m_recorder);
    // Straight away: a shortcut recorded just before the host saves is part of what it saves.
    connect(m_recorder, &ShortcutRecorder::valueEdited, this, &ShortcutView::valueChanged);
}

} // namespace Quillet
