// Runs the built kvorcfg as a user would: its own process, its arguments, its environment, its
// current folder; stdout, stderr and the exit code come back.
//
// On Windows (under Wine in CI) the program writes CR LF line ends to files and pipes; RunTool
// checks that every line ends so and gives the text back with LF, so that the same expected
// texts hold for both builds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/Codepage.h"
#else
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>

extern char** environ;
#endif

namespace kvor::testing {

struct ToolResult {
  int exitCode = -1;  // -1: the program didn't end normally
  std::string out;
  std::string err;
};

#ifdef _WIN32

inline unsigned long ProcessId() { return GetCurrentProcessId(); }

// Whether this runs under Wine, where LC_ALL and the other Unix variables of a program's
// environment choose its regional settings.
inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

namespace detail {

// One argument as CommandLineToArgvW reads it back.
inline std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// KVORCFG_PATH is a path of the build machine: under Wine a Unix path, which Wine names on its
// drive for the root folder.
inline std::wstring ProgramPath() {
  const std::string path = KVORCFG_PATH;
  if (!path.empty() && path[0] == '/') {
    using ToDos = wchar_t* (*)(const char*);
    const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos != nullptr) {
      if (wchar_t* dos = toDos(path.c_str())) {
        std::wstring out = dos;
        HeapFree(GetProcessHeap(), 0, dos);
        return out;
      }
    }
  }
  return Utf8ToWide(path);
}

inline bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment with `env` applied, as CreateProcessW takes it.
inline std::wstring EnvironmentBlock(const std::map<std::string, std::string>& env) {
  std::vector<std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) {
      const std::wstring var = p;
      const std::size_t eq = var.find(L'=', 1);  // "=C:=C:\..." names begin with '='
      const std::wstring name = var.substr(0, eq);
      bool replaced = false;
      for (const auto& [n, v] : env) replaced = replaced || SameName(name, Utf8ToWide(n));
      if (!replaced) vars.push_back(var);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) vars.push_back(Utf8ToWide(name + "=" + value));
  }
  std::wstring out;
  for (const std::wstring& v : vars) out += v + L'\0';
  return out + L'\0';
}

inline void ReadAll(HANDLE pipe, std::string* sink) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink->append(buffer, n);
  CloseHandle(pipe);
}

// The text with CR LF turned into LF; a line feed without its CR is a fault of the program.
inline std::string WithoutCr(const std::string& text, const char* stream) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      ADD_FAILURE() << stream << " has a line end without CR at byte " << i << ":\n" << text;
    }
    out += text[i];
  }
  return out;
}

}  // namespace detail

// `env` adds to or replaces variables of this process's environment; an empty value removes one.
// `input`, if given, is the program's standard input (a pipe; without it the program reads
// NUL). `cwd` (UTF-8) is the program's current folder; empty: this process's.
inline ToolResult RunTool(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {},
                          const std::string* input = nullptr, const std::string& cwd = {}) {
  const std::wstring program = detail::ProgramPath();
  std::wstring commandLine = detail::QuotedArgument(program);
  for (const std::string& a : args) commandLine += L" " + detail::QuotedArgument(Utf8ToWide(a));
  std::wstring block = detail::EnvironmentBlock(env);
  const std::wstring folder = Utf8ToWide(cwd);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE in = INVALID_HANDLE_VALUE, inWrite = INVALID_HANDLE_VALUE;
  if (input != nullptr) {
    if (!CreatePipe(&in, &inWrite, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  } else {
    in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, 0, nullptr);
  }

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                     folder.empty() ? nullptr : folder.c_str(), &si, &pi);
  const DWORD error = GetLastError();
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    if (inWrite != INVALID_HANDLE_VALUE) CloseHandle(inWrite);
    throw std::runtime_error("cannot start " + WideToUtf8(program) + ": error " + std::to_string(error));
  }

  std::string out, err;
  std::thread errReader(detail::ReadAll, errRead, &err);
  // The input from a thread of its own: a program may write before it reads. One that ends
  // without reading it all is no error of the test's.
  std::thread writer([&] {
    if (inWrite == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (!input->empty()) WriteFile(inWrite, input->data(), static_cast<DWORD>(input->size()), &written, nullptr);
    CloseHandle(inWrite);
  });
  detail::ReadAll(outRead, &out);
  errReader.join();
  writer.join();
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ToolResult result;
  if (GetExitCodeProcess(pi.hProcess, &code)) result.exitCode = static_cast<int>(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  result.out = detail::WithoutCr(out, "stdout");
  result.err = detail::WithoutCr(err, "stderr");
  return result;
}

// A run of kvorcfg that the test ends itself, as a user's kill or a power cut would: its
// output goes nowhere.
struct RunningTool {
  HANDLE process = nullptr;
};

inline RunningTool StartTool(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  const std::wstring program = detail::ProgramPath();
  std::wstring commandLine = detail::QuotedArgument(program);
  for (const std::string& a : args) commandLine += L" " + detail::QuotedArgument(Utf8ToWide(a));
  std::wstring block = detail::EnvironmentBlock(env);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi{};
  // Under Wine on a loaded machine a start right after a kill is now and then refused by the
  // system; that is no part of what the tests look at, so it is tried again a few times.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) {
      std::fprintf(stderr, "StartTool: CreateProcess refused (error %lu), trying again\n", error);
      Sleep(100);
    }
    started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr, &si, &pi);
    if (!started) error = GetLastError();
  }
  CloseHandle(nul);
  if (!started) throw std::runtime_error("cannot start " + WideToUtf8(program) + ": error " + std::to_string(error));
  CloseHandle(pi.hThread);
  return {pi.hProcess};
}

