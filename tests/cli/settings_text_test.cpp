// Settings as text, in the process: what export and diff --as-set write, read back as set
// --from reads it onto the settings it was written against, gives the settings it was
// written from; what it can't give back is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/SettingsText.h"
#include "cli/Typist.h"
#include "cli/Window.h"
#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "sample_settings.h"

namespace kvor::cli {
namespace {

Environment Env(const char* separator) {
  Environment env;
  env.decimalSeparator = separator;
  env.startMqt = BuiltInMqtStartValues();
  return env;
}

// What set --from writes for `text` on `base`.
std::vector<std::uint8_t> Applied(const std::string& text, const ControllerSettings& base, const Environment& env) {
  FormState form(env.decimalSeparator);
  OpenInWindow(form, base, env);
  const std::vector<Assignment> assignments = ReadSettingsText(text, "");
  TypeAssignments(form, assignments);
  return WriteConfigImage(Settings);
}

SettingsText Text(const ControllerSettings& base, const ControllerSettings& target, const Environment& env,
                  bool all, int tab = -1) {
  TextRequest request;
  request.all = all;
  request.tab = tab;
  request.secrets = true;
  request.about = all ? "все поля" : "отличия";  // a second line, as export writes it
  return WriteSettingsText(base, target, request, env);
}

// The lines of a text that are no comments.
std::vector<std::string> Assignments(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] != '#') out.push_back(line);
  }
  return out;
}

void SetText(std::uint8_t* field, std::size_t size, const std::string& text) {
  std::fill(field, field + size, 0);
  std::copy(text.begin(), text.end(), field);
}

// Every field changed as far as the window takes it: an input type is "НР" or "НЗ", and only
// one output can be of an "о" type.
ControllerSettings EveryFieldTheWindowTakes() {
  ControllerSettings s = test::EveryFieldChanged();
  s.DI[1].dity = 1;
  s.DI[2].dity = 1;
  s.DO[1].dooc = 0;
  return s;
}

// Files whose typing needs more than one line per field: a stop of 0.1 above a start of 0.0,
// below the default start of 0.1; "П" above "Твыкл<" with a heating step above "Твкл>" (which
// the window can hold, but its "П" resets when chosen); an analog PID source at its top
// setpoint; texts that begin or end with a blank.
std::vector<ControllerSettings> FilesThatTakeCare() {
  std::vector<ControllerSettings> files;
  ControllerSettings s = test::DefaultSettings();
  s.OT[2].ospc = 1;
  s.OT[2].ostc = 0;
  s.OT[6].ospd = 1;
  s.OT[6].ostd = 0;
  s.OT[4].onva = 9;
  s.OT[4].onvo = 3;
  s.OT[4].omeo = 4;
  s.OT[4].opdi = 3;
  s.OT[4].opct = 1;
  s.PID.pdus = 65000;
  s.PID.pdse = 999;
  SetText(s.MQT.mqpw.data(), kShortTextBytes, " pass word ");
  SetText(s.MQT.mqsr.data(), kServerTextBytes, " broker.lan");
  files.push_back(s);
  s = EveryFieldTheWindowTakes();
  s.HEA.hemf = 200;
  s.FST.fsp1 = 1;
  s.PSK.psot = 9;
  files.push_back(s);
  return files;
}

TEST(SettingsText, EveryFieldWrittenGivesTheFileBackByteForByte) {
  std::vector<ControllerSettings> files = FilesThatTakeCare();
  files.insert(files.begin(), {test::DefaultSettings(), EveryFieldTheWindowTakes()});
  for (const char* separator : {".", ","}) {
    const Environment env = Env(separator);
    const ControllerSettings defaults = StartSettings(env);
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE("file " + std::to_string(i) + ", separator " + separator);
      for (const bool all : {true, false}) {
        const SettingsText t = Text(defaults, files[i], env, all);
        EXPECT_EQ(t.warnings, std::vector<std::string>{});
        EXPECT_EQ(Applied(t.text, defaults, env), WriteConfigImage(files[i])) << t.text;
        for (const std::string& line : Assignments(t.text)) {
          EXPECT_EQ(line.find(','), std::string::npos) << "a number with the locale's comma: " << line;
        }
      }
    }
  }
}

