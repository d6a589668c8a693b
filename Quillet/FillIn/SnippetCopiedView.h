#pragma once

#include <QFrame>

namespace Quillet {

// The confirmation over the editor's form after Copy Snippet; a click hides it.
class SnippetCopiedView final : public QFrame {
    Q_OBJECT
public:
    explicit SnippetCopiedView(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace Quillet
