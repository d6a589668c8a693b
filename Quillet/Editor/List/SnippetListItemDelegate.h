#pragma once

#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

namespace Quillet {

class SettingsController;

// Paints one snippet list row from the model's roles: the type symbol, the title, the
// abbreviation capsule and use count, and a details line (image size, folder, or the
// deletion date in the trash). The row's fixed height comes from the model. Reads only the
// row it paints.
class SnippetListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SnippetListItemDelegate(SettingsController& settings, QObject* parent = nullptr);

    // Where the parts of the first line lie in a row; the inline fields are placed over them.
    struct TitleLine {
        QRect badge;
        QRect title;
        QRect abbreviation; // the capsule, sized to its text (or a small empty one)
        QRect useCount;     // empty when the count is not on this line
    };
    TitleLine titleLine(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The parts of one row that inline fields lie over and show themselves: the row leaves
    // them out, so no text is drawn twice.
    struct Covered {
        QPersistentModelIndex index;
        bool badge = false;
        bool title = false;
        bool abbreviation = false;
    };
    void setCovered(const Covered& covered) { m_covered = covered; }
    const Covered& covered() const { return m_covered; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A title cut short shows in full as the tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QFont headlineFont(const QFont& base);
    // A monochrome symbol in `color`, as the rows draw them.
    static QIcon tintedSymbol(const QString& name, const QColor& color, const QSize& size, qreal ratio);
    static QFont subheadlineFont(const QFont& base, bool bold);

    // The colours of a row: its text and symbols, and the dimmer text of its details and count,
    // which stays readable on the row (on a selection too).
    struct RowColors {
        QColor background, text, secondary;
    };
    static RowColors rowColors(const QPalette& palette, QPalette::ColorGroup group, bool selected);
    // The abbreviation capsule: `weight` is how strongly the text colour tints its fill.
    struct CapsuleColors {
        QColor fill, text, secondary;
    };
    static CapsuleColors capsuleColors(const QPalette& palette, QPalette::ColorGroup group, bool selected,
                                       qreal weight);

private:
    QString useCountText(const QModelIndex& index) const;

    SettingsController& m_settings;
    Covered m_covered;
};

} // namespace Quillet