TEST(SettingsText, EveryFileOfTheCorpusComesBackOrItsExportSaysWhatWont) {
  // The window has no item for an input type 2 or 3, nor two outputs of an "о" type.
  const std::map<std::string, std::vector<std::string>> cant = {
      {"every-field-changed.kcfg",
       {"строка 269: set --from её не примет: DO1.dooc: значение 1 не сохраняется: окно превращает его в 0",
        "строка 283: set --from её не примет: DI2.dity: 2 — нет среди значений списка (см. kvorcfg set --help)",
        "строка 284: set --from её не примет: DI3.dity: 3 — нет среди значений списка (см. kvorcfg set --help)"}},
  };
  const Environment env = Env(".");
  const ControllerSettings defaults = StartSettings(env);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KVOR_CONFIG_CORPUS)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ControllerSettings file = defaults;
    ParseConfig(file, image.data(), static_cast<std::int64_t>(image.size()));
    const SettingsText t = Text(defaults, file, env, true);
    const auto expected = cant.find(name);
    if (expected == cant.end()) {
      EXPECT_EQ(t.warnings, std::vector<std::string>{});
      EXPECT_EQ(Applied(t.text, defaults, env), WriteConfigImage(file));
    } else {
      EXPECT_EQ(t.warnings, expected->second) << t.text;
      EXPECT_THROW(Applied(t.text, defaults, env), AssignmentRefused);
    }
    ++files;
  }
  EXPECT_GE(files, 2);
}

TEST(SettingsText, TheDefaultsGiveNoLine) {
  const Environment env = Env(",");
  const SettingsText t = Text(StartSettings(env), StartSettings(env), env, false);
  EXPECT_EQ(t.text,
            "# kvorcfg " KVOR_VERSION ", строки TAG=TEXT для kvorcfg set --from; десятичный разделитель «.»\n"
            "# отличия\n");
  EXPECT_EQ(t.warnings, std::vector<std::string>{});
}

TEST(SettingsText, OneTabOfAFileAppliedToAnotherChangesThatTabAlone) {
  const Environment env = Env(",");
  const ControllerSettings a = StartSettings(env), b = EveryFieldTheWindowTakes();
  for (const auto& [from, onto] : {std::pair{a, b}, std::pair{b, a}}) {
    for (int tab = 0; tab < 9; ++tab) {
      SCOPED_TRACE("tab " + std::to_string(tab) + (&from == &a ? " of the defaults" : " of the other file"));
      const SettingsText t = Text(StartSettings(env), from, env, false, tab);
      EXPECT_EQ(t.warnings, std::vector<std::string>{});
      ControllerSettings expected = onto;
      for (const RecordField& f : AllFields()) {
        if (PageOfField(f) == tab) {
          SetBytes(RecordOf(expected, f.group, f.record), *f.field, BytesOf(RecordOf(from, f.group, f.record), *f.field),
                   f.field->size);
        }
      }
      EXPECT_EQ(Applied(t.text, onto, env), WriteConfigImage(expected)) << t.text;
    }
  }
}

TEST(SettingsText, TheLinesThatTurnOneFileIntoAnother) {
  const Environment env = Env(".");
  const ControllerSettings a = StartSettings(env), b = EveryFieldTheWindowTakes();
  for (const auto& [from, into] : {std::pair{a, b}, std::pair{b, a}}) {
    const SettingsText t = Text(from, into, env, false);
    EXPECT_EQ(t.warnings, std::vector<std::string>{});
    EXPECT_EQ(Applied(t.text, from, env), WriteConfigImage(into));
  }
  // A line for each field that differs, and those that typing it needs: a value of an end
  // condition chooses its condition, which the series' own one then follows; "х" above "Твыкл<"
  // puts "Твкл>" back to "х", which the heating step then follows.
  ControllerSettings c = a;
  c.OT[1].opct = 50;
  c.OT[3].onva = 2;
  c.OT[3].onvo = 4;
  ControllerSettings d = c;
  d.OT[3].onva = 9;
  d.FST.fstk = 955;
  EXPECT_EQ(Assignments(Text(a, c, env, false).text),
            (std::vector<std::string>{"OT2.opct=50", "OT2.omeo=1", "OT4.onva=2", "OT4.onvo=4"}));
  EXPECT_EQ(Assignments(Text(c, d, env, false).text),
            (std::vector<std::string>{"fstk=95.5", "OT4.onva=9", "OT4.onvo=4"}));
  EXPECT_EQ(Applied(Text(c, d, env, false).text, c, env), WriteConfigImage(d));
}

