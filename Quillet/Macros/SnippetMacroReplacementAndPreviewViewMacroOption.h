/*
 * Models one choice of an options macro as a QObject, so that a view can bind to its titles and
 * tick and follow their change signals. Macro creates these objects while reading its arguments
 * and later collects the titles of the ticked ones. Identity and equality differ: the id is unique
 * to the object, while comparison and hashing look at the title alone.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

namespace Quillet::SnippetMacroReplacementAndPreviewView {

// One option of an options macro while the user fills it in.
class MacroOption : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(
        QString shortenedTitle READ shortenedTitle WRITE setShortenedTitle NOTIFY shortenedTitleChanged)
    Q_PROPERTY(bool isChecked READ isChecked WRITE setIsChecked NOTIFY isCheckedChanged)
public:
    // The shortened title is stored as given; callers derive it with shortened().
    MacroOption(const QString& title, const QString& shortenedTitle, bool isChecked,
                QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& shortenedTitle() const { return m_shortenedTitle; }
    void setShortenedTitle(const QString& shortenedTitle);
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool isChecked);

    QString description() const;

    // The title at most 40 characters long, else its first 40 and "…".
    static QString shortened(const QString& title);

signals:
    void titleChanged();
    void shortenedTitleChanged();
    void isCheckedChanged();

private:
    // Made anew for each object, so two options with equal titles can still be told apart.
    const QUuid m_id = QUuid::createUuid();
    QString m_title;
    QString m_shortenedTitle;
    bool m_isChecked = false;
};

// Options are equal by title.
inline bool operator==(const MacroOption& a, const MacroOption& b)
{
    return a.title() == b.title();
}
inline size_t qHash(const MacroOption& option, size_t seed = 0)
{
    // Must use the same field as operator==, since equal options have to hash alike.
    return qHash(option.title(), seed);
}

} // namespace Quillet::SnippetMacroReplacementAndPreviewView
