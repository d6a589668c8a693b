#pragma once

#include <QString>
#include <QVariant>

namespace Quillet {

class SettingsController;

// Diagnosis lines: written only while debug mode is on. The message is written as it stands;
// with an argument it is a format with one placeholder. Callers wrap typed characters,
// clipboard contents and snippet texts in Platform::Private, which is written as "<private>".
void debugLog(const QString& message);
void debugLog(const QString& format, const QVariant& argument);

// The same against a given preferences object.
void debugLog(const SettingsController& settings, const QString& message);
void debugLog(const SettingsController& settings, const QString& format, const QVariant& argument);

} // namespace Quillet
