#pragma once

#include "ImportProgressModel.h"

#include <QDialog>

class QLabel;

namespace Quillet {

// Shows the file being read while an import runs.
class ImportProgressWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ImportProgressWindow(QWidget* parent = nullptr);
    ImportProgressModel& model() { return m_model; }
    void refresh();

private:
    ImportProgressModel m_model;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
};

} // namespace Quillet
