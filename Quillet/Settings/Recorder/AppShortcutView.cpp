/*
 * Ties a shortcut recorder to one string entry in the preferences. An edit in the recorder is
 * encoded and written, or the entry is removed when the shortcut is cleared. A change signal for
 * the same key decodes the entry and shows it again.
 */
#include "AppShortcutView.h"

#include "Platform/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

namespace Quillet {

namespace {

// The default rules for callers that bring no validator: hot key mode, with the check against menu
// items switched on.
ShortcutValidator appValidator()
{
    ShortcutValidator validator(ShortcutValidator::Mode::HotKey);
    validator.setChecksMenuItems(true);
    return validator;
}

} // namespace

AppShortcutView::AppShortcutView(Platform::Defaults& defaults, const QString& associatedUserDefaultsKey,
                                 QWidget* parent)
    : AppShortcutView(defaults, associatedUserDefaultsKey, appValidator(), parent)
{
}

AppShortcutView::AppShortcutView(Platform::Defaults& defaults, const QString& associatedUserDefaultsKey,
                                 ShortcutValidator validator, QWidget* parent)
    : QWidget(parent), m_defaults(defaults), m_key(associatedUserDefaultsKey),
      m_recorder(new ShortcutRecorder(std::move(validator), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_recorder);
    setFocusProxy(m_recorder);
    // The first value is loaded before the connections are made, so filling the recorder cannot
    // trigger a store.
    load();
    connect(m_recorder, &ShortcutRecorder::valueEdited, this, &AppShortcutView::store);
    connect(&m_defaults, &Platform::Defaults::valueChanged, this, [this](const QString& key) {
        if (key == m_key)
            load();
    });
}

// A missing entry and one that cannot be decoded both show as an empty recorder; the entry itself
// is left alone.
void AppShortcutView::load()
{
    const std::optional<QString> stored = m_defaults.stringValue(m_key);
    m_recorder->setValue(stored ? decode(*stored) : std::nullopt);
}

void AppShortcutView::store(const std::optional<KeyboardShortcut>& value)
{
    if (value)
        m_defaults.setString(m_key, encode(*value));
    else
        m_defaults.remove(m_key);
}

// Key code 40 without modifiers becomes {"KeyCode":40,"ModifierFlags":0}.
QString AppShortcutView::encode(const KeyboardShortcut& shortcut)
{
    const QJsonObject object{{QStringLiteral("KeyCode"), shortcut.keyCode},
                             {QStringLiteral("ModifierFlags"), qint64(shortcut.modifierFlags)}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<KeyboardShortcut> AppShortcutView::decode(const QString& stored)
{
    // Text that is not JSON yields an empty object, so both values are undefined and fail the
    // number check below.
    const QJsonObject object = QJsonDocument::fromJson(stored.toUtf8()).object();
    const QJsonValue code = object.value(QStringLiteral("KeyCode"));
    const QJsonValue flags = object.value(QStringLiteral("ModifierFlags"));
    if (!code.isDouble() || !flags.isDouble())
        return std::nullopt;
    // A number that is not whole, such as 1.5, falls back to -1 and is refused by the range check.
    // The upper bound matters because key codes are handled as 16 bits elsewhere: 65536 would turn
    // into 0.
    const qint64 keyCode = code.toInteger(-1);
    const qint64 modifierFlags = flags.toInteger(-1);
    if (keyCode < 0 || keyCode > 0xffff || modifierFlags < 0)
        return std::nullopt;
    return KeyboardShortcut{keyCode, quint64(modifierFlags)};
}

} // namespace Quillet
