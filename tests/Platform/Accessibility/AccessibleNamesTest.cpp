/*
 * Reads back what assistive technology would be told about a combo box and a line edit's clear
 * button. Real widgets are built, passed to the naming functions, then queried through Qt's
 * accessibility interfaces. The combo box test also opens the popup, so it needs a platform where
 * a window can become exposed.
 */
#include "Platform/Accessibility/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The queried interface is used unchecked, so object must be one Qt can describe.
QString text(QObject* object, QAccessible::Text kind)
{
    return QAccessible::queryAccessibleInterface(object)->text(kind);
}

TEST(AccessibleNames, aChooserIsNamedForWhatItChoosesAndItsValueIsTheChoice)
{
    for (const bool editable : {false, true}) {
        QComboBox chooser;
        chooser.setEditable(editable);
        chooser.addItems({QStringLiteral("Bullets"), QStringLiteral("Numbers")});
        // Asked for before it was named, as a screen reader may ask while the window is built.
        EXPECT_EQ(text(&chooser, QAccessible::Name), QStringLiteral("Bullets")) << editable;
        Platform::Accessibility::nameChooser(chooser, QStringLiteral("List"));
        // Kept for the rest of the pass, so the later checks also show that value and state follow
        // the chooser without a new query.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chooser);
        EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("List")) << editable;
        chooser.setCurrentIndex(1);
        EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Numbers")) << editable;
        // Being editable adds one child, yet the popup's list stays at index 0 either way.
        EXPECT_EQ(accessible->childCount(), editable ? 2 : 1);
        EXPECT_EQ(accessible->child(0)->object(), chooser.view());
        EXPECT_EQ(accessible->indexOfChild(accessible->child(0)), 0);
        EXPECT_EQ(accessible->state().editable, editable);

        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        EXPECT_TRUE(chooser.view()->isVisible());
        EXPECT_TRUE(accessible->state().expanded);
        chooser.hidePopup();
    }
}

TEST(AccessibleNames, theClearButtonOfAFieldIsNamed)
{
    QLineEdit field;
    field.setClearButtonEnabled(true);
    Platform::Accessibility::nameClearButton(field, QStringLiteral("Clear search"));
    field.setText(QStringLiteral("words"));
    // The button is a child QLineEdit makes for itself, so the field must have it enabled before
    // this search.
    auto* button = field.findChild<QToolButton*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(text(button, QAccessible::Name), QStringLiteral("Clear search"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Clear search"));
}

} // namespace
