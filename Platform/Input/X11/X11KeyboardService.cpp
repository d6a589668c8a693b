/*
 * Carries the calls of the main thread to the X11 worker and the worker's reports back. Each call
 * that needs the display blocks until the worker's thread has run it; events and hot key presses
 * come back as queued calls, so the handler and the hot key actions run on this object's thread.
 * The constructor settles the availability once, and later calls go by it. The application in
 * front, the layout and the hold state are read straight from X11SharedState, without a thread
 * change. A held-back key passes through deliver, which claims it, asks the handler and settles it
 * before the verdict goes back.
 */
#include "X11KeyboardService.h"

#include "InputLog.h"
#include "Platform/Input/VirtualKey.h"
#include "X11KeyboardWorker.h"
#include "X11SharedState.h"

#include <QCoreApplication>
#include <QGuiApplication>

Q_LOGGING_CATEGORY(lcPlatformInput, "quillet.platform.input", QtWarningMsg)

namespace Platform {

// The worker's calls are short, and it never waits for this thread, so this never hangs.
template <typename F> auto X11KeyboardService::onWorker(F&& work)
{
    // The work must return a value that can be default-constructed, so calls with nothing to
    // report return true.
    decltype(work()) result{};
    // The caller waits here, so the work may capture its locals by reference. Called from the
    // worker's own thread this would deadlock.
    QMetaObject::invokeMethod(
        m_worker, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

X11KeyboardService::X11KeyboardService(HoldBackTimeouts timeouts)
    : m_shared(std::make_unique<X11SharedState>())
{
    m_thread.setObjectName(QStringLiteral("X11 keyboard"));
    m_worker = new X11KeyboardWorker(
        m_shared.get(),
        [this](const InputEvent& event, std::shared_ptr<HeldKey> held, std::function<void(bool)> verdict) {
            deliver(event, std::move(held), std::move(verdict));
        },
        [this](int id) {
            // The action is looked up when the queued call runs, not when the key is pressed, so a
            // hot key unregistered in between does nothing.
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    const auto it = m_hotKeys.constFind(id);
                    if (it != m_hotKeys.cend() && it->second)
                        it->second();
                },
                Qt::QueuedConnection);
        },
        timeouts, QGuiApplication::desktopFileName(), QCoreApplication::applicationPid());
    // The move comes before open(), so the connection and the socket notifier are made on the
    // thread that uses them.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    m_availability = onWorker([this] { return m_worker->open(); });
}

X11KeyboardService::~X11KeyboardService()
{
    // The worker is closed and deleted on its own thread, where its notifier lives. This needs a
    // running event loop, so quit() comes after it.
    onWorker([this] {
        m_worker->close();
        delete m_worker;
        return true;
    });
    m_thread.quit();
    m_thread.wait();
}

// Runs on the X11 thread. A held-back key that the X11 thread already let go reaches the
// handler as not consumable; one that it let go while the handler judged it is reported again
// as gone through; so the handler never believes it consumed a key that went through.
void X11KeyboardService::deliver(const InputEvent& event, std::shared_ptr<HeldKey> held,
                                 std::function<void(bool)> verdict)
{
    QMetaObject::invokeMethod(
        this,
        [this, event, held, verdict] {
            InputEvent judged = event;
            judged.key.consumable = held && held->claim();
            const bool consume = m_handler ? m_handler(judged) : false;
            // Ordinary keys and mouse presses have no `held`, so they end here; there is no
            // verdict to give.
            if (!judged.key.consumable)
                return;
            // When settle() fails, the key has already gone through. Only a handler that wanted to
            // consume it must hear of that. The handler is tested again because it may have called
            // stopWatching() while it judged.
            if (held->settle()) {
                verdict(consume);
            } else if (consume && m_handler) {
                judged.type = InputEvent::Type::HeldKeyWentThrough;
                judged.key.consumable = false;
                m_handler(judged);
            }
        },
        Qt::QueuedConnection);
}

Status X11KeyboardService::startWatching(EventHandler handler)
{
    if (!m_availability.trusted)
        return Status::failure(m_availability.explanation);
    // The handler is set before the worker starts to watch, so the first event finds it.
    // stopWatching() goes the other way round.
    m_handler = std::move(handler);
    onWorker([this] {
        m_worker->setWatching(true);
        return true;
    });
    return Status::success();
}

void X11KeyboardService::stopWatching()
{
    onWorker([this] {
        m_worker->setWatching(false);
        return true;
    });
    // Events still queued now find no handler; a held-back key among them gets the verdict false
    // and goes through.
    m_handler = nullptr;
}

Status X11KeyboardService::setTriggerCharacters(const QStringList& characters)
{
    // Without a usable keyboard an empty list still succeeds, since there is nothing to hold back.
    if (!m_availability.trusted)
        return characters.isEmpty() ? Status::success() : Status::failure(m_availability.explanation);
    return onWorker([&] { return m_worker->setTriggerCharacters(characters); });
}

std::optional<int> X11KeyboardService::registerHotKey(const KeyChord& chord, HotKeyAction action,
                                                      Status* status)
{
    if (!m_availability.trusted) {
        if (status)
            *status = Status::failure(m_availability.explanation);
        return std::nullopt;
    }
    const std::optional<int> id = onWorker([&] { return m_worker->registerHotKey(chord, status); });
    // A press that comes before this insert is not lost: its report is queued to this thread and
    // runs after this method.
    if (id)
        m_hotKeys.insert(*id, {chord, std::move(action)});
    return id;
}

void X11KeyboardService::unregisterHotKey(int id)
{
    // The entry goes first, so a press already queued finds no action. An unknown id costs no call
    // to the worker.
    if (!m_hotKeys.remove(id))
        return;
    onWorker([&] {
        m_worker->unregisterHotKey(id);
        return true;
    });
}

bool X11KeyboardService::isHotKeyRegistered(const KeyChord& chord) const
{
    return std::any_of(m_hotKeys.cbegin(), m_hotKeys.cend(),
                       [&](const auto& hotKey) { return hotKey.first == chord; });
}

Status X11KeyboardService::postKey(const KeyChord& chord, KeyPostTarget target)
{
    return postKeys({chord}, target);
}

Status X11KeyboardService::postKeys(const QList<KeyChord>& chords, KeyPostTarget target)
{
    if (!m_availability.trusted)
        return Status::failure(m_availability.explanation);
    return onWorker([&] { return m_worker->postKeys(chords, target); });
}

bool X11KeyboardService::holdUserInput(std::chrono::milliseconds bound)
{
    return m_availability.trusted && onWorker([&] { return m_worker->holdUserInput(bound); });
}

void X11KeyboardService::releaseUserInput()
{
    // The shared flag spares the blocking call when nothing is held.
    if (m_availability.trusted && m_shared->holding())
        onWorker([this] {
            m_worker->releaseUserInput();
            return true;
        });
}

bool X11KeyboardService::isHoldingUserInput() const
{
    return m_shared->holding();
}

QString X11KeyboardService::frontmostApplicationId() const
{
    return m_shared->frontmost();
}

std::optional<KeyChord> X11KeyboardService::keyForCharacter(const QString& character) const
{
    return m_shared->keyForCharacter(character);
}

QString X11KeyboardService::keyName(quint16 keyCode) const
{
    // The layout's own name wins; the fixed table serves keys that the layout leaves unnamed.
    const QString name = m_shared->names().value(keyCode);
    return name.isEmpty() ? VirtualKeyTable::fixedName(keyCode) : name;
}

} // namespace Platform
