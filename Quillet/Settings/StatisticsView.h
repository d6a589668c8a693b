#pragma once

#include <QIcon>
#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;

namespace Quillet {

class JtUser;

// How much typing the snippets saved, under the program's icon, with the statement to share
// as an image (copied to the clipboard: the desktop has no share sheet).
class StatisticsView : public QWidget {
    Q_OBJECT
public:
    // The statistics record, fetched each time the view is built; null when it cannot be read.
    using UserFetch = std::function<JtUser*()>;

    // `icon`: the program's icon; empty: the window icon or the theme's.
    explicit StatisticsView(UserFetch fetch, QIcon icon = {}, QWidget* parent = nullptr);

    // The sentence for the record; a record that cannot be read counts as no use yet.
    static QString sentence(const JtUser* user, bool useYou);
    // The first-person statement, at most 256 points wide, rendered at three pixels per point.
    QImage shareImage() const;
    QLabel* sentenceLabel() const { return m_sentence; }

signals:
    // Ctrl+Return: the sheet should close.
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content(const QString& text, bool firstPerson, QWidget* parent) const;

    UserFetch m_fetch;
    QIcon m_icon;
    QLabel* m_sentence = nullptr;
};

} // namespace Quillet
