#pragma once

#include <QString>

class QComboBox;
class QLineEdit;

namespace Platform::Accessibility {

// Names a chooser after what it chooses ("Font"); what is chosen stays its value. On Linux a
// stock combo box is named after its current text and leaves its purpose to a label beside it,
// so a chooser without a visible label would be read out as "Nimbus Sans".
void nameChooser(QComboBox& chooser, const QString& name);

// Names the clear button that QLineEdit::setClearButtonEnabled added (it has no name of its
// own), with the same text as its tool tip. Call after enabling the button.
void nameClearButton(QLineEdit& field, const QString& name);

} // namespace Platform::Accessibility
