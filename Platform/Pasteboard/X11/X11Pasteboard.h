#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <memory>

namespace Platform {

// A selection of the X server (CLIPBOARD or PRIMARY), owned and read by this program itself
// rather than through a toolkit, so that it offers exactly the targets it is given (a restored
// clipboard comes back with the targets it had, no more) and knows which client reads them.
//
// Requests are served on a thread of its own: a toolkit of this very process that reads the
// clipboard blocks the main thread until it gets an answer.
class X11Pasteboard final : public Pasteboard {
    Q_OBJECT
public:
    // Connects to the display of $DISPLAY; null with `error` set when that fails.
    static std::unique_ptr<X11Pasteboard> open(PasteboardSelection selection, QString* error = nullptr);
    ~X11Pasteboard() override;

    int changeCount() const override;
    PasteboardItem contents() const override;
    Status write(const PasteboardItem& item, Marker marker, int* writtenAt) override;
    bool holdsOwnWrite(int writtenAt) const override;
    bool holdsTransientWrite() const override;
    Status clear() override;

    struct Private; // holds the X11 state, which stays out of this header

private:
    explicit X11Pasteboard(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace Platform
