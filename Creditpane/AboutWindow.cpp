/*
 * Builds the about window, which has two faces, the application's and the developer's, and the
 * plain windows for its RTF documents. A click or key is caught in the event filter and passed to
 * the model, which flips its state and signals back; showFace then swaps the texts, picture and
 * buttons and plays a transition between captures of the old and new look. The picture's entrance
 * runs apart from that, started by a second signal of the model. The constructor makes the
 * document windows first, since the button row reads their titles, and fills in the face once both
 * columns exist.
 */
#include "AboutWindow.h"

#include "CreditpaneBundle.h"
#include "CreditpaneModel.h"
#include "FaceChange.h"
#include "Platform/Text/AttributedString.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace Creditpane {

namespace {

constexpr int iconSide = 210;
constexpr int portraitSide = 190;
// The icon grows to its full size as it fades in.
constexpr int iconStartSide = 190;

// Takes a font sized in points, since pointSizeF() is -1 for one sized in pixels. A 10 point font
// with factor 2.2 becomes 22 points; boldness is set either way, so leaving out the argument also
// clears it.
QFont scaled(QFont font, double factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// The developer's face: a round badge with the initials, as no photo comes with the package.
QPixmap portrait(const QString& name, const QColor& accent, qreal ratio)
{
    // The pixmap has the screen's real pixels while painting goes on in logical units: at a ratio
    // of 2 it is 380 pixels wide, yet the circle is still laid out within 190.
    QPixmap pixmap(QSize(portraitSide, portraitSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 4 leaves room for the white ring, which is 4 wide and centred on the circle's
    // edge, so it reaches 2 beyond it.
    const QRectF circle(4, 4, portraitSide - 8, portraitSide - 8);
    painter.setBrush(accent.lighter(115));
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(circle);
    QString initials;
    // Takes the first letter of the first two words that begin with a capital, so "The Quillet
    // developers" gives "TQ". Empty parts are skipped, which keeps word.at(0) within range.
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts))
        if (initials.size() < 2 && word.at(0).isUpper())
            initials += word.at(0);
    QFont font = QApplication::font();
    font.setPixelSize(portraitSide / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, initials);
    return pixmap;
}

QPushButton* linkButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    return button;
}

// A wrapping label in the muted placeholder colour, with selectable text and links that open
// outside the program. showHover() recolours this same palette role, so the two have to agree.
QLabel* secondary(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

// The text is read once, here, so a later change of the file or its path does not reach an
// existing window.
DocumentWindow::DocumentWindow(const QString& title, const QString& path, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setWindowTitle(title);
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    m_text = new QTextBrowser(this);
    m_text->setAccessibleName(title);
    m_text->setOpenExternalLinks(true);
    m_text->setMinimumSize(600, 300);
    const Platform::AttributedString text = CreditpaneModel::loadRTF(path);
    // The loaded text is a local, so the browser gets a clone of its document, and as the clone's
    // parent it also frees it.
    m_text->setDocument(text.document().clone(m_text));
    layout->addWidget(m_text);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Closing merely hides the window; the about window keeps its pointer and shows the same one
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

AboutImage::AboutImage(QWidget* parent) : QLabel(parent)
{
    setFixedSize(iconSide + 2, iconSide + 2);
}

// Replaces the picture and leaves the entrance as it is, so an icon that comes back after the
// portrait has the size and opacity the entrance has reached by then.
void AboutImage::setFace(const QPixmap& image, bool isApplicationIcon)
{
    m_image = image;
    m_applicationIcon = isApplicationIcon;
    update();
}

void AboutImage::setEntrance(qreal entrance)
{
    m_entrance = entrance;
    update();
}

// The icon's side follows the entrance: at 0.5 it is 190 + 20 × 0.5 = 200. The portrait ignores
// the entrance and stays at 190. Both are centred in the label, whose fixed size of 212 has room
// for the largest.
QRect AboutImage::imageRect() const
{
    const int side = m_applicationIcon ? qRound(iconStartSide + (iconSide - iconStartSide) * m_entrance) : portraitSide;
    QRect image(0, 0, side, side);
    image.moveCenter(rect().center());
    return image;
}

// Draws the pixmap itself instead of handing it to QLabel, since size and opacity vary during the
// entrance. Before the entrance begins the icon's opacity is 0 and nothing is drawn, though the
// label keeps its place in the layout.
void AboutImage::paintEvent(QPaintEvent*)
{
    if (imageOpacity() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(imageOpacity());
    painter.drawPixmap(imageRect(), m_image);
}

AboutWindow::AboutWindow(CreditpaneModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_model(model)
{
    setWindowTitle(tr("About %1").arg(Bundle::main().appName()));
    setAccessibleName(windowTitle());
    setObjectName(QStringLiteral("About"));
    // The document windows are children of this one and are deleted with it, but their window flag
    // makes them separate windows on screen.
    m_license = new DocumentWindow(tr("License Agreement"), model.documentPath(QStringLiteral("License Agreement")), this);
    m_acknowledgments =
        new DocumentWindow(tr("Acknowledgments"), model.documentPath(QStringLiteral("Acknowledgments")), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 20, 20, 0);
    layout->addWidget(makeIconColumn(), 0, Qt::AlignTop);
    layout->addWidget(makeTextColumn(), 1);
    // Ties the window's size to its contents, so it cannot be resized by hand and adapts when the
    // other face needs more or less room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(&m_model, &CreditpaneModel::faceChanged, this, &AboutWindow::showFace);
    applyFace(m_model.showAboutDeveloper());
    showHover();
    m_iconEntrance = new QPropertyAnimation(m_icon, "entrance", m_icon);
    m_iconEntrance->setStartValue(0.0);
    m_iconEntrance->setEndValue(1.0);
    m_iconEntrance->setDuration(CreditpaneModel::iconEntranceMilliseconds);
    m_iconEntrance->setEasingCurve(QEasingCurve::InOutQuad);
    // A window made after the model has already announced the icon shows it complete at once;
    // otherwise it waits at 0 for the signal.
    m_icon->setEntrance(m_model.iconVisible() ? 1.0 : 0.0);
    connect(&m_model, &CreditpaneModel::iconVisibleChanged, m_iconEntrance, [this] { m_iconEntrance->start(); });
}

AboutWindow::~AboutWindow() = default;

// Reports every show to the model, which schedules the entrance on the first and ignores the rest.
void AboutWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.iconColumnShown();
}

// Running animations jump to their ends before the window goes, so the next show finds a settled
// face instead of one caught halfway.
void AboutWindow::hideEvent(QHideEvent* event)
{
    finishAnimations();
    QWidget::hideEvent(event);
}

void AboutWindow::finishAnimations()
{
    finishFaceChange();
    if (m_iconEntrance->state() != QAbstractAnimation::Stopped) {
        // Moving to the end first writes the final value 1.0; stop() alone would leave the icon
        // small and half transparent. An entrance that has not begun is left untouched by the
        // check above.
        m_iconEntrance->setCurrentTime(m_iconEntrance->duration());
        m_iconEntrance->stop();
    }
}

FaceChange* AboutWindow::faceChange() const
{
    // One that has ended is hidden until it is deleted.
    return m_faceChange && !m_faceChange->isHidden() ? m_faceChange.data() : nullptr;
}

// Cutting a change short needs no more than deleting it, because showFace() has already put the
// real widgets in their new state before the change starts. Deleting null does nothing, and the
// QPointer clears itself.
void AboutWindow::finishFaceChange()
{
    delete m_faceChange;
}

QWidget* AboutWindow::makeIconColumn()
{
    m_iconColumn = new QWidget(this);
    m_iconColumn->setFixedWidth(232);
    m_iconColumn->setCursor(Qt::PointingHandCursor);
    m_iconColumn->setFocusPolicy(Qt::StrongFocus);
    m_iconColumn->setAccessibleName(tr("About the developer"));
    // The filter sees clicks on the picture too, because a label showing no interactive text
    // passes mouse events on to its parent. The rate button handles its own clicks, so pressing it
    // does not turn the face.
    m_iconColumn->installEventFilter(this);
    auto* column = new QVBoxLayout(m_iconColumn);
    m_icon = new AboutImage(m_iconColumn);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    if (m_model.rateLinksShown()) {
        auto* rate = linkButton(tr("Please rate this app %1").arg(QString::fromUtf8("\xF0\x9F\x99\x82")), m_iconColumn);
        rate->setFlat(true);
        // The address is worked out once and copied into the click handler. rateLinksShown() has
        // checked the same two settings, so it is a valid one here.
        const QUrl review = CreditpaneModel::storeReviewURL(m_model.settings().storePageURL, m_model.settings().appStoreID);
        connect(rate, &QPushButton::clicked, rate, [review] { QDesktopServices::openUrl(review); });
        column->addWidget(rate, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return m_iconColumn;
}

// Builds the widgets of both faces at once; applyFace() later fills in the names and chooses which
// description and buttons show.
QWidget* AboutWindow::makeTextColumn()
{
    auto* text = new QWidget(this);
    // With the icon column, never narrower than 750 nor lower than 300.
    text->setMinimumSize(500, 300);
    auto* column = new QVBoxLayout(text);
    // The two name lines take a click (which turns the face) and light up under the pointer.
    m_titleBlock = new QWidget(text);
    m_titleBlock->setCursor(Qt::PointingHandCursor);
    m_titleBlock->installEventFilter(this);
    auto* names = new QVBoxLayout(m_titleBlock);
    names->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(m_titleBlock);
    m_title->setFont(scaled(m_title->font(), 2.2, true));
    // The name is a label of its own, so that it can glide between the two lines.
    auto* subtitle = new QHBoxLayout;
    // No spacing between the two labels: the gap comes from the trailing space in "by " and
    // "creator of ".
    subtitle->setSpacing(0);
    m_subtitlePrefix = new QLabel(m_titleBlock);
    m_subtitle = new QLabel(m_titleBlock);
    for (QLabel* part : {m_subtitlePrefix, m_subtitle}) {
        part->setFont(scaled(part->font(), 2.2, true));
        part->setForegroundRole(QPalette::PlaceholderText);
        subtitle->addWidget(part, 0, Qt::AlignTop);
    }
    m_subtitle->setWordWrap(true);
    // The name takes all the width left over and wraps within it, while the prefix keeps its
    // natural width.
    subtitle->setStretch(1, 1);
    names->addWidget(m_title);
    names->addLayout(subtitle);
    column->addWidget(m_titleBlock);

    // The order of the pages matters: applyFace() selects the application's by index 0 and the
    // developer's by index 1.
    m_descriptions = new QStackedWidget(text);
    auto* application = new QWidget(m_descriptions);
    auto* lines = new QVBoxLayout(application);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    const Bundle& bundle = Bundle::main();
    QLabel* version = secondary(application);
    version->setText(tr("Version %1 (%2)").arg(bundle.appVersion(), bundle.buildNumber()));
    version->setFont(scaled(version->font(), 1.0, true));
    lines->addWidget(version);
    QLabel* copyright = secondary(application);
    copyright->setText(bundle.copyright());
    lines->addWidget(copyright);
    QLabel* shoutout = secondary(application);
    // tr() returns the key itself when there is no translation, and the built-in sentence is shown
    // in that case.
    shoutout->setText(tr("SHOUTOUT") == QLatin1String("SHOUTOUT") ? tr("Thank you for typing less with us.") : tr("SHOUTOUT"));
    lines->addSpacing(8);
    lines->addWidget(shoutout);
    if (const auto& extra = m_model.settings().extraInfo) {
        QLabel* info = secondary(application);
        info->setText(*extra);
        lines->addSpacing(8);
        lines->addWidget(info);
    }
    if (const CreditpaneModel::IconCredit credit = m_model.iconCredit(); credit.shown) {
        QLabel* line = secondary(application);
        line->setObjectName(QStringLiteral("iconCredit"));
        line->setCursor(Qt::PointingHandCursor);
        line->installEventFilter(this);
        m_iconCredit = line;
        line->setTextFormat(credit.link.isEmpty() ? Qt::PlainText : Qt::RichText);
        // Address and text are escaped, so a creator's name containing & or < appears as written.
        // Both go into one arg() call, which fills the places in a single pass; with chained calls
        // a %20 in the encoded address could be taken for a placeholder.
        line->setText(credit.link.isEmpty() ? credit.text
                                            : QStringLiteral("<a href=\"%1\">%2</a>")
                                                  .arg(credit.link.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                       credit.text.toHtmlEscaped()));
        lines->addSpacing(8);
        lines->addWidget(line);
    }
    lines->addStretch();
    m_descriptions->addWidget(application);
    QLabel* developer = secondary(m_descriptions);
    developer->setTextFormat(Qt::MarkdownText);
    developer->setText(m_model.developerDescription());
    developer->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_descriptions->addWidget(developer);
    column->addWidget(m_descriptions);
    column->addStretch();
    column->addWidget(makeButtons());
    return text;
}

// Makes one row of buttons for each face side by side in the same place; applyFace() hides one of
// them, and the stretch at the end keeps the other at the left. The document windows must exist
// already.
QWidget* AboutWindow::makeButtons()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 12);
    m_appButtons = new QWidget(row);
    auto* app = new QHBoxLayout(m_appButtons);
    app->setContentsMargins(0, 0, 0, 0);
    app->setSpacing(20);
    for (DocumentWindow* document : {m_acknowledgments, m_license}) {
        QPushButton* button = linkButton(document->windowTitle(), m_appButtons);
        connect(button, &QPushButton::clicked, document, [document] {
            document->show();
            document->raise();
            document->activateWindow();
        });
        app->addWidget(button);
    }
    m_developerButtons = new QWidget(row);
    auto* developer = new QHBoxLayout(m_developerButtons);
    developer->setContentsMargins(0, 0, 0, 0);
    developer->setSpacing(20);
    // An empty address means that no website is available, and the button is not made at all.
    if (const QUrl website = m_model.developerWebsiteURL(); !website.isEmpty()) {
        QPushButton* visit = linkButton(QCoreApplication::translate("Quillet", "Visit website"), m_developerButtons);
        connect(visit, &QPushButton::clicked, visit, [website] { QDesktopServices::openUrl(website); });
        developer->addWidget(visit);
    }
    if (m_model.rateLinksShown()) {
        QPushButton* rate = linkButton(tr("Rate this app"), m_developerButtons);
        const QUrl review = CreditpaneModel::storeReviewURL(m_model.settings().storePageURL, m_model.settings().appStoreID);
        connect(rate, &QPushButton::clicked, rate, [review] { QDesktopServices::openUrl(review); });
        developer->addWidget(rate);
    }
    layout->addWidget(m_appButtons);
    layout->addWidget(m_developerButtons);
    layout->addStretch();
    return row;
}

// Answers the model's signal. The old look is captured, the real widgets switch at once, the new
// look is captured, and a FaceChange plays between the two sets. A change still running is ended
// first, so a quick second click starts from the finished face and no two changes overlap. A
// hidden window just switches.
void AboutWindow::showFace(bool aboutDeveloper)
{
    finishFaceChange();
    if (!isVisible()) {
        applyFace(aboutDeveloper);
        return;
    }
    QWidget* description = m_descriptions->currentWidget();
    // The row that is leaving: on the way to the developer's face, that is the application's.
    QWidget* buttons = aboutDeveloper ? m_appButtons : m_developerButtons;
    const auto before = [this](QWidget* widget) { return FaceChange::capture(widget, this); };
    // These captures have to come before applyFace(), which overwrites the texts and hides the old
    // row.
    const auto title = before(m_title), prefix = before(m_subtitlePrefix), name = before(m_subtitle);
    const auto image = before(m_icon), text = before(description), row = before(buttons);
    applyFace(aboutDeveloper);
    // The new face's places are known once every layout inside has caught up with the texts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Redoes the outer layout at once, including the window's own size, so the captures below get
    // their final places.
    layout()->activate();
    const auto after = [this](QWidget* widget) { return FaceChange::capture(widget, this); };
    const auto newTitle = after(m_title), newName = after(m_subtitle);
    // The application's name moves from the title to the subtitle and the developer's the other
    // way; turning back, the other way round.
    const auto& appBefore = aboutDeveloper ? title : name;
    const auto& appAfter = aboutDeveloper ? newName : newTitle;
    const auto& developerBefore = aboutDeveloper ? name : title;
    const auto& developerAfter = aboutDeveloper ? newTitle : newName;
    using Motion = FaceChange::Motion;
    // Joins one part's old picture and place with its new ones. The two name pieces cross between
    // the lines; the others pair what held the same spot before and after.
    const auto piece = [](const QString& id, Motion motion, const std::pair<QPixmap, QRect>& from,
                          const std::pair<QPixmap, QRect>& to) {
        return FaceChange::Piece{id, motion, from.first, from.second, to.first, to.second};
    };
    m_faceChange = new FaceChange(
        {piece(QStringLiteral("image"), Motion::scale, image, after(m_icon)),
         piece(QStringLiteral("appName"), Motion::glide, appBefore, appAfter),
         piece(QStringLiteral("developerName"), Motion::glide, developerBefore, developerAfter),
         piece(QStringLiteral("subtitle"), Motion::fade, prefix, after(m_subtitlePrefix)),
         piece(QStringLiteral("description"), Motion::slideTrailing, text, after(m_descriptions->currentWidget())),
         piece(QStringLiteral("buttons"), Motion::slideBottom, row,
               after(aboutDeveloper ? m_developerButtons : m_appButtons))},
        CreditpaneModel::faceChangeMilliseconds, this);
}

// Puts every widget in the state of the given face, without animation. It depends on nothing but
// the argument and the current data, so calling it twice does no harm; the constructor uses it for
// the first face and showFace() for each turn.
void AboutWindow::applyFace(bool aboutDeveloper)
{
    const QString app = Bundle::main().displayName();
    const QString developer = m_model.developerName();
    m_title->setText(aboutDeveloper ? developer : app);
    m_subtitlePrefix->setText(aboutDeveloper ? tr("creator of ") : tr("by "));
    m_subtitle->setText(aboutDeveloper ? app : developer);
    m_descriptions->setCurrentIndex(aboutDeveloper ? 1 : 0);
    m_appButtons->setVisible(!aboutDeveloper);
    m_developerButtons->setVisible(aboutDeveloper);
    const qreal ratio = devicePixelRatioF();
    // The portrait is drawn anew for the current accent colour and screen ratio. The icon is
    // fetched at its full side of 210 and scaled down while it grows.
    m_icon->setFace(aboutDeveloper ? portrait(developer, palette().color(QPalette::Highlight), ratio)
                                   : Bundle::main().appIcon().pixmap(QSize(iconSide, iconSide), ratio),
                    !aboutDeveloper);
    m_icon->setAccessibleName(aboutDeveloper ? developer : app);
}

// Derives the label colours afresh from the window's palette and the two hover flags, so leaving a
// label restores its normal colour without a saved copy.
void AboutWindow::showHover()
{
    const QPalette& window = palette();
    const QColor accent = window.color(QPalette::Highlight);
    QColor halfAccent = accent;
    halfAccent.setAlphaF(0.5);
    const auto colour = [](QLabel* label, QPalette::ColorRole role, const QColor& color) {
        QPalette own = label->palette();
        own.setColor(role, color);
        own.setColor(QPalette::Link, color);
        label->setPalette(own);
    };
    colour(m_title, QPalette::WindowText, m_titleHovered ? accent : window.color(QPalette::WindowText));
    for (QLabel* part : {m_subtitlePrefix, m_subtitle})
        colour(part, QPalette::PlaceholderText, m_titleHovered ? halfAccent : window.color(QPalette::PlaceholderText));
    if (m_iconCredit)
        colour(m_iconCredit, QPalette::PlaceholderText,
               m_creditHovered ? accent : window.color(QPalette::PlaceholderText));
}

// showHover() changes the palettes of the labels and not the window's own, so it does not lead
// back here. The check of m_title covers events that arrive before the text column has been built.
void AboutWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The hover colours are set on the labels; a new palette brings new ones.
    if (event->type() == QEvent::PaletteChange && m_title)
        showHover();
}

// Watches the icon column, the name lines and the icon credit. Hovering updates a flag and lets
// the event continue; a left click on the column or the names, or Space or Return on the focused
// column, turns the face and is consumed. The credit merely changes colour here, as its label
// handles the link.
bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool entered = event->type() == QEvent::Enter;
    if ((entered || event->type() == QEvent::Leave) && (watched == m_titleBlock || watched == m_iconCredit)) {
        (watched == m_titleBlock ? m_titleHovered : m_creditHovered) = entered;
        showHover();
    }
    if (watched == m_titleBlock && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The face is not touched here: the model flips its state and its signal calls showFace(),
        // which keeps the two in step.
        m_model.toggleFace();
        return true;
    }
    if (watched == m_iconColumn) {
        const bool click = event->type() == QEvent::MouseButtonRelease
                           && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        const bool pressed = key && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return);
        if (click || pressed) {
            m_model.toggleFace();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Creditpane
