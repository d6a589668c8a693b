#pragma once

#include <QString>
#include <optional>

namespace Quillet {

// The program that processes the store's history; each keeps its own place in it.
enum class AppTarget { app, shareExtension, snippetsKeboard };

QString rawValue(AppTarget target);
std::optional<AppTarget> appTargetFromRawValue(const QString& raw);

} // namespace Quillet
