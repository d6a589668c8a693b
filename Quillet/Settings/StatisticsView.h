#pragma once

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

    explicit StatisticsView(UserFetch fetch, QWidget* parent = nullptr);

    // The sentence for the record; a record that cannot be read counts as no use yet.
    static QString sentence(const JtUser* user, bool useYou);
    // The first-person statement, at most 256 points wide, rendered at three pixels per point.
    QImage shareImage() const;
    QLabel* sentenceLabel() const { return m_sentence; }

signals:
    // Ctrl+Return: the sheet should close.
    void closeRequested();

private:
    static QWidget* content(const QString& text, bool firstPerson, QWidget* parent);

    UserFetch m_fetch;
    QLabel* m_sentence = nullptr;
};

} // namespace Quillet
