/*
 * Carries termination signals from the handler to the event loop over a socket pair: the handler
 * writes the signal's number as a byte, the notifier wakes readSignal(), and that emits it.
 */
#include "TerminationSignals.h"

#include "Platform/Log.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quillet {

namespace {

// Global because a signal handler gets no object. The handler writes to the first end and the
// second is read; the pair outlives the object and serves the next one.
int pipeEnds[2] = {-1, -1};

void handleSignal(int signalNumber)
{
    // The handler may interrupt code that has yet to read errno.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (pipeEnds[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        Platform::Log::write(QStringLiteral("WARNING: #sigpipe - No pipe for termination signals."));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT})
        ::sigaction(signalNumber, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : {SIGTERM, SIGINT})
        ::sigaction(signalNumber, &action, nullptr);
}

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    // Each byte gives one emission, SIGTERM as 15; the non-blocking read ends the loop once the
    // pair is empty.
    while (::read(pipeEnds[1], &byte, 1) == 1)
        emit terminationRequested(int(byte));
}

} // namespace Quillet
