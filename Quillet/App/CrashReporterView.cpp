/*
 * Lays out the consent dialog and copies each edit into the model at once, so the model can build
 * the attachment without asking the widgets. Sending stores that attachment and then accepts; the
 * other button rejects. Closing the window in any other way through a close event gives no answer.
 * The icon's growth and the changing button labels are decoration and touch no model state.
 */
#include "CrashReporterView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// Side lengths of the icon: the size it has at first and the size it reaches after the window is
// shown.
constexpr int smallIcon = 85;
constexpr int largeIcon = 128;

// Plain text keeps a "<" in the user's or the program's name from being read as markup.
QLabel* wrappedText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The name and address fields are children of m_contactFields, so that member must be declared
// before them. They receive the model's values here, before the change signals are connected.
CrashReporterView::CrashReporterView(CrashReporterModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_icon(new QLabel(this)), m_description(new QPlainTextEdit(this)),
      m_contact(new QCheckBox(tr("Am I allowed to contact you for any additional questions?"), this)),
      m_contactFields(new QWidget(this)), m_name(new QLineEdit(model.name, m_contactFields)),
      m_email(new QLineEdit(model.email, m_contactFields)), m_dontSend(new QPushButton(tr("Don't Send"), this)),
      m_send(new QPushButton(tr("Send Crash Report"), this))
{
    setWindowTitle(tr("%1 crashed").arg(model.appName()));
    setAccessibleName(tr("Crash report"));
    setMinimumWidth(600);
    setMaximumWidth(1000);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(20, 20, 20, 20);

    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setFixedSize(smallIcon, smallIcon);
    m_icon->setAccessibleName(model.appName());
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    QLabel* headline = wrappedText(model.headline(), this);
    QFont big = headline->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    headline->setFont(big);
    layout->addWidget(headline);
    layout->addWidget(wrappedText(model.greeting(), this));
    // The one place that tells what a report carries.
    layout->addWidget(wrappedText(tr("The report holds the program's version and where it stopped; it may hold "
                                     "text from your snippets or from what you typed."),
                                  this));

    m_description->setPlaceholderText(tr("What did you do just before the app crashed?"));
    m_description->setAccessibleName(tr("What did you do just before the app crashed?"));
    // Tab moves on to the next control instead of typing a tab, so the form can be filled in from
    // the keyboard.
    m_description->setTabChangesFocus(true);
    // Room for eight lines and 12 pixels more: a line spacing of 17 gives 17 * 8 + 12 = 148.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 8 + 12);
    layout->addWidget(m_description);
    layout->addWidget(m_contact);

    auto* fields = new QHBoxLayout(m_contactFields);
    fields->setContentsMargins(0, 0, 0, 0);
    m_name->setPlaceholderText(tr("Your name"));
    m_name->setAccessibleName(tr("Your name"));
    m_email->setPlaceholderText(tr("Your email address"));
    m_email->setAccessibleName(tr("Your email address"));
    fields->addWidget(m_name);
    fields->addWidget(m_email);
    // Matches the check box, which starts unticked; from then on the toggled handler keeps the two
    // in step.
    m_contactFields->hide();
    layout->addWidget(m_contactFields);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_dontSend);
    buttons->addWidget(m_send);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Enter in the name or address field therefore sends, while in the description it starts a new
    // line.
    m_send->setDefault(true);
    // Both buttons report their hover events to eventFilter, which changes their labels.
    m_dontSend->installEventFilter(this);
    m_send->installEventFilter(this);

    connect(m_contact, &QCheckBox::toggled, this, [this](bool on) {
        m_model.contactOkay = on;
        m_contactFields->setVisible(on);
        // Fits the dialog to its contents again after the contact row has appeared or gone.
        adjustSize();
    });
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_model.crashDescription = m_description->toPlainText(); });
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.name = text; });
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.email = text; });
    // Goes through sendReport rather than straight to accept, because the attachment has to be
    // built first.
    connect(m_send, &QPushButton::clicked, this, &CrashReporterView::sendReport);
    connect(m_dontSend, &QPushButton::clicked, this, &QDialog::reject);
}

// Also serves a window that is already open: it is brought to the front, with the cursor ready in
// the description.
void CrashReporterView::present()
{
    show();
    raise();
    activateWindow();
    m_description->setFocus(Qt::OtherFocusReason);
}

void CrashReporterView::sendReport()
{
    // The order matters: accept() emits finished, and the listener asks for the attachment text
    // while handling that signal.
    m_attachment = m_model.send();
    accept();
}

// Leaves out QDialog's own handler, which would call reject() and so emit finished.
void CrashReporterView::closeEvent(QCloseEvent* event)
{
    // A dialog reads a close as "don't send"; quitting closes every window on the way out, which
    // would throw the report away unanswered. Only the buttons answer; the report then waits
    // for the next start.
    event->accept();
}

void CrashReporterView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    growIcon();
}

void CrashReporterView::growIcon()
{
    // Tries the theme's icon, then the application's window icon, and at last the style's warning
    // sign, so there is a picture without an installed icon too.
    QIcon icon = QIcon::fromTheme(QStringLiteral("org.quillet.Quillet"), QApplication::windowIcon());
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Owned by the dialog, so it cannot outlive the label it resizes; when it ends, it deletes
    // itself.
    auto* growth = new QVariantAnimation(this);
    growth->setStartValue(smallIcon);
    growth->setEndValue(largeIcon);
    growth->setDuration(700);
    growth->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step resizes the label, so the layout moves along, and asks for a pixmap at the
    // screen's pixel ratio to stay sharp. Halfway, after 350 ms, the side is about 106, midway
    // between 85 and 128.
    connect(growth, &QVariantAnimation::valueChanged, this, [this, icon](const QVariant& value) {
        const int side = value.toInt();
        m_icon->setFixedSize(side, side);
        m_icon->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatio()));
    });
    growth->start(QAbstractAnimation::DeleteWhenStopped);
}

bool CrashReporterView::eventFilter(QObject* watched, QEvent* event)
{
    const bool enter = event->type() == QEvent::Enter;
    if (enter || event->type() == QEvent::Leave) {
        // Leaving restores the label set in the constructor, so the plain texts in both places
        // must stay the same.
        if (watched == m_send)
            m_send->setText(enter ? tr("Send Crash Report 😀") : tr("Send Crash Report"));
        else if (watched == m_dontSend)
            m_dontSend->setText(enter ? tr("Don't Send 😢") : tr("Don't Send"));
    }
    // The event is only observed: returning true here would keep it from the button, which needs
    // it for its own hover look.
    return QDialog::eventFilter(watched, event);
}

} // namespace Quillet
