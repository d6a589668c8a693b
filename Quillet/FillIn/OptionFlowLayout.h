#pragma once

#include <QLayout>
#include <QList>

namespace Quillet {

// Lays items out in reading order along lines that wrap when the width runs out; each line
// ends at the trailing edge. Spacing is in device-independent pixels, so it scales with the
// screen.
class OptionFlowLayout final : public QLayout {
public:
    explicit OptionFlowLayout(QWidget* parent = nullptr, int itemSpacing = 8, int lineSpacing = 5);
    ~OptionFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items (or only measures) and answers the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_itemSpacing;
    int m_lineSpacing;
};

} // namespace Quillet
