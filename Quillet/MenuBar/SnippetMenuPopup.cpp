/*
 * Shows the snippet menu as a popup with a search field over a list, and turns mouse and keyboard
 * input into calls on the model. Typing goes to the model, whose itemsChanged signal makes rebuild
 * refill the list and fit the window to its rows. Each row carries its kind in an item role, which
 * the delegate reads to paint it and activate reads to act on it. Showing and hiding the window
 * report to the model through the event handlers, so its guard follows the window itself. Key
 * presses in both widgets pass through one event filter, which moves the focus between them.
 */
#include "SnippetMenuPopup.h"

#include "Platform/Accessibility/AccessibleNames.h"
#include "Platform/Accessibility/HeadingRows.h"
#include "Platform/LoginItem/LoginItem.h"
#include "Platform/Symbols/Contrast.h"
#include "Platform/Symbols/Symbols.h"
#include "Quillet/Preferences/SettingsController.h"
#include "SnippetMenuModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// Counting starts at 1 because a row with no kind stored reads as 0, which then matches none of
// these.
enum ItemKind { header = 1, separator, entry, editorItem, settingsItem, quitItem };
constexpr int kindRole = Qt::UserRole;
constexpr int objectRole = Qt::UserRole + 1;
constexpr int abbreviationRole = Qt::UserRole + 2;
constexpr int widthInEm = 22;

// Draws an entry's abbreviation as a pill at the right end of its row.
class PillDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.data(kindRole).toInt() == separator)
            return {option.rect.width(), option.fontMetrics.height() / 2};
        return QStyledItemDelegate::sizeHint(option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& given, const QModelIndex& index) const override
    {
        if (index.data(kindRole).toInt() == separator) {
            paintSeparator(painter, given);
            return;
        }
        // The style's selection colour does not always let its text read.
        QStyleOptionViewItem option = given;
        option.palette = Platform::Contrast::withReadableSelection(given.palette);
        const QString abbreviation = index.data(abbreviationRole).toString();
        if (abbreviation.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        const QFontMetrics metrics(small);
        // Example: a small font 12 high gives a padding of 6, so an abbreviation 40 wide gets a
        // pill of 52. In a row ending at x 299 the pill starts at 299 - 52 - 6 = 241.
        const int padding = metrics.height() / 2;
        const int width = metrics.boundingRect(abbreviation).width() + 2 * padding;
        const QRect pill(option.rect.right() - width - padding, option.rect.top() + 1, width,
                         option.rect.height() - 2);
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // Background first, over the full row and without text, so that a selection also runs
        // beneath the pill.
        background.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
        QStyleOptionViewItem rest = option;
        // The title is then painted in a narrowed row, so a long one is cut short before the pill
        // rather than running under it: with the pill at 241 and a padding of 6 it ends at 235.
        rest.rect.setRight(pill.left() - padding);
        QStyledItemDelegate::paint(painter, rest, index);
        // The painter is shared with the rows painted next, so its pen, brush, font and render
        // hint are put back afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        using namespace Platform::Contrast;
        QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QColor fill = blended(palette.color(selected ? QPalette::Highlight : QPalette::Base), text, 0.15);
        // Where the tint would not let the text read (white on a selection), the pill looks
        // as on a plain row.
        if (ratio(fill, text) < textMinimum) {
            text = palette.color(QPalette::Text);
            fill = nearestReaching(palette.color(QPalette::Base), text, 0.15, text, textMinimum);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        painter->setFont(small);
        painter->setPen(text);
        painter->drawText(pill, Qt::AlignCenter, abbreviation);
        painter->restore();
    }

private:
    static void paintSeparator(QPainter* painter, const QStyleOptionViewItem& option)
    {
        // The row is disabled; its line is drawn in the active colours.
        QColor line = option.palette.color(QPalette::Active, QPalette::Text);
        line.setAlphaF(0.25f);
        const int y = option.rect.center().y();
        painter->save();
        painter->setPen(QPen(line, 1));
        painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
        painter->restore();
    }
};

QListWidgetItem* addItem(QListWidget* list, const QString& text, ItemKind kind, bool enabled = true)
{
    auto* item = new QListWidgetItem(text, list);
    item->setData(kindRole, kind);
    item->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    return item;
}

} // namespace

