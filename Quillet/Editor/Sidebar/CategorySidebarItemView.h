#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace Quillet {

class SidebarListModel;

// Draws one row of the folder sidebar: section headers, and for each entry its icon, title,
// a folder's shortcut badge and the count, with the drop highlight. A folder's title is
// edited in place and stored only on Return; leaving the field any other way keeps the
// stored title. A click on the badge opens the folder's settings.
class CategorySidebarItemView : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CategorySidebarItemView(SidebarListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // The symbol in one colour of the palette, so it shows on light and dark backgrounds.
    static QIcon symbolIcon(const QString& symbolName, const QColor& colour);
    // The colours of a row: the section header's, and an entry's background, title, count,
    // symbol and shortcut badge, each readable on what it lies on in light and dark palettes.
    static QColor headerColour(const QPalette& palette);
    struct RowColours {
        QColor background, text, count, icon, badge;
    };
    static RowColours rowColours(const QPalette& palette, bool selected, bool targeted, bool folder);
    // The title field open now; null when none.
    QWidget* openEditor() const { return m_editor; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    struct Geometry {
        QRect icon, title, badge, count;
    };
    Geometry geometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    SidebarListModel& m_model;
    mutable QPointer<QWidget> m_editor;
};

} // namespace Quillet
