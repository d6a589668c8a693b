#pragma once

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

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QFont headlineFont(const QFont& base);
    static QFont subheadlineFont(const QFont& base, bool bold);

private:
    QString useCountText(const QModelIndex& index) const;

    SettingsController& m_settings;
};

} // namespace Quillet
