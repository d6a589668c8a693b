#pragma once

#include <QObject>

class QSocketNotifier;

namespace Quillet {

// SIGTERM and SIGINT become a signal on the main thread, through a self-pipe: the handler only
// writes one byte, and the quit request runs in the event loop where saving is safe.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Quillet
