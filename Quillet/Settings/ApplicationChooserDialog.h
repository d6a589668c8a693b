#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;

namespace Quillet {

// Picks installed applications from their desktop entries (name and icon of each entry);
// answers the desktop-file ids of the chosen ones.
class ApplicationChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit ApplicationChooserDialog(QWidget* parent = nullptr);

    QStringList chosenIds() const;
    QListWidget* list() const { return m_list; }
    // Shows the dialog; empty when it was cancelled.
    static QStringList choose(QWidget* parent);

private:
    void filter(const QString& text);

    QLineEdit* m_filter;
    QListWidget* m_list;
};

} // namespace Quillet