TEST(SettingsText, WhatTheWindowCantTakeIsNamed) {
  const Environment env = Env(".");
  const ControllerSettings defaults = StartSettings(env);
  ControllerSettings s = defaults;
  s.DI[0].dity = 5;   // taken unchecked from a file; the list has two items
  s.FST.fsno = 0;     // a series number of 0 selects nothing
  s.OT[0].onva = 0;   // "х": the window takes "Твкл>" as "х" too
  s.OT[0].onvo = 2;
  SetText(s.MQT.mqlm.data(), kShortTextBytes, "still");
  s.MQT.mqlm[8] = 'x';  // behind the text's zero byte, which the window doesn't show
  SetText(s.MQT.mqsr.data(), kServerTextBytes, "host~name");
  const SettingsText t = Text(defaults, s, env, false);
  EXPECT_EQ(t.warnings,
            (std::vector<std::string>{
                "строка 5: set --from её не примет: FST.fsno: 0 — нет среди значений списка (см. kvorcfg set --help)",
                "строка 9: set --from её не примет: OT1.onvo: значение 2 не сохраняется: окно превращает его в 0",
                "строка 12: set --from её не примет: DI1.dity: 5 — нет среди значений списка (см. kvorcfg set --help)",
                "строка 15: set --from её не примет: не принято MQT.mqsr (\"Сервер MQTT (брокер)\", \"host~name\"): "
                "Недопустимый символ «~». Допустимы латинские буквы, цифры, пробел и знаки "
                "!\"#$%&'()*+,-./:;<=>?@[\\]^_` — не больше 28 символов",
                "MQT.mqlm: set --from этого текста даст другие байты (окно их не показывает), чем \"still\""}))
      << t.text;
}

TEST(SettingsText, BadLinesAreNamedByTheirNumber) {
  const struct {
    std::string line;
    std::string says;
  } cases[] = {
      {"fstk 95.5", "t.txt, строка 3: не в виде TAG=TEXT (сама строка не выводится"},
      {"=95.5", "t.txt, строка 3: не в виде TAG=TEXT"},
      {"fstq=1", "t.txt, строка 3: fstq: нет такого поля (см. kvorcfg set --help)"},
      {"pshi=1", "t.txt, строка 3: pshi: этот тег есть в нескольких группах"},
      {"OT9.oper=1", "t.txt, строка 3: OT9.oper: записи группы OT нумеруются от 1 до 8"},
      {"nma1=" + std::string(kMaxTextLineBytes, 'x'), "t.txt, строка 3: длиннее 4096 байт"},
      {"# " + std::string(100 * 1024, '#'), "t.txt, строка 3: длиннее 4096 байт"},
      {"nma1=\xD0\xA3\xCF", "t.txt, строка 3: не текст UTF-8"},
      {std::string("mqlw=a\0b", 8), "t.txt, строка 3: нулевой символ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      ReadSettingsText("# a comment\r\nfstk=95.5\r\n" + c.line + "\r\n", "t.txt");
      ADD_FAILURE() << "taken";
    } catch (const CliError& e) {
      EXPECT_EQ(e.code, kExitUsage);
      EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << e.message;
    }
  }
  // A mark of UTF-8 first, blanks around the tag, comments, blank lines and line ends of either
  // kind; the text after "=" exactly as it is.
  const std::vector<Assignment> read =
      ReadSettingsText("\xEF\xBB\xBF# notes\n\n  fstk = 95.5\r\n\t# more\n mqlw= my net \nOT3.oper=20", "");
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].name, "fstk");
  EXPECT_EQ(read[0].text, " 95.5");
  EXPECT_EQ(read[0].line, 3);
  EXPECT_EQ(read[1].text, " my net ");
  EXPECT_EQ(read[2].target.record, 2);
  EXPECT_EQ(read[2].line, 6);
}

}  // namespace
}  // namespace kvor::cli
