// Runs the built kvorcfg as a user would: its own process, its arguments, its environment;
// stdout, stderr and the exit code come back.
#pragma once

#include <cstdint>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kvor::testing {

struct ToolResult {
  int exitCode = -1;  // -1: the program didn't end normally
  std::string out;
  std::string err;
};

// `env` adds to or replaces variables of this process's environment; an empty value removes one.
// `input`, if given, is the program's standard input (a pipe; without it the program inherits
// this process's).
inline ToolResult RunTool(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {},
                          const std::string* input = nullptr) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    if (env.count(var.substr(0, var.find('='))) == 0) vars.push_back(var);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) vars.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStore = {KVORCFG_PATH};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  if (input != nullptr && pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  if (input != nullptr) posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (input != nullptr) {
    close(inPipe[0]);
    // Small texts: the pipe takes them whole before the program reads anything. A program
    // that ends without reading them is no error of the test's (EPIPE, not SIGPIPE).
    std::signal(SIGPIPE, SIG_IGN);
    if (spawned == 0 && !input->empty()) {
      const ssize_t n = write(inPipe[1], input->data(), input->size());
      (void)n;
    }
    close(inPipe[1]);
  }
  if (spawned != 0) throw std::runtime_error("cannot start " + argStore[0]);

  ToolResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Bytes as lower-case hexadecimal digits, as `kvorcfg packets` prints them.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

}  // namespace kvor::testing
