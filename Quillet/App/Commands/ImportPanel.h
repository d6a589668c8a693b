#pragma once

#include "Platform/FilePanelFolder.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

namespace Quillet {

// The "Import…" panel's rules: every panel starts with "Import as plain text" off, offers the
// snippet files the importer reads, and hands all chosen files over in one call.
class ImportPanelModel {
public:
    // The chosen files and whether to turn every snippet into plain text.
    using Import = std::function<void(const QStringList& paths, bool importAsPlainText)>;

    explicit ImportPanelModel(Import import) : m_import(std::move(import)) {}

    static const QStringList& allowedExtensions();
    static QString nameFilter();

    void panelOpened() { m_importAsPlainText = false; }
    bool importAsPlainText() const { return m_importAsPlainText; }
    void setImportAsPlainText(bool on) { m_importAsPlainText = on; }
    // Cancel (`accepted` false) or no file imports nothing.
    void panelClosed(bool accepted, const QStringList& paths);
    // The next panel opens where the last files were chosen.
    QString startFolder() const { return m_folder.startFolder(); }

private:
    Import m_import;
    Platform::FilePanelFolder m_folder;
    bool m_importAsPlainText = false;
};

// The panel itself: a file dialog with the check box. Shown free-standing; returns at once.
class ImportPanel {
public:
    static QFileDialog* show(ImportPanelModel& model, QWidget* parent);
};

} // namespace Quillet
