#include "X11Pasteboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

// X11 headers last: their macros clash with Qt.
#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcPlatformPasteboard, "quillet.platform.pasteboard", QtWarningMsg)

namespace Platform {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// An owner that has not answered by then is given up, so that a hung program never blocks us.
constexpr int kAnswerTimeoutMs = 1000;
// What is saved of the user's clipboard at most; larger contents are not kept.
constexpr qsizetype kMaxContentsBytes = qsizetype(64) << 20;
// A clipboard manager taking over the contents when we quit may need a while to read them all.
constexpr int kHandOverTimeoutMs = 3000;
// A reader that stops fetching the pieces of a large answer is forgotten after this.
constexpr qint64 kTransferLifetimeMs = 10000;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct OfferedTarget {
    xcb_atom_t atom;
    QByteArray data;
    bool isMarker;
};

struct Offer {
    std::vector<OfferedTarget> targets;
    // What TARGETS answers: the data targets with TARGETS and TIMESTAMP, or for contents put back
    // the list their owner gave, protocol targets included, so that they come back exactly.
    std::vector<xcb_atom_t> listed;
    xcb_timestamp_t since = XCB_CURRENT_TIME;
    // The resource base of the client whose window was in front when the contents were written.
    uint32_t targetClient = 0;
};

// A large answer handed out in pieces, each when the reader deleted the last (INCR).
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    QByteArray data;
    qsizetype offset = 0;
    bool byTarget = false;
    qint64 startedAt = 0;
};

struct Atoms {
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t timestamp = XCB_ATOM_NONE;
    xcb_atom_t incr = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t text = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;     // where answers to our own requests arrive
    xcb_atom_t timeProperty = XCB_ATOM_NONE; // touched to learn the server's time
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t saveProperty = XCB_ATOM_NONE; // where a clipboard manager answers a save
};

// How a request for one target ended.
struct Conversion {
    enum class Result { Data, Refused, NoAnswer } result = Result::NoAnswer;
    QByteArray data;
};

} // namespace

struct X11Pasteboard::Private {
    X11Pasteboard* q = nullptr;
    PasteboardSelection which = PasteboardSelection::Clipboard;
    // The main thread's connection: reading other owners' contents, learning the server's time.
    xcb_connection_t* reader = nullptr;
    xcb_window_t readerWindow = XCB_WINDOW_NONE;
    // The serving thread's connection: it owns the selection, so requests arrive there.
    xcb_connection_t* owner = nullptr;
    xcb_window_t ownerWindow = XCB_WINDOW_NONE;
    xcb_window_t root = XCB_WINDOW_NONE;
    uint32_t clientMask = 0; // the bits of a resource id that name its client
    Atoms atoms;
    qsizetype chunkSize = 0;

    std::mutex mutex;
    std::shared_ptr<const Offer> offer; // null while we do not own the selection
    std::atomic<int> changes{0};
    int writtenAt = -1;
    PasteboardItem written; // what the last write was given, without the markers
    // The last contents read from another owner, and the targets it listed for them.
    PasteboardItem lastRead;
    std::vector<xcb_atom_t> lastReadTargets;

    QHash<xcb_atom_t, QString> names;
    QHash<QString, xcb_atom_t> atomsByName;

    int wakeFd = -1;
    std::atomic_bool stopping{false};
    std::thread worker;
    std::vector<Transfer> transfers; // serving thread only

    ~Private();
    bool connect(PasteboardSelection selection, QString* error);
    std::vector<xcb_atom_t> intern(const QStringList& names);
    QString nameOf(xcb_atom_t atom);
    xcb_window_t currentOwner();
    xcb_timestamp_t serverTime();
    uint32_t clientOfWindowInFront();
    bool isOurToolkitsWindow(xcb_window_t window) const;
    PasteboardItem contentsOfOurToolkit() const;
    xcb_generic_event_t* waitForEvent(const std::function<bool(const xcb_generic_event_t*)>& matches,
                                      int timeoutMs = kAnswerTimeoutMs);
    void handOverToClipboardManager();
    // CLIPBOARD_MANAGER and SAVE_TARGETS, when a manager runs and we own the clipboard.
    std::optional<std::pair<xcb_atom_t, xcb_atom_t>> clipboardManager();
    void askClipboardManagerToSave();
    Conversion convert(xcb_atom_t target, qsizetype budget);
    std::optional<QByteArray> takeProperty(qsizetype budget, xcb_atom_t* type);
    Conversion readIncrementally(qsizetype budget);
    bool setOwner(xcb_window_t window, xcb_timestamp_t time);
    void wakeWorker();

