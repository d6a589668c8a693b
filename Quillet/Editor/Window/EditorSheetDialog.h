#pragma once

#include <QDialog>

class QVBoxLayout;

namespace Quillet {

// A sheet of the editor window: window-modal over it, with a title, the content its own issue
// brings (empty until then) and a Close button. Escape closes it too.
class EditorSheetDialog : public QDialog {
    Q_OBJECT
public:
    EditorSheetDialog(const QString& title, QWidget* parent);

    // Takes the content over; it sits between the title and the Close button.
    void setContent(QWidget* content);

private:
    QVBoxLayout* m_layout;
};

} // namespace Quillet
