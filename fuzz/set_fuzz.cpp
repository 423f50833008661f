// libFuzzer target for `kvorcfg set`: the input is its assignments, one TAG=TEXT a line (a first
// line of digits is its --series), given on the command line or, by the first byte, as the text
// of --from. Whatever set accepts and writes must read back unchanged: opened and saved once
// more without a change, the file stays the same byte for byte; and its export gives it back:
// export --all --secrets warns of nothing, and set --from of that text on the defaults writes
// the same file. A refusal is a CliError; anything else that escapes is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/Args.h"
#include "cli/Tool.h"
#include "cli/SettingsText.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "settings/Def_global.h"

namespace {

using namespace kvor;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "set_fuzz: %s\n", what);
  std::abort();
}

// A folder of this process's in memory where there is one: the saves flush every file.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    dir += "/kvor-set-fuzz-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) Fail("no folder");
    return dir;
  }();
  return folder;
}

std::vector<std::uint8_t> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunSet(const std::vector<std::string>& args, const cli::Environment& env) {
  try {
    return cli::Run(args, env);
  } catch (const cli::CliError& e) {
    return e.code;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = Folder();
  // Piece by piece: GCC 12 warns (-Wrestrict) about its own operator+ here.
  std::string in = dir, out = dir, again = dir, text = dir;
  in += "/in.kcfg";
  out += "/out.kcfg";
  again += "/again.kcfg";
  text += "/text.txt";
  cli::Environment env;
  env.decimalSeparator.assign(1, size > 0 && (data[0] & 1) ? ',' : '.');
  env.startMqt = BuiltInMqtStartValues();
  ControllerSettings defaults{};
  defaults.MQT = BuiltInMqtStartValues();
  ResetToDefaults(defaults);
  static const bool written = [&] {
    const std::vector<std::uint8_t> image = WriteConfigImage(defaults);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return true;
  }();
  (void)written;

  std::vector<std::string> args = {"set", in, "-o", out};
  const std::string input(reinterpret_cast<const char*>(data), size);
  const bool fromText = size > 0 && (data[0] & 2);
  std::string lines;
  std::size_t at = size > 0 ? 1 : 0;
  bool first = true;
  while (at < input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(at, end - at);
    at = end + 1;
    // A command line can't hold a zero character: an argument ends at it.
    if (!fromText) line = line.substr(0, line.find('\0'));
    if (first && !line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
      args.insert(args.end(), {"--series", line});
    } else if (fromText) {
      lines += line + "\n";
    } else if (line.find('=') != std::string::npos && line[0] != '-') {
      args.push_back(line);  // only assignments: no option may name another file
    }
    first = false;
  }
  if (fromText) {
    std::ofstream(text, std::ios::binary) << lines;
    args.insert(args.end(), {"--from", text});
  }
  std::remove(out.c_str());
  if (RunSet(args, env) != cli::kExitOk) return 0;

  const std::vector<std::uint8_t> saved = Read(out);
  if (saved.size() != kFileBytes) Fail("set wrote a file that is not as long as every configuration file");
  // Opened and saved again without a change: the same file.
  std::remove(again.c_str());
  if (RunSet({"set", out, "-o", again}, env) != cli::kExitOk) Fail("a file that set wrote can't be set again");
  if (Read(again) != saved) Fail("a file that set wrote reads back otherwise");

  // Its export, read back onto the defaults: the same file.
  ControllerSettings settings = defaults;
  ParseConfig(settings, saved.data(), static_cast<std::int64_t>(saved.size()));
  cli::TextRequest request;
  request.all = true;
  request.secrets = true;
  const cli::SettingsText exported = cli::WriteSettingsText(defaults, settings, request, env);
  if (!exported.warnings.empty()) Fail("export can't give back a file that set wrote");
  std::ofstream(text, std::ios::binary) << exported.text;
  std::remove(again.c_str());
  if (RunSet({"set", in, "-o", again, "--from", text}, env) != cli::kExitOk) Fail("set refuses the export of its own file");
  if (Read(again) != saved) Fail("the export of a file that set wrote gives another file");
  return 0;
}
