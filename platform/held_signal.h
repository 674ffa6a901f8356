// A signal kept from the calling thread while it does one thing: POSIX only,
// for the Linux layer's writes and the file replacement's alike.
#pragma once

#include <csignal>

#include <pthread.h>
#include <time.h>

// Blocks signal on this thread for its lifetime and takes the one raised
// meanwhile, so that a write it would end the program at fails instead
// (SIGPIPE at a reader gone, SIGXFSZ at a file size limit). The
// disposition, which a child would inherit, stays.
class HeldSignal {
public:
    explicit HeldSignal(int signal) {
        sigemptyset(&signal_);
        sigaddset(&signal_, signal);
        pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, signal) == 1;
        number_ = signal;
    }
    ~HeldSignal() {
        sigset_t pending;
        sigpending(&pending);
        if (!pendingBefore_ && sigismember(&pending, number_) == 1) {
            const timespec noWait = {0, 0};
            sigtimedwait(&signal_, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    HeldSignal(const HeldSignal&) = delete;
    HeldSignal& operator=(const HeldSignal&) = delete;

private:
    sigset_t signal_;
    sigset_t previous_;
    int number_ = 0;
    bool pendingBefore_ = false;
};
