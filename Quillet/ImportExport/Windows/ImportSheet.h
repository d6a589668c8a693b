#pragma once

#include "ImportSheetModel.h"

#include <QDialog>

class QComboBox;
class QLabel;

namespace Quillet {

// Asks for the folder the files go into.
class ImportSheet final : public QDialog {
    Q_OBJECT
public:
    explicit ImportSheet(QWidget* parent = nullptr);
    ImportSheetModel& model() { return m_model; }
    // Shows the model's entries and choice.
    void refresh();

private:
    ImportSheetModel m_model;
    QLabel* m_files = nullptr;
    QComboBox* m_folders = nullptr;
};

} // namespace Quillet
