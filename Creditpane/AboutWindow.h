#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;
class QStackedWidget;

namespace Creditpane {

class CreditpaneModel;

// A document of the about window ("Acknowledgments", "License Agreement"): its RTF text in a
// scrolling area of at least 600 × 300, empty when the document is missing. Made once.
class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    DocumentWindow(const QString& title, const QString& path, QWidget* parent = nullptr);
    QTextBrowser* textArea() const { return m_text; }

private:
    QTextBrowser* m_text;
};

// The about window: the icon column on the left (a click turns the window to the developer's
// face and back), names, version and credits on the right, and a row of buttons.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(CreditpaneModel& model, QWidget* parent = nullptr);
    ~AboutWindow() override;

    DocumentWindow* licenseWindow() const { return m_license; }
    DocumentWindow* acknowledgmentsWindow() const { return m_acknowledgments; }
    QWidget* iconColumn() const { return m_iconColumn; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* applicationButtons() const { return m_appButtons; }
    QWidget* developerButtons() const { return m_developerButtons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeIconColumn();
    QWidget* makeTextColumn();
    QWidget* makeButtons();
    void showFace(bool aboutDeveloper);

    CreditpaneModel& m_model;
    DocumentWindow* m_license;
    DocumentWindow* m_acknowledgments;
    QWidget* m_iconColumn = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QStackedWidget* m_descriptions = nullptr;
    QWidget* m_appButtons = nullptr;
    QWidget* m_developerButtons = nullptr;
};

} // namespace Creditpane
