#pragma once

#include "SnippetSettingsModel.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QVBoxLayout;

namespace Quillet {

// The sheet "Snippet Settings": title, type and abbreviation of one snippet with live warnings,
// and its dates and use count. Window-modal over the editor; "Save" writes the edits (after the
// library accepted the abbreviation), "Cancel", Escape and closing write nothing.
class SnippetSettingsView : public QDialog {
    Q_OBJECT
public:
    SnippetSettingsView(SnippetSettingsModel::Services services, JtSnippet* snippet, QWidget* parent);

    SnippetSettingsModel& model() { return m_model; }
    QLineEdit* titleField() const { return m_title; }
    QComboBox* typePicker() const { return m_type; }
    QLineEdit* abbreviationField() const { return m_abbreviation; }
    QLabel* typeWarning() const { return m_typeWarning; }
    // The abbreviation warnings shown now, in their order.
    QStringList shownWarnings() const;
    QCheckBox* enableAbbreviations() const { return m_enable; }
    QMessageBox* errorAlert() const;
    // "Save", as the button does it.
    void save();

private:
    void buildTitleSection(QVBoxLayout* layout);
    void buildAbbreviationSection(QVBoxLayout* layout);
    void buildInformationSection(QVBoxLayout* layout);
    void refresh();
    void presentErrorAlert();

    SnippetSettingsModel m_model;
    QLineEdit* m_title = nullptr;
    QComboBox* m_type = nullptr;
    QLabel* m_typeWarning = nullptr;
    QLineEdit* m_abbreviation = nullptr;
    QVBoxLayout* m_warnings = nullptr;
    QWidget* m_disabledNotice = nullptr;
    QCheckBox* m_enable = nullptr;
    QLabel* m_created = nullptr;
    QLabel* m_modifiedCaption = nullptr;
    QLabel* m_modified = nullptr;
    QLabel* m_useCount = nullptr;
    QPointer<QMessageBox> m_alert;
};

} // namespace Quillet
