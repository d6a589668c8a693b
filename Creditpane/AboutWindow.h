#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;
class QPushButton;
class QTextBrowser;
class QStackedWidget;

namespace Creditpane {

class CreditpaneModel;
class FaceChange;

// The about window's image: the application's icon, which fades in and grows from 190 to 210
// as `entrance` goes from 0 to 1, or the developer's portrait.
class AboutImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(qreal entrance READ entrance WRITE setEntrance)
public:
    explicit AboutImage(QWidget* parent);
    void setFace(const QPixmap& image, bool isApplicationIcon);
    qreal entrance() const { return m_entrance; }
    void setEntrance(qreal entrance);
    // Where the image is drawn, in the label's own coordinates.
    QRect imageRect() const;
    qreal imageOpacity() const { return m_applicationIcon ? m_entrance : 1.0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    bool m_applicationIcon = true;
    qreal m_entrance = 0;
};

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
    // Both name lines: a click turns the face.
    QWidget* titleBlock() const { return m_titleBlock; }
    // The name on the second line, after "by " or "creator of ".
    QLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* applicationButtons() const { return m_appButtons; }
    QWidget* developerButtons() const { return m_developerButtons; }
    AboutImage* image() const { return m_icon; }
    QPropertyAnimation* iconEntrance() const { return m_iconEntrance; }
    // The running change of face, null when none runs.
    FaceChange* faceChange() const;
    // Jumps the change of face and the icon's fade-in to their ends.
    void finishAnimations();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeIconColumn();
    QWidget* makeTextColumn();
    QWidget* makeButtons();
    void showFace(bool aboutDeveloper);
    void applyFace(bool aboutDeveloper);
    void finishFaceChange();
    // The names and the icon credit take the accent colour while the pointer is over them.
    void showHover();

    CreditpaneModel& m_model;
    DocumentWindow* m_license;
    DocumentWindow* m_acknowledgments;
    QWidget* m_iconColumn = nullptr;
    AboutImage* m_icon = nullptr;
    QPropertyAnimation* m_iconEntrance = nullptr;
    QPointer<FaceChange> m_faceChange;
    QWidget* m_titleBlock = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_iconCredit = nullptr;
    bool m_titleHovered = false;
    bool m_creditHovered = false;
    QLabel* m_subtitlePrefix = nullptr;
    QLabel* m_subtitle = nullptr;
    QStackedWidget* m_descriptions = nullptr;
    QWidget* m_appButtons = nullptr;
    QWidget* m_developerButtons = nullptr;
};

} // namespace Creditpane
