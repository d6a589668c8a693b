#pragma once

#include <QDialog>

class QLabel;
class QMovie;

namespace Quillet {

// The enlarged picture of an image, shown from its handed-out file over the editor window.
// Escape closes it.
class SnippetImagePreviewDialog : public QDialog {
    Q_OBJECT
public:
    SnippetImagePreviewDialog(const QString& path, QWidget* parent = nullptr);

private:
    QLabel* m_picture;
    QMovie* m_movie = nullptr;
};

} // namespace Quillet
