#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace Quillet::SheetForm {

// The parts the settings sheets share: a bold heading, a group of rows, a labelled field, a
// small secondary note with a warning sign, and the confirm / cancel buttons.
QLabel* heading(const QString& text, QWidget* parent);
QFormLayout* section(QBoxLayout* into, QWidget* parent);
QLineEdit* field(QFormLayout* form, const QString& label, const QString& placeholder);
QLabel* note(const QString& text, QWidget* parent, bool warning);
QDialogButtonBox* buttons(QDialog* sheet, const QString& confirm);

} // namespace Quillet::SheetForm
