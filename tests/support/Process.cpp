/*
 * Runs a child program and hands back what it wrote and how it ended. RunProcess lays out
 * arguments and environment, forks, then reads two pipes until the child's ends are closed and
 * waits for it. The ProcessResult it fills is split later by Lines, which leaves out empty lines.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace br::test {

std::vector<std::string> ProcessResult::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

std::string GameBinary() {
#ifdef BR_BINARY_DIR
    return std::string(BR_BINARY_DIR) + "/blockroll";
#else
    return "blockroll";
#endif
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env) {
    // Everything the child needs is made before the fork: the suite runs games from several
    // threads at once, and a child that allocated could wait forever on a lock another thread held
    // at the moment of the fork. After it the child only redirects and executes.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const auto& e : env) {
        if (e.find('=') == std::string::npos) continue;  // not NAME=value
        // The '=' stays in the compared prefix, so setting A=1 replaces A=0 but leaves AB=0 alone.
        const std::string name = e.substr(0, e.find('=') + 1);
        auto same = std::find_if(environment.begin(), environment.end(),
                                 [&](const std::string& v) { return v.compare(0, name.size(), name) == 0; });
        if (same != environment.end()) *same = e;
        else environment.push_back(e);
    }
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    ProcessResult r;
    // exitCode is still -1 here, which tells a caller that nothing ran.
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached when execve fails; _exit skips the exit handlers copied from the parent.
        _exit(127);
    }
    // The parent must drop its write ends, or read would not report the end of the output after
    // the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buf[4096];
    // Both pipes are drained together; reading one to its end first could leave the child stuck on
    // the other, full one.
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal maps above 128: SIGKILL, 9, gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace br::test
