// The watch over a display being opened (answer_watch.h): a thread that sleeps in one poll of a
// pipe, woken early when the opening is over, and otherwise speaks and ends the process. It writes
// with write() alone and ends with _exit(): the main thread may hold any lock at that moment. Its
// stack is small: the C library keeps a thread's stack for the next thread once it has ended, and
// a full-sized one kept would take the room the sound thread needs where memory is short.
#include "host/window/answer_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace {

constexpr int WAITING_AFTER_MS = 2000;
constexpr int GIVE_UP_AFTER_MS = 10000;

constexpr size_t STACK_BYTES = 128 * 1024;

int64_t monotonic_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// True when woken (the opening is over) before `until`.
bool woken_before(int fd, int64_t until) {
    for (;;) {
        int64_t left = until - monotonic_ms();
        if (left <= 0) {
            return false;
        }
        pollfd wake = {fd, POLLIN, 0};
        int ready = poll(&wake, 1, (int)left);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return true;  // no way to wait: the opening goes unwatched rather than cut short
        }
    }
}

void say(int fd, const char* line, int length) {
    ssize_t written = write(fd, line, (size_t)length);
    (void)written;
}

int line_length(int n, size_t size) {
    return n < 0 ? 0 : n < (int)size ? n : (int)size - 1;
}

}  // namespace

void* answer_watch::watch(void* self) {
    const answer_watch& w = *static_cast<const answer_watch*>(self);
    int fd = w.wake_pipe_[0];
    if (woken_before(fd, w.started_ms_ + WAITING_AFTER_MS)) {
        return nullptr;
    }
    say(w.errors_, w.waiting_line_, w.waiting_length_);
    if (woken_before(fd, w.started_ms_ + GIVE_UP_AFTER_MS)) {
        return nullptr;
    }
    say(w.errors_, w.given_up_line_, w.given_up_length_);
    _exit(1);
}

answer_watch::answer_watch(const char* display) {
    if (pipe2(wake_pipe_, O_CLOEXEC) != 0) {
        wake_pipe_[0] = wake_pipe_[1] = -1;
        return;
    }
    errors_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    waiting_length_ = line_length(
        std::snprintf(waiting_line_, sizeof waiting_line_, "orvantilex: waiting for %s to answer\n", display),
        sizeof waiting_line_);
    given_up_length_ = line_length(std::snprintf(given_up_line_, sizeof given_up_line_,
                                                 "orvantilex: %s has not answered in %d s\n", display,
                                                 GIVE_UP_AFTER_MS / 1000),
                                   sizeof given_up_line_);
    started_ms_ = monotonic_ms();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, STACK_BYTES);
    // No signal goes to the watch: SIGTERM and SIGINT are the main thread's to take.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    // Without a thread to be had the opening goes unwatched, as it always did.
    watching_ = pthread_create(&watcher_, &attributes, watch, this) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
    if (!watching_) {
        end();
    }
}

void answer_watch::end() {
    if (watching_) {
        char byte = 1;
        ssize_t written = write(wake_pipe_[1], &byte, 1);
        (void)written;
        pthread_join(watcher_, nullptr);
        watching_ = false;
    }
    for (int* fd : {&wake_pipe_[0], &wake_pipe_[1], &errors_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}
