#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace Quillet {

class SnippetMacroReplacementAndPreviewModel;

namespace SnippetMacroReplacementAndPreviewView {
class Macro;
}

// The row of an options macro: its name at the leading edge, its options as radio buttons
// (one choice) or check boxes (several) flowing towards the trailing edge. Each option is its
// own Tab stop; Space and a click choose it.
class OptionChooserView final : public QWidget {
    Q_OBJECT
public:
    OptionChooserView(SnippetMacroReplacementAndPreviewModel& model,
                      SnippetMacroReplacementAndPreviewView::Macro& macro, QWidget* parent = nullptr);

    const QList<QAbstractButton*>& items() const { return m_items; }

private:
    void showChoices();

    SnippetMacroReplacementAndPreviewModel& m_model;
    SnippetMacroReplacementAndPreviewView::Macro& m_macro;
    QList<QAbstractButton*> m_items;
};

} // namespace Quillet