    // The serving thread.
    void run();
    void handle(const xcb_generic_event_t* event);
    void serve(const xcb_selection_request_event_t& request);
    void continueTransfer(const xcb_property_notify_event_t& event);
    void reportReadByTarget();
};

void X11Pasteboard::Private::handOverToClipboardManager()
{
    // The user's contents would go with this program; a clipboard manager keeps them. Snippet
    // parts are not handed over: they were meant for one paste.
    {
        const std::lock_guard lock(mutex);
        if (which != PasteboardSelection::Clipboard || !offer ||
            std::any_of(offer->targets.cbegin(), offer->targets.cend(),
                        [](const OfferedTarget& target) { return target.isMarker; }))
            return;
    }
    const auto manager = clipboardManager();
    if (!manager)
        return;
    // The manager reads the contents from the serving thread, then answers this request.
    xcb_convert_selection(reader, readerWindow, manager->first, manager->second, atoms.saveProperty,
                          XCB_CURRENT_TIME);
    const Reply<xcb_generic_event_t> answer(waitForEvent(
        [&](const xcb_generic_event_t* e) {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY && notify->requestor == readerWindow &&
                   notify->selection == manager->first;
        },
        kHandOverTimeoutMs));
    if (!answer)
        qCWarning(lcPlatformPasteboard) << "the clipboard manager did not take the contents";
}

std::optional<std::pair<xcb_atom_t, xcb_atom_t>> X11Pasteboard::Private::clipboardManager()
{
    const std::vector<xcb_atom_t> manager =
        intern({QStringLiteral("CLIPBOARD_MANAGER"), QStringLiteral("SAVE_TARGETS")});
    const Reply<xcb_get_selection_owner_reply_t> managerOwner(
        xcb_get_selection_owner_reply(reader, xcb_get_selection_owner(reader, manager[0]), nullptr));
    if (!managerOwner || managerOwner->owner == XCB_WINDOW_NONE || currentOwner() != ownerWindow)
        return std::nullopt;
    return std::pair{manager[0], manager[1]};
}

// The user's contents served by this program would die with it, in a crash too: a clipboard
// manager keeps them from now on. Its answer is not waited for.
void X11Pasteboard::Private::askClipboardManagerToSave()
{
    if (which != PasteboardSelection::Clipboard)
        return;
    if (const auto manager = clipboardManager()) {
        xcb_convert_selection(reader, readerWindow, manager->first, manager->second, atoms.saveProperty,
                              XCB_CURRENT_TIME);
        xcb_flush(reader);
    }
}

X11Pasteboard::Private::~Private()
{
    if (worker.joinable()) {
        handOverToClipboardManager();
        stopping = true;
        wakeWorker();
        worker.join();
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
    if (owner)
        xcb_disconnect(owner);
    if (reader)
        xcb_disconnect(reader);
}

bool X11Pasteboard::Private::connect(PasteboardSelection selection, QString* error)
{
    which = selection;
    int screenNumber = 0;
    reader = xcb_connect(nullptr, &screenNumber);
    owner = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(reader) || xcb_connection_has_error(owner)) {
        if (error)
            *error = QCoreApplication::translate("Platform", "Cannot connect to the X display.");
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(reader);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;
    // Every client of a server gets ids under the same mask, so ours tells theirs apart too.
    clientMask = ~setup->resource_id_mask;

    const auto makeWindow = [this](xcb_connection_t* c) {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        return window;
    };
    readerWindow = makeWindow(reader);
    ownerWindow = makeWindow(owner);
    xcb_flush(owner);

    const std::vector<xcb_atom_t> interned = intern(
        {selection == PasteboardSelection::Primary ? QStringLiteral("PRIMARY") : QStringLiteral("CLIPBOARD"),
         QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"), QStringLiteral("INCR"),
         PasteboardType::Utf8String, PasteboardType::Text, QStringLiteral("_QUILLET_SELECTION"),
         QStringLiteral("_QUILLET_TIME"), QStringLiteral("_NET_ACTIVE_WINDOW"),
         QStringLiteral("_QUILLET_SAVE")});
    atoms = {interned[0], interned[1], interned[2], interned[3], interned[4],
             interned[5], interned[6], interned[7], interned[8], interned[9]};
    if (std::find(interned.cbegin(), interned.cend(), xcb_atom_t(XCB_ATOM_NONE)) != interned.cend()) {
        if (error)
            *error = QCoreApplication::translate("Platform", "The X server did not answer.");
        return false;
    }
    // Answers larger than this go in pieces; the limit stays well below the largest request.
    const qsizetype largestRequest = qsizetype(xcb_get_maximum_request_length(owner)) * 4;
    chunkSize = std::min<qsizetype>(256 * 1024, largestRequest - 1024);

    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return wakeFd >= 0;
}

std::vector<xcb_atom_t> X11Pasteboard::Private::intern(const QStringList& wanted)
{
    // All requests first, then the replies: one round trip for the lot.
    std::vector<std::optional<xcb_intern_atom_cookie_t>> cookies;
    for (const QString& name : wanted) {
        if (atomsByName.contains(name)) {
            cookies.emplace_back();
            continue;
        }
        const QByteArray latin1 = name.toLatin1();
        cookies.emplace_back(xcb_intern_atom(reader, 0, uint16_t(latin1.size()), latin1.constData()));
    }
    std::vector<xcb_atom_t> result;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (cookies[size_t(i)]) {
            const Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(reader, *cookies[size_t(i)], nullptr));
            if (reply && reply->atom != XCB_ATOM_NONE) {
                atomsByName.insert(wanted[i], reply->atom);
                names.insert(reply->atom, wanted[i]);
            }
        }
        result.push_back(atomsByName.value(wanted[i], XCB_ATOM_NONE));
    }
    return result;
}

