/*
 * Shows a sentence about saved typing under an icon and renders the same layout as a picture for
 * the clipboard. The constructor and shareImage() both build their widgets through content(), so
 * panel and picture stay alike and differ in wording, width limit and parent. The record is
 * fetched once for the panel and again for each picture, so a picture can carry newer figures than
 * the panel beside it.
 */
#include "StatisticsView.h"

#include "Quillet/Library/JtUser.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace Quillet {

namespace {

constexpr int iconSize = 128;
constexpr int sharedWidth = 256;
// Image pixels per logical pixel, along each side: a widget 280 wide gives a picture 840 pixels
// wide.
constexpr qreal shareScale = 3.0;

QIcon programIcon()
{
    const QIcon window = QApplication::windowIcon();
    return window.isNull() ? QIcon::fromTheme(QStringLiteral("org.quillet.Quillet"),
                                              QIcon::fromTheme(QStringLiteral("accessories-text-editor")))
                           : window;
}

} // namespace

StatisticsView::StatisticsView(UserFetch fetch, QIcon icon, QWidget* parent)
    : QWidget(parent), m_fetch(std::move(fetch)), m_icon(icon.isNull() ? programIcon() : std::move(icon))
{
    setObjectName(QStringLiteral("Statistics"));
    setAccessibleName(tr("Statistics"));
    auto* layout = new QVBoxLayout(this);
    JtUser* user = m_fetch ? m_fetch() : nullptr;
    QWidget* shown = content(sentence(user, true), false, this);
    // The lookup depends on the object name that content() gives its label; change both together.
    m_sentence = shown->findChild<QLabel*>(QStringLiteral("sentence"));
    m_sentence->installEventFilter(this);
    layout->addWidget(shown);
    auto* buttons = new QHBoxLayout;
    auto* share = new QPushButton(tr("Copy as Image"), this);
    share->setObjectName(QStringLiteral("shareStatistics"));
    share->setToolTip(tr("Copies the statement as a picture, to paste it where you want to share it."));
    connect(share, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setImage(shareImage()); });
    buttons->addWidget(share);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(close, &QShortcut::activated, this, &StatisticsView::closeRequested);
}

// A window sizes itself without asking wrapped text how tall it gets at its width; the sentence
// claims that height itself, or a narrow sheet draws it over the icon.
bool StatisticsView::eventFilter(QObject* watched, QEvent* event)
{
    // The new minimum may cause another resize, but the same width gives the same height, so this
    // settles.
    if (watched == m_sentence && event->type() == QEvent::Resize)
        m_sentence->setMinimumHeight(m_sentence->heightForWidth(m_sentence->width()));
    return QWidget::eventFilter(watched, event);
}

QString StatisticsView::sentence(const JtUser* user, bool useYou)
{
    // The explicit context makes the translation look under "JtUser" rather than under this class.
    if (!user)
        return QCoreApplication::translate("JtUser", "You haven't used any of your snippets yet.");
    return user->savedTimeSentence(useYou);
}

QWidget* StatisticsView::content(const QString& text, bool firstPerson, QWidget* parent) const
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    auto* icon = new QLabel(box);
    icon->setPixmap(m_icon.pixmap(iconSize, iconSize));
    icon->setFixedSize(iconSize, iconSize);
    // An icon may deliver a pixmap smaller than asked for; scaling fills the fixed square all the
    // same.
    icon->setScaledContents(true);
    icon->setAccessibleName(QStringLiteral("Quillet"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("sentence"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
    label->setAccessibleName(text);
    QFont title = label->font();
    title.setPointSizeF(title.pointSizeF() * 1.5);
    label->setFont(title);
    // The panel's label follows the width of the sheet; the picture's is capped so that its text
    // wraps.
    if (firstPerson)
        label->setMaximumWidth(sharedWidth);
    layout->addWidget(label);
    return box;
}

QImage StatisticsView::shareImage() const
{
    JtUser* user = m_fetch ? m_fetch() : nullptr;
    // Without a parent nothing else deletes this widget; the pointer frees it with its children on
    // return.
    std::unique_ptr<QWidget> shared(content(sentence(user, false), true, nullptr));
    shared->setPalette(palette());
    shared->setAttribute(Qt::WA_DontShowOnScreen);
    shared->ensurePolished();
    // The width is fixed before adjustSize(), so the height is worked out for text wrapped at that
    // width. With a left margin of 12 it is 256 + 24 = 280.
    shared->setFixedWidth(sharedWidth + 2 * shared->layout()->contentsMargins().left());
    shared->adjustSize();
    const QSize size = shared->size();
    QImage image(size * shareScale, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so render() works in logical units and fills the enlarged
    // image.
    image.setDevicePixelRatio(shareScale);
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    // Only the children are drawn, as the fill has already laid the background.
    shared->render(&painter, {}, {}, QWidget::DrawChildren);
    return image;
}

} // namespace Quillet