// Kills the run if it is still running; true when it was.
inline bool KillTool(RunningTool& run) {
  const bool running = WaitForSingleObject(run.process, 0) == WAIT_TIMEOUT;
  if (running) TerminateProcess(run.process, 9);
  WaitForSingleObject(run.process, INFINITE);
  CloseHandle(run.process);
  run.process = nullptr;
  return running;
}

inline void SleepMicroseconds(long long us) { Sleep(static_cast<DWORD>(us / 1000)); }
inline long long NowMicroseconds() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return t.QuadPart * 1000000 / f.QuadPart;
}

#else

inline unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

namespace detail {
// This process's environment with `env` applied: an empty value removes a variable.
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& env) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    if (env.count(var.substr(0, var.find('='))) == 0) vars.push_back(var);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) vars.push_back(name + "=" + value);
  }
  return vars;
}
}  // namespace detail

// Runs `argv` (argv[0] looked up on PATH when it has no '/'). `env` adds to or replaces
// variables of this process's environment; an empty value removes one. `input`, if given, is
// the program's standard input (a pipe; without it the program inherits this process's).
// `cwd` is the program's current folder; empty: this process's.
inline ToolResult RunProgram(const std::vector<std::string>& argvIn,
                             const std::map<std::string, std::string>& env = {},
                             const std::string* input = nullptr, const std::string& cwd = {}) {
  std::vector<std::string> vars = detail::EnvironmentWith(env);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStore = argvIn;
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
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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

#ifdef KVORCFG_PATH
// KVORCFG_EMULATOR, in a build for another architecture: the words that start the emulator, each
// followed by a comma.
#ifndef KVORCFG_EMULATOR
#define KVORCFG_EMULATOR
#endif
// Runs the kvorcfg of this build with `args`; the rest as for RunProgram.
inline ToolResult RunTool(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {},
                          const std::string* input = nullptr, const std::string& cwd = {}) {
  std::vector<std::string> argv = {KVORCFG_EMULATOR KVORCFG_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, env, input, cwd);
}

// A run of kvorcfg that the test ends itself, as a user's kill or a power cut would: its
// output goes nowhere.
struct RunningTool {
  pid_t pid = -1;
};

inline RunningTool StartTool(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> vars = detail::EnvironmentWith(env);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = {KVORCFG_PATH};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argStore[0]);
  return {pid};
}

// Kills the run if it is still running; true when it was.
inline bool KillTool(RunningTool& run) {
  int status = 0;
  const bool running = waitpid(run.pid, &status, WNOHANG) == 0;
  if (running) {
    kill(run.pid, SIGKILL);
    while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  run.pid = -1;
  return running;
}

inline void SleepMicroseconds(long long us) { usleep(static_cast<useconds_t>(us)); }
inline long long NowMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
#endif

#endif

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