SnippetMenuPopup::SnippetMenuPopup(SnippetMenuModel& model, SettingsController& settings,
                                   Platform::LoginItem* loginItem, Actions actions, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint), m_model(model), m_settings(settings),
      m_loginItem(loginItem), m_actions(std::move(actions))
{
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(tr("Snippet menu"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search snippets"));
    m_search->setClearButtonEnabled(true);
    Platform::Accessibility::nameClearButton(*m_search, tr("Clear search"));
    m_search->installEventFilter(this);
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    Platform::Accessibility::readRowsAsHeadings(
        *m_list, [](const QModelIndex& row) { return row.data(kindRole).toInt() == header; });
    m_list->setAccessibleName(tr("Snippets"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The view doesn't take ownership of a delegate, so the list is made its parent to have it
    // deleted.
    m_list->setItemDelegate(new PillDelegate(m_list));
    m_list->installEventFilter(this);
    layout->addWidget(m_list);
    const int em = fontMetrics().height();
    setFixedWidth(em * widthInEm);

    m_settingsMenu = new QMenu(tr("Settings"), this);
    m_settingsMenu->setAccessibleName(tr("Settings"));
    // The switches flip the stored setting, not the check mark; updateSwitches sets the marks
    // afresh whenever the submenu is about to show.
    m_autoPaste = m_settingsMenu->addAction(tr("Auto-Paste"), this, [this] {
        m_settings.setAutoPasteIsEnabled(!m_settings.autoPasteIsEnabled());
    });
    m_abbreviations = m_settingsMenu->addAction(tr("Abbreviations"), this, [this] {
        m_settings.setAbbreviationsEnabled(!m_settings.abbreviationsEnabled());
    });
    m_launchAtLogin = m_settingsMenu->addAction(tr("Launch at login"), this, [this] {
        if (m_loginItem)
            m_loginItem->setEnabled(!m_loginItem->isEnabled());
    });
    m_showInMenuBar = m_settingsMenu->addAction(tr("Show app in menu bar"), this,
                                                [this] { m_settings.setShowAppInMenuBar(true); });
    for (QAction* action : {m_autoPaste, m_abbreviations, m_launchAtLogin})
        action->setCheckable(true);
    if (m_actions.showSettings) {
        m_settingsMenu->addSeparator();
        m_openSettings = m_settingsMenu->addAction(tr("Settings…"), this, [this] {
            hide();
            m_actions.showSettings();
        });
        m_openSettings->setObjectName(QStringLiteral("openSettings"));
    }
    connect(m_settingsMenu, &QMenu::aboutToShow, this, &SnippetMenuPopup::updateSwitches);

    // textEdited reports only the user's edits, so the clear in showEvent doesn't come back
    // through here; menuOpened resets the model's search itself.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setSearchText(text); });
    connect(&m_model, &SnippetMenuModel::itemsChanged, this, &SnippetMenuPopup::rebuild);
    connect(m_list, &QListWidget::itemClicked, this, &SnippetMenuPopup::activate);
    rebuild();
}

SnippetMenuPopup::~SnippetMenuPopup() = default;

// Moves the point as far as needed to keep the window inside the available area. QRect::right() is
// one less than left plus width, hence the + 1: in an area from 0 to 1919, a window 352 wide asked
// for at 1800 goes to 1920 - 352 = 1568. A window larger than the area starts at its left or top
// edge, because qMax keeps the upper bound from falling below the lower one.
QPoint SnippetMenuPopup::clampedPosition(const QPoint& point, const QSize& size, const QRect& available)
{
    const int x =
        qBound(available.left(), point.x(), qMax(available.left(), available.right() + 1 - size.width()));
    const int y =
        qBound(available.top(), point.y(), qMax(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

// Adds up the search field, every row, the layout margins, one spacing between the two widgets,
// and the frames, each counted on both sides. Row heights come from the delegate, so separators
// count as half a line.
int SnippetMenuPopup::contentHeight() const
{
    int rows = 0;
    for (int row = 0; row < m_list->count(); ++row)
        rows += m_list->sizeHintForRow(row);
    const QMargins margins = layout()->contentsMargins();
    return margins.top() + margins.bottom() + layout()->spacing() + m_search->sizeHint().height() + rows +
           2 * m_list->frameWidth() + 2 * frameWidth();
}

void SnippetMenuPopup::fitOnScreen()
{
    // As tall as its rows, as a menu is, but never past the screen: the list scrolls instead.
    const QRect available = m_available.isValid() ? m_available : QRect(m_anchor, QSize(width(), contentHeight()));
    // Rows wanting 1500 on a screen with 1040 free give a window 1040 high. Before popUpAt has run
    // there is no screen area, and the fallback rectangle has the wanted height, so nothing is
    // cut.
    resize(width(), std::min(contentHeight(), available.height()));
    move(clampedPosition(m_anchor, size(), available));
}

void SnippetMenuPopup::popUpAt(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_anchor = point;
    m_available = screen ? screen->availableGeometry() : QRect();
    fitOnScreen();
    // A popup takes the keyboard by its grab; activating it would take the focus from the
    // application the choice is pasted into.
    show();
    raise();
    m_search->setFocus(Qt::PopupFocusReason);
}

void SnippetMenuPopup::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    m_search->clear();
    // Resets the search and emits itemsChanged, so the list is rebuilt and the window resized for
    // the new opening.
    m_model.menuOpened();
}

void SnippetMenuPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    m_model.menuClosed();
}

void SnippetMenuPopup::rebuild()
{
    // Deletes the old rows, so no item pointer may be kept across a model change.
    m_list->clear();
    using State = SnippetMenuModel::State;
    if (m_model.state() == State::noResults)
        addHeader(tr("No results"));
    QFont bold = m_list->font();
    bold.setBold(true);
    const QList<SnippetMenuGroup>& groups = m_model.groups();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i > 0)
            addItem(m_list, QString(), separator, false)->setData(Qt::AccessibleTextRole, QString());
        addHeader(groups[i].title)->setFont(bold);
        for (const SnippetMenuEntry& snippet : groups[i].snippets)
            addEntry(snippet);
    }
    if (m_model.fixedItemsVisible()) {
        addItem(m_list, tr("Snippet Editor"), editorItem);
        addItem(m_list, tr("Settings"), settingsItem);
        addItem(m_list, tr("Quit Quillet"), quitItem);
    }
    fitOnScreen();
}

QListWidgetItem* SnippetMenuPopup::addHeader(const QString& title)
{
    // Not to be chosen, yet not read out as unavailable: a heading over the rows that follow.
    QListWidgetItem* item = addItem(m_list, title, header);
    // Leaving out the selectable flag makes the arrow keys and moveIntoList pass over the row;
    // activate lets it through its flag test and then does nothing for its kind.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

void SnippetMenuPopup::addEntry(const SnippetMenuEntry& snippet)
{
    // A snippet without text has nothing to paste: listed, but not to be chosen.
    const bool choosable = !snippet.contentString.isEmpty();
    QListWidgetItem* item = addItem(m_list, QStringLiteral("  ") + snippet.title, entry, choosable);
    item->setData(Qt::AccessibleTextRole, snippet.title); // without the spaces that indent it
    item->setIcon(Platform::Symbols::icon(symbolName(snippet.type)));
    // The row keeps an id rather than a pointer, so choose looks the snippet up afresh and notices
    // one deleted since the list was filled.
    item->setData(objectRole, QVariant::fromValue(snippet.objectID));
    item->setData(abbreviationRole, snippet.abbreviation);
    item->setData(Qt::AccessibleDescriptionRole, snippet.abbreviation);
    if (choosable)
        item->setToolTip(snippet.contentString);
}

void SnippetMenuPopup::updateSwitches()
{
    m_autoPaste->setChecked(m_settings.autoPasteIsEnabled());
    m_abbreviations->setChecked(m_settings.abbreviationsEnabled());
    m_launchAtLogin->setChecked(m_loginItem && m_loginItem->isEnabled());
    m_launchAtLogin->setVisible(m_loginItem != nullptr);
    m_showInMenuBar->setVisible(!m_settings.showAppInMenuBar());
}

void SnippetMenuPopup::activate(QListWidgetItem* item)
{
    // Stops on a null current item and on rows disabled for lack of text; headers are enabled and
    // end in the default case below.
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    switch (item->data(kindRole).toInt()) {
    case entry: {
        const auto id = item->data(objectRole).value<Platform::ObjectID>();
        const bool toEditor = QApplication::keyboardModifiers() & (Qt::AltModifier | Qt::ControlModifier);
        // Closing first hands the focus back to the application that had it.
        hide();
        m_model.choose(id, toEditor);
        break;
    }
    case editorItem:
        hide();
        if (m_actions.showEditor)
            m_actions.showEditor();
        break;
    case settingsItem:
        // The submenu's close leaves this menu and its folder filter alone.
        m_settingsMenu->popup(m_list->mapToGlobal(m_list->visualItemRect(item).topRight()));
        break;
    case quitItem:
        hide();
        if (m_actions.quit)
            m_actions.quit();
        break;
    default:
        break;
    }
}

// Goes to the first row that can be chosen: with a header at row 0 and a snippet without text at
// row 1, that is row 2. When no row qualifies, the focus and the current row stay as they are.
void SnippetMenuPopup::moveIntoList()
{
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->flags() & Qt::ItemIsSelectable) {
            m_list->setCurrentRow(row);
            m_list->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Handles key presses for the search field and the list; true keeps the key from the widget, and
// whatever falls through to the end, such as plain typing in the field, is handled as usual.
bool SnippetMenuPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_search) {
        if (key->key() == Qt::Key_Down) {
            moveIntoList();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return picks the first match, as the list would after Down.
            moveIntoList();
            // While browsing, the first choosable row is Snippet Editor, a fixed item, so Return
            // only moves the focus into the list. A matching snippet is activated at once.
            if (QListWidgetItem* current = m_list->currentItem();
                current && current->data(kindRole).toInt() == entry)
                activate(current);
            return true;
        }
    } else if (watched == m_list) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
            activate(m_list->currentItem());
            return true;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Over headers and separators to the next row that can be chosen; Up from the
            // first one goes back to the search field.
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // With entries at rows 3 and 6 and a separator and header between, Down goes from 3 to
            // 6. At the last row Down finds nothing and the key is still consumed, so the
            // selection stays.
            for (int row = m_list->currentRow() + step; row >= 0 && row < m_list->count(); row += step)
                if (m_list->item(row)->flags() & Qt::ItemIsSelectable) {
                    m_list->setCurrentRow(row);
                    return true;
                }
            if (step < 0)
                m_search->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Right && m_list->currentItem() &&
            m_list->currentItem()->data(kindRole).toInt() == settingsItem) {
            activate(m_list->currentItem());
            return true;
        }
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            // Typing in the list goes on in the search field.
            m_search->setFocus(Qt::OtherFocusReason);
            // Sent on by hand because the key was addressed to the list: a typed b lands in the
            // field, raises textEdited and starts a search. The event passes this filter again,
            // now for the field. Space never gets here, having activated the current row above.
            QApplication::sendEvent(m_search, event);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace Quillet
