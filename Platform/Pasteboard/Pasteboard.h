#pragma once

#include "PasteboardItem.h"
#include "Platform/Status.h"

#include <QObject>

namespace Platform {

// Which of the desktop's selections a pasteboard stands for: the clipboard (Ctrl+C, Ctrl+V), or
// on X11 the primary selection, which some terminals paste with Shift+Insert.
enum class PasteboardSelection { Clipboard, Primary };

// The system clipboard. Every change, ours included, moves the change count on; what this
// program wrote is recognised by the count its write answered, so that contents are restored
// only while nobody has copied anything since.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    enum class Marker {
        None = 0,
        // Contents meant only for the paste that follows: the transient marker, and the
        // password-manager hint that keeps them out of clipboard histories.
        Transient = 1,
    };

    using QObject::QObject;

    virtual int changeCount() const = 0;
    // Every type on the clipboard with its data, without the X11 protocol targets (TARGETS,
    // MULTIPLE, TIMESTAMP, SAVE_TARGETS …) and without the markers.
    virtual PasteboardItem contents() const = 0;
    // Replaces the clipboard with exactly the item's types (and the marker's); answers the
    // change count of the new contents (in `writtenAt`).
    virtual Status write(const PasteboardItem& item, Marker marker, int* writtenAt) = 0;
    // Whether the clipboard still holds what the write that answered `writtenAt` put there.
    virtual bool holdsOwnWrite(int writtenAt) const = 0;
    // Whether it holds contents that this program wrote with the transient marker.
    virtual bool holdsTransientWrite() const = 0;
    // Leaves the clipboard empty, as it was before this program wrote to it.
    virtual Status clear() = 0;

    // Puts saved contents back exactly as they were (an empty clipboard stays empty), unless
    // someone copied something since the write that answered `writtenAt`: the user's new copy is
    // never overwritten. `restoredAt` gets the change count of the contents put back; a saved
    // snippet of ours goes back with its marker.
    Status restore(const PasteboardItem& saved, int writtenAt, int* restoredAt = nullptr,
                   Marker marker = Marker::None);

    // Types that only the clipboard's protocol (or a toolkit) invents, never data of the user.
    static bool isProtocolType(const QString& type);

signals:
    // The contents changed: someone copied something, or the selection was taken from us.
    // Back ends that cannot tell may leave out changes of this program's own.
    void changed();
    // The application that the contents were written for (the client of the window in front
    // when they were written) read data of them. Reads by others, such as a clipboard manager
    // that reads every change, do not count. Back ends that cannot tell never report it.
    void readByTarget();
};

} // namespace Platform
