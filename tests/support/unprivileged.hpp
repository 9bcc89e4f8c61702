// Running a piece of a test as an ordinary user, so that permission cases hold under root too.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace test_support {

// Runs fn as an ordinary user and returns what it returned: root reads and writes everything,
// so permission cases run in a child that has given root up (uid and gid 65534).
inline std::string unprivileged(const std::function<std::string()>& fn) {
    if (::geteuid() != 0) {
        return fn();
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        const std::string got = dropped ? fn() : "setuid";
        const auto written = ::write(fds[1], got.data(), got.size());
        ::_exit(written == static_cast<ssize_t>(got.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got;
}

}  // namespace test_support
