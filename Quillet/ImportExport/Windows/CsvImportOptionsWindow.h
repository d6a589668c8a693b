#pragma once

#include "CsvImportOptionsModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace Quillet {

// Asks which columns of each CSV file hold the title, abbreviation and text. While a file is
// being read its columns and the Import button are disabled and say so.
class CsvImportOptionsWindow final : public QDialog {
    Q_OBJECT
public:
    explicit CsvImportOptionsWindow(QWidget* parent = nullptr);
    CsvImportOptionsModel& model() { return m_model; }
    void refresh();

signals:
    // Every file is confirmed: the model's records are ready.
    void recordsReady();
    // A file's read is in and shown.
    void loaded();

private:
    void fillColumns();
    void confirm();

    CsvImportOptionsModel m_model;
    QLabel* m_file = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_reading = nullptr;
    QComboBox* m_separator = nullptr;
    QCheckBox* m_header = nullptr;
    QComboBox* m_columns[3] = {};
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace Quillet
