#pragma once

#include <QLoggingCategory>

// The keyboard back end's category, quiet by default. Lines never carry typed characters.
Q_DECLARE_LOGGING_CATEGORY(lcPlatformInput)
