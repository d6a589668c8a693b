#include "PasteboardFactory.h"

#include "Platform/Pasteboard/QtPasteboard.h"
#include "X11Pasteboard.h"

#include <QGuiApplication>
#include <QLoggingCategory>

namespace Platform {

std::unique_ptr<Pasteboard> createPasteboard(PasteboardSelection selection)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QString error;
        if (std::unique_ptr<X11Pasteboard> pasteboard = X11Pasteboard::open(selection, &error))
            return pasteboard;
        qWarning().noquote() << "the X11 clipboard is not available:" << error;
    }
    return std::make_unique<QtPasteboard>(QGuiApplication::clipboard(), selection);
}

} // namespace Platform
