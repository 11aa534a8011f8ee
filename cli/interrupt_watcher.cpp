/*
 * SIGINT travels through a pipe to the event loop: the handler writes one byte, the notifier wakes
 * on the read end, and readPipe() emits interrupted(). The pipe and the counter belong to the
 * process, because a signal handler is given no object to work on.
 */
#include "interrupt_watcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<int> interruptCount{0};

// Only async-signal-safe calls in here: a counter and write()/_exit().
void onSigint(int)
{
    if (interruptCount.fetch_add(1) >= 1)
        _exit(130);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(pipeFds[1], &byte, 1);
}

} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent)
    : QObject(parent)
{
    if (pipe(pipeFds) != 0)
        return;
    for (int fd : pipeFds)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    // A full pipe makes write() fail at once instead of blocking inside the handler.
    fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptWatcher::readPipe);

    // Installed last, so the handler cannot run before the pipe exists.
    struct sigaction action = {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

InterruptWatcher::~InterruptWatcher()
{
    signal(SIGINT, SIG_DFL);
}

void InterruptWatcher::readPipe()
{
    char byte = 0;
    if (read(pipeFds[0], &byte, 1) == 1)
        emit interrupted();
}