QString X11Pasteboard::Private::nameOf(xcb_atom_t atom)
{
    if (const auto it = names.constFind(atom); it != names.cend())
        return *it;
    const Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(reader, xcb_get_atom_name(reader, atom), nullptr));
    if (!reply)
        return {};
    const QString name =
        QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    names.insert(atom, name);
    atomsByName.insert(name, atom);
    return name;
}

xcb_window_t X11Pasteboard::Private::currentOwner()
{
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(reader, xcb_get_selection_owner(reader, atoms.selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_generic_event_t*
X11Pasteboard::Private::waitForEvent(const std::function<bool(const xcb_generic_event_t*)>& matches,
                                     int timeoutMs)
{
    // Only events about our reader window arrive on this connection; others are dropped.
    const qint64 deadline = nowMs() + timeoutMs;
    for (;;) {
        xcb_flush(reader);
        while (xcb_generic_event_t* event = xcb_poll_for_event(reader)) {
            if (matches(event))
                return event;
            std::free(event);
        }
        const qint64 remaining = deadline - nowMs();
        if (xcb_connection_has_error(reader) || remaining <= 0)
            return nullptr;
        pollfd descriptor{xcb_get_file_descriptor(reader), POLLIN, 0};
        ::poll(&descriptor, 1, int(remaining));
    }
}

xcb_timestamp_t X11Pasteboard::Private::serverTime()
{
    // ICCCM: owning with a real timestamp, which a property change on our own window yields.
    xcb_change_property(reader, XCB_PROP_MODE_APPEND, readerWindow, atoms.timeProperty, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    const Reply<xcb_generic_event_t> event(waitForEvent([this](const xcb_generic_event_t* e) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        return (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == readerWindow &&
               notify->atom == atoms.timeProperty;
    }));
    return event ? reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time
                 : xcb_timestamp_t(XCB_CURRENT_TIME);
}

uint32_t X11Pasteboard::Private::clientOfWindowInFront()
{
    xcb_window_t window = XCB_WINDOW_NONE;
    const Reply<xcb_get_property_reply_t> active(xcb_get_property_reply(
        reader, xcb_get_property(reader, 0, root, atoms.activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (active && active->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(active.get()) == 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    if (window == XCB_WINDOW_NONE) {
        // No window manager that names the active window: the window with the input focus.
        const Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(reader, xcb_get_input_focus(reader), nullptr));
        if (focus && focus->focus != XCB_WINDOW_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
            focus->focus != root)
            window = focus->focus;
    }
    return window == XCB_WINDOW_NONE ? 0 : (window & clientMask);
}

bool X11Pasteboard::Private::isOurToolkitsWindow(xcb_window_t window) const
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* toolkit = x11 ? x11->connection() : nullptr;
    return toolkit && (window & clientMask) == (xcb_get_setup(toolkit)->resource_id_base & clientMask);
}

PasteboardItem X11Pasteboard::Private::contentsOfOurToolkit() const
{
    // Qt answers other clients on the main thread, which would be waiting here; its contents
    // are taken from it directly, under the names it offers them as.
    PasteboardItem item;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(
        which == PasteboardSelection::Primary ? QClipboard::Selection : QClipboard::Clipboard);
    if (!data)
        return item;
    for (const QString& type : data->formats()) {
        if (isProtocolType(type))
            continue;
        if (type == PasteboardType::TextPlain) {
            PasteboardItem text;
            text.setText(data->text());
            for (const QString& name : {PasteboardType::TextPlain, PasteboardType::Utf8String,
                                        PasteboardType::String, PasteboardType::Text})
                item.setData(name, text.data(name));
        } else {
            item.setData(type, data->data(type));
        }
    }
    return item;
}

std::optional<QByteArray> X11Pasteboard::Private::takeProperty(qsizetype budget, xcb_atom_t* type)
{
    const auto words = uint32_t(std::min<qsizetype>(budget / 4 + 1, UINT32_MAX / 4));
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        reader,
        xcb_get_property(reader, 1, readerWindow, atoms.property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
        nullptr));
    if (!reply)
        return std::nullopt;
    *type = reply->type;
    if (reply->bytes_after > 0) { // too large to keep
        xcb_delete_property(reader, readerWindow, atoms.property);
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    if (length > budget)
        return std::nullopt;
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

Conversion X11Pasteboard::Private::convert(xcb_atom_t target, qsizetype budget)
{
    xcb_delete_property(reader, readerWindow, atoms.property);
    xcb_convert_selection(reader, readerWindow, atoms.selection, target, atoms.property, XCB_CURRENT_TIME);
    const Reply<xcb_generic_event_t> event(waitForEvent([&](const xcb_generic_event_t* e) {
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
        return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY && notify->requestor == readerWindow &&
               notify->selection == atoms.selection && notify->target == target;
    }));
    if (!event)
        return {};
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE)
        return {Conversion::Result::Refused, {}};
    xcb_atom_t type = XCB_ATOM_NONE;
    std::optional<QByteArray> data = takeProperty(budget, &type);
    if (!data)
        return {Conversion::Result::Refused, {}};
    if (type == atoms.incr) // taking the property told the owner to send the first piece
        return readIncrementally(budget);
    return {Conversion::Result::Data, *data};
}

Conversion X11Pasteboard::Private::readIncrementally(qsizetype budget)
{
    QByteArray data;
    for (;;) {
        const Reply<xcb_generic_event_t> event(waitForEvent([this](const xcb_generic_event_t* e) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            return (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == readerWindow &&
                   notify->atom == atoms.property && notify->state == XCB_PROPERTY_NEW_VALUE;
        }));
        if (!event)
            return {};
        xcb_atom_t type = XCB_ATOM_NONE;
        const std::optional<QByteArray> piece = takeProperty(budget - data.size(), &type);
        if (!piece)
            return {Conversion::Result::Refused, {}};
        if (piece->isEmpty())
            return {Conversion::Result::Data, data};
        data += *piece;
    }
}

bool X11Pasteboard::Private::setOwner(xcb_window_t window, xcb_timestamp_t time)
{
    xcb_set_selection_owner(owner, window, atoms.selection, time);
    // Asked on the same connection, so that the answer comes after the change.
    const Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(owner, xcb_get_selection_owner(owner, atoms.selection), nullptr));
    // Waiting for the reply may have read events that the serving thread has not seen.
    wakeWorker();
    return reply && reply->owner == window;
}

void X11Pasteboard::Private::wakeWorker()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void X11Pasteboard::Private::run()
{
    const int fd = xcb_get_file_descriptor(owner);
    while (!stopping) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(owner)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(owner)) {
            qCWarning(lcPlatformPasteboard) << "the connection of the selection owner broke";
            return;
        }
        xcb_flush(owner);
        const qint64 now = nowMs();
        std::erase_if(transfers,
                      [now](const Transfer& t) { return now - t.startedAt > kTransferLifetimeMs; });
        pollfd descriptors[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        ::poll(descriptors, 2, 1000);
        if (descriptors[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd, &count, sizeof count);
        }
    }
}

void X11Pasteboard::Private::handle(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        serve(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto& clear = *reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        const std::lock_guard lock(mutex);
        // A clear older than our current ownership belongs to an earlier one.
        if (clear.selection == atoms.selection && offer &&
            (clear.time == XCB_CURRENT_TIME || offer->since == XCB_CURRENT_TIME ||
             clear.time >= offer->since)) {
            offer.reset();
            ++changes;
            X11Pasteboard* pasteboard = q;
            QMetaObject::invokeMethod(
                pasteboard, [pasteboard] { emit pasteboard->changed(); }, Qt::QueuedConnection);
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify.state == XCB_PROPERTY_DELETE)
            continueTransfer(notify);
        break;
    }
    default:
        break;
    }
}

void X11Pasteboard::Private::serve(const xcb_selection_request_event_t& request)
{
    std::shared_ptr<const Offer> current;
    {
        const std::lock_guard lock(mutex);
        current = offer;
    }
    // Obsolete clients name no property; the target then serves as one.
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    const bool byTarget =
        current && current->targetClient != 0 && (request.requestor & clientMask) == current->targetClient;
    bool served = false;
    bool dataRead = false;
    if (current && request.selection == atoms.selection && request.owner == ownerWindow &&
        (request.time == XCB_CURRENT_TIME || current->since == XCB_CURRENT_TIME ||
         request.time >= current->since)) {
        if (request.target == atoms.targets) {
            xcb_change_property(owner, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(current->listed.size()), current->listed.data());
            served = true;
        } else if (request.target == atoms.timestamp) {
            xcb_change_property(owner, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER,
                                32, 1, &current->since);
            served = true;
        } else {
            for (const OfferedTarget& target : current->targets) {
                if (target.atom != request.target)
                    continue;
                // TEXT lets the owner choose the encoding; ours is UTF-8.
                const xcb_atom_t type = target.atom == atoms.text ? atoms.utf8String : target.atom;
                if (target.data.size() > chunkSize) {
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(owner, request.requestor, XCB_CW_EVENT_MASK, &events);
                    const auto size = uint32_t(target.data.size());
                    xcb_change_property(owner, XCB_PROP_MODE_REPLACE, request.requestor, property, atoms.incr,
                                        32, 1, &size);
                    transfers.push_back({request.requestor, property, type, target.data, 0,
                                         byTarget && !target.isMarker, nowMs()});
                } else {
                    xcb_change_property(owner, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                                        uint32_t(target.data.size()), target.data.constData());
                    dataRead = !target.isMarker;
                }
                served = true;
                break;
            }
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : xcb_atom_t(XCB_ATOM_NONE);
    xcb_send_event(owner, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(owner);
    if (dataRead && byTarget)
        reportReadByTarget();
}

void X11Pasteboard::Private::continueTransfer(const xcb_property_notify_event_t& event)
{
    const auto it = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (it == transfers.end())
        return;
    // The reader took the last piece: the next one, or an empty one at the end.
    const QByteArray piece = it->data.mid(it->offset, chunkSize);
    xcb_change_property(owner, XCB_PROP_MODE_APPEND, it->requestor, it->property, it->type, 8,
                        uint32_t(piece.size()), piece.constData());
    it->offset += piece.size();
    if (!piece.isEmpty())
        return;
    const bool byTarget = it->byTarget;
    const xcb_window_t requestor = it->requestor;
    transfers.erase(it);
    if (std::none_of(transfers.cbegin(), transfers.cend(),
                     [&](const Transfer& t) { return t.requestor == requestor; })) {
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(owner, requestor, XCB_CW_EVENT_MASK, &none);
    }
    if (byTarget)
        reportReadByTarget();
}

void X11Pasteboard::Private::reportReadByTarget()
{
    X11Pasteboard* pasteboard = q;
    QMetaObject::invokeMethod(
        pasteboard, [pasteboard] { emit pasteboard->readByTarget(); }, Qt::QueuedConnection);
}

std::unique_ptr<X11Pasteboard> X11Pasteboard::open(PasteboardSelection selection, QString* error)
{
    auto d = std::make_unique<Private>();
    if (!d->connect(selection, error))
        return nullptr;
    return std::unique_ptr<X11Pasteboard>(new X11Pasteboard(std::move(d)));
}

X11Pasteboard::X11Pasteboard(std::unique_ptr<Private> p) : d(std::move(p))
{
    d->q = this;
    d->worker = std::thread([this] { d->run(); });
}

X11Pasteboard::~X11Pasteboard() = default;

int X11Pasteboard::changeCount() const
{
    return d->changes;
}

PasteboardItem X11Pasteboard::contents() const
{
    const xcb_window_t currentOwner = d->currentOwner();
    if (currentOwner == XCB_WINDOW_NONE)
        return {};
    if (currentOwner == d->ownerWindow) {
        const std::lock_guard lock(d->mutex);
        if (d->offer)
            return d->written;
    }
    if (d->isOurToolkitsWindow(currentOwner)) {
        d->lastRead = {};
        return d->contentsOfOurToolkit();
    }
    const Conversion targets = d->convert(d->atoms.targets, 64 * 1024);
    if (targets.result != Conversion::Result::Data) {
        qCWarning(lcPlatformPasteboard) << "the owner of the selection did not list its targets";
        return {};
    }
    PasteboardItem item;
    std::vector<xcb_atom_t> listed;
    qsizetype budget = kMaxContentsBytes;
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(targets.data.constData());
    for (qsizetype i = 0; i < targets.data.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
        const QString name = d->nameOf(atoms[i]);
        if (name.isEmpty() || item.hasType(name))
            continue;
        if (isProtocolType(name)) {
            listed.push_back(atoms[i]);
            continue;
        }
        const Conversion conversion = d->convert(atoms[i], budget);
        if (conversion.result == Conversion::Result::NoAnswer) {
            qCWarning(lcPlatformPasteboard) << "the owner of the selection stopped answering";
            break;
        }
        if (conversion.result == Conversion::Result::Data) {
            item.setData(name, conversion.data);
            listed.push_back(atoms[i]);
            budget -= conversion.data.size();
        }
    }
    d->lastRead = item;
    d->lastReadTargets = std::move(listed);
    return item;
}

Status X11Pasteboard::write(const PasteboardItem& item, Marker marker, int* writtenAt)
{
    QStringList types = item.types();
    QList<QByteArray> data;
    for (const auto& format : item.formats())
        data.append(format.second);
    const qsizetype markersFrom = types.size();
    if (marker == Marker::Transient) {
        types << PasteboardType::Transient << PasteboardType::PasswordManagerHint;
        data << QByteArray() << QByteArrayLiteral("secret");
    }
    const std::vector<xcb_atom_t> atoms = d->intern(types);
    auto next = std::make_shared<Offer>();
    for (qsizetype i = 0; i < types.size(); ++i)
        if (atoms[size_t(i)] != XCB_ATOM_NONE)
            next->targets.push_back({atoms[size_t(i)], data[i], i >= markersFrom});
    if (marker == Marker::None && !item.isEmpty() && item == d->lastRead) {
        next->listed = d->lastReadTargets;
    } else {
        for (const OfferedTarget& target : next->targets)
            next->listed.push_back(target.atom);
        next->listed.push_back(d->atoms.targets);
        next->listed.push_back(d->atoms.timestamp);
    }
    next->targetClient = d->clientOfWindowInFront();
    next->since = d->serverTime();
    {
        // In place before we own the selection, so that the first request finds it.
        const std::lock_guard lock(d->mutex);
        d->offer = next;
    }
    if (!d->setOwner(d->ownerWindow, next->since)) {
        const std::lock_guard lock(d->mutex);
        d->offer.reset();
        return Status::failure(
            QCoreApplication::translate("Platform", "The clipboard did not take the contents."), true);
    }
    d->written = item;
    d->writtenAt = ++d->changes;
    if (writtenAt)
        *writtenAt = d->writtenAt;
    if (marker == Marker::None && !item.isEmpty())
        d->askClipboardManagerToSave();
    return Status::success();
}

bool X11Pasteboard::holdsOwnWrite(int writtenAt) const
{
    {
        const std::lock_guard lock(d->mutex);
        if (!d->offer || writtenAt != d->writtenAt || writtenAt != d->changes)
            return false;
    }
    return d->currentOwner() == d->ownerWindow;
}

bool X11Pasteboard::holdsTransientWrite() const
{
    {
        const std::lock_guard lock(d->mutex);
        if (!d->offer || std::none_of(d->offer->targets.cbegin(), d->offer->targets.cend(),
                                      [](const OfferedTarget& target) { return target.isMarker; }))
            return false;
    }
    return d->currentOwner() == d->ownerWindow;
}

Status X11Pasteboard::clear()
{
    {
        const std::lock_guard lock(d->mutex);
        d->offer.reset();
    }
    if (d->currentOwner() == d->ownerWindow)
        d->setOwner(XCB_WINDOW_NONE, d->serverTime());
    d->written = {};
    ++d->changes;
    return Status::success();
}

} // namespace Platform
