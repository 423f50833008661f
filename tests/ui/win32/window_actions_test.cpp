// The window's actions in the real Win32 window: the cases written once for any window and
// those for a real window (window_cases.h), acted out on its controls with the messages a
// user's mouse and keyboard produce (a click on the tab, on the button, on the item of the
// opened list), and what only this window has: the result picture and its tooltip as drawn,
// the real common dialogs and message boxes answered from a timer, the end of the session.
#include <gtest/gtest.h>


#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "link/hid_common.h"
#include "settings/Def_global.h"
#include "ui/From_data_to_edit.h"
#include "ui/Kvor_config_actions.h"
#include "ui/Layout.h"
#include "platform/UserFolders.h"
#include "ui/Pressure_calibration.h"
#include "win32_harness.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

namespace kvor {
namespace {

using C = Control;
using namespace win32;

// Every scripted answer is asked for.
class Win32Actions : public Win32WindowTest {
 protected:
  explicit Win32Actions(bool everyPageMade = true) : Win32WindowTest(everyPageMade) {}
  ~Win32Actions() override {
    harness->CloseOpenList();
    ExpectEveryScriptedAnswerTaken(*harness);
  }
};

// The same cases on the window as it starts, where only the open page's controls are made and
// every other page's come when the case first opens or needs it: the same results.
class Win32ActionsOnPagesNotMade : public Win32Actions {
 protected:
  Win32ActionsOnPagesNotMade() : Win32Actions(false) {}
};

#define KVOR_WINDOW_CASE(name) \
  TEST_F(Win32Actions, name) { window_cases::name(*harness); } \
  TEST_F(Win32ActionsOnPagesNotMade, name) { window_cases::name(*harness); }

KVOR_WINDOW_CASES(KVOR_WINDOW_CASE)
KVOR_REAL_WINDOW_CASES(KVOR_WINDOW_CASE)

// ----- what only the real window has

// The colours of the result picture as drawn on the screen.
std::vector<COLORREF> PictureColours(TForm1& w) {
  HWND image = w.Window(C::Image1);
  RedrawWindow(image, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RECT r;
  GetClientRect(image, &r);
  std::vector<COLORREF> colours;
  HDC dc = GetDC(image);
  for (int y = 1; y < r.bottom; y += 3) {
    for (int x = 1; x < r.right; x += 3) {
      const COLORREF c = GetPixel(dc, x, y);
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
  }
  ReleaseDC(image, dc);
  return colours;
}

TEST_F(Win32Actions, TheReasonOfAFailedSendIsTheToolTipOfTheResultPicture) {
  harness->Sender().answers.push_back(LinkError::ReportRefused);
  window->SetChecked(C::RadioButton2, true);
  window->SetActivePage(7);
  ASSERT_EQ(PictureColours(*window).size(), 1u);  // empty: the panel's colour only
  harness->Click(C::Button5);
  EXPECT_EQ(window->ShownPicture(), Picture::Failure);
  EXPECT_GT(PictureColours(*window).size(), 2u);  // the face is drawn
  EXPECT_EQ(harness->ShownHint(C::Image1),
            "Доставлено 0 из 1 отчёта\r\n"
            "Отчёт 1 из 1 (PID, вкладка «ПИД»): контроллер не принял данные.\r\n"
            "Не доставлена вкладка «ПИД».\r\n"
            "Контроллер: /dev/hidraw0, порт 1-0.");

  // The reason goes with the picture.
  harness->Timer1Elapses();
  EXPECT_EQ(window->ShownPicture(), Picture::None);
  EXPECT_EQ(PictureColours(*window).size(), 1u);
  EXPECT_EQ(harness->ShownHint(C::Image1), "");
}

// The mark of a value that differs from its default: a small triangle over the corner of its
// control, above it, that the mouse goes through; nothing moves or changes its size.
TEST_F(Win32Actions, AMarkSitsOverTheCornerOfItsControlAndMovesNothing) {
  harness->ShowPageOf(C::Edit14);
  const auto places = [this] {
    std::vector<RECT> out;
    for (const ControlSpec& spec : WindowLayout()) {
      RECT r{};
      if (spec.id != C::None && spec.kind != ControlKind::Page) GetWindowRect(W(spec.id), &r);
      out.push_back(r);
    }
    return out;
  };
  const std::vector<RECT> before = places();
  harness->Type(C::Edit14, "88,8");
  HWND edit = W(C::Edit14);
  HWND mark = window->Mark(C::Edit14);
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(IsWindowVisible(mark));
  EXPECT_EQ(GetParent(mark), GetParent(edit));
  RECT markRect, editRect;
  GetWindowRect(mark, &markRect);
  GetWindowRect(edit, &editRect);
  EXPECT_EQ(markRect.left, editRect.left);
  EXPECT_EQ(markRect.top, editRect.top);
  EXPECT_EQ(markRect.right - markRect.left, window->Scaled(7));
  EXPECT_EQ(SendMessageW(mark, WM_NCHITTEST, 0, MAKELPARAM(markRect.left + 1, markRect.top + 1)), HTTRANSPARENT);
  EXPECT_EQ(GetWindow(mark, GW_HWNDPREV), nullptr) << "the mark is not above its control";
  // A triangle: the corner itself, not the opposite one.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(mark, region), ERROR);
  EXPECT_TRUE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, window->Scaled(7) - 1, window->Scaled(7) - 1));
  DeleteObject(region);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWL_STYLE) & WS_CLIPSIBLINGS, WS_CLIPSIBLINGS);
  // On the screen, after the control has painted itself again.
  RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  Pump(*window);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, markRect.left + 1, markRect.top + 1), RGB(0, 102, 204));
  ReleaseDC(nullptr, screen);
  const std::vector<RECT> after = places();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_TRUE(EqualRect(&after[i], &before[i])) << ControlName(WindowLayout()[i].id);
  }

  harness->Type(C::Edit14, "99,1");
  EXPECT_FALSE(IsWindowVisible(mark));
  EXPECT_FALSE(window->Marked(C::Edit14));
}

// Windows ending the session asks as closing does.
TEST_F(Win32Actions, TheEndOfTheSessionAsksAboutChangedValues) {
  EXPECT_EQ(SendMessageW(window->Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);  // nothing changed
  harness->Type(C::Edit14, "88,8");
  harness->Dialogs().saveChangesAnswers.push_back(SaveChoice::Cancel);
  EXPECT_EQ(SendMessageW(window->Handle(), WM_QUERYENDSESSION, 0, 0), FALSE);
  harness->Dialogs().saveChangesAnswers.push_back(SaveChoice::DontSave);
  EXPECT_EQ(SendMessageW(window->Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(harness->Dialogs().questions.size(), 2u);
}

// The menu key opens a value's context menu too; an edit box keeps its editing entries below
// the values.
TEST_F(Win32Actions, TheMenuKeyOpensAValuesMenuWithTheEditingEntries) {
  harness->Type(C::Edit14, "88,8");
  std::vector<MenuAnswer::Entry> entries;
  MenuAnswer answer([&entries](HWND, HMENU menu) {
    for (const auto& [position, e] : MenuAnswer::Entries(menu)) entries.push_back(e);
    EndMenu();
    return true;
  });
  PressKeys(*window, {VK_APPS});
  EXPECT_TRUE(PumpUntil(*window, [&answer] { return answer.Answered(); }));
  ASSERT_GE(entries.size(), 7u);
  EXPECT_EQ(entries[0].label, "Значение по умолчанию: 99,1");
  EXPECT_TRUE(entries[0].enabled);
  std::vector<std::string> editing;
  for (std::size_t i = 1; i < entries.size(); ++i) editing.push_back(entries[i].label);
  EXPECT_EQ(editing, (std::vector<std::string>{"Отменить", "Вырезать", "Копировать", "Вставить", "Удалить",
                                               "Выделить все"}));
  EXPECT_EQ(window->Text(C::Edit14), "88,8");
}

TEST_F(Win32Actions, AnErrorEscapingAnActionIsShownAndTheWindowGoesOn) {
  FailingLink failing;
  window->SetControllerLink(&failing);
  std::vector<std::string> shown;
  std::string title;
  ModalAnswer answer([&](HWND box) {
    shown = StaticTexts(box);
    title = TextOf(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  harness->Click(C::Button5);
  EXPECT_TRUE(PumpUntil(*window, [&answer] { return answer.Answered(); }, 5000));
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Сбой передачи"), shown.end());
  EXPECT_EQ(title, "КВОР конфигуратор 1.07");
  EXPECT_EQ(window->ShownPicture(), Picture::None);  // cleared before the send, then nothing
  EXPECT_FALSE(window->Timer1Running());
  EXPECT_TRUE(IsWindowEnabled(window->Window(C::Button5)));

  window->SetControllerLink(&harness->Sender());
  harness->Click(C::Button5);
  EXPECT_EQ(window->ShownPicture(), Picture::Success);
}

// The real question which controller, answered as a user answers it.
TEST_F(Win32Actions, TheQuestionWhichControllerListsThemAndTakesTheOneChosen) {
  window->SetDialogs(nullptr);
  const std::vector<std::string> rows = {"«Plenvokar-O.D. <KVOR> », порт 1-1",
                                         "«Plenvokar-O.D. <KVOR> », порт 1-2, серийный номер B-7"};
  std::vector<std::string> listed;
  std::string title;
  ModalAnswer pick([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, kControllerListId);
    if (list == nullptr) return false;
    title = TextOf(dialog);
    const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t text[256] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(WideToUtf8(text));
    }
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  EXPECT_EQ(window->ChooseController(kChooseControllerQuestion, rows), std::optional<std::size_t>(1));
  EXPECT_TRUE(pick.Answered());
  EXPECT_EQ(title, kChooseControllerTitle);
  EXPECT_EQ(listed, rows);

  ModalAnswer cancel([](HWND dialog) {
    if (GetDlgItem(dialog, kControllerListId) == nullptr) return false;
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  EXPECT_EQ(window->ChooseController(kChooseControllerQuestion, rows), std::nullopt);
  EXPECT_TRUE(cancel.Answered());
}

// The real save and open dialogs and the real overwrite question, answered from a timer as a
// user answers them: the name typed, the button pressed.
class Win32RealDialogs : public Win32Actions {
 protected:
  Win32RealDialogs() { window->SetDialogs(nullptr); }

  // The file dialog's name box gets `path` and its OK button is pressed.
  static bool AnswerFileDialog(HWND dialog, const std::string& path) {
    HWND name = GetDlgItem(dialog, edt1);
    if (name == nullptr) {
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      if (HWND box = GetDlgItem(dialog, cmb13); box == nullptr) {
      } else if (ClassOf(box) == WC_COMBOBOXEXW) {
        name = reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETEDITCONTROL, 0, 0));
      } else if (GetComboBoxInfo(box, &info)) {
        name = info.hwndItem;
      }
    }
    if (name == nullptr) return false;
    SetWindowTextW(name, Utf8ToWide(path).c_str());
    // Posted: what the dialog asks in turn comes up after this answer, not inside it.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return true;
  }
  static bool IsMessageBox(HWND dialog) { return GetDlgItem(dialog, edt1) == nullptr && GetDlgItem(dialog, cmb13) == nullptr; }
  // The button of that caption somewhere in the dialog, clicked; false when there is none.
  static bool ClickButtonNamed(HWND dialog, const std::string& caption) {
    HWND button = ButtonNamed(dialog, caption);
    if (button == nullptr) return false;
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
  }
  static HWND ButtonNamed(HWND dialog, const std::string& caption) {
    struct Search {
      std::wstring caption;
      HWND found = nullptr;
    } search{Utf8ToWide(caption)};
    EnumChildWindows(
        dialog,
        [](HWND w, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (ClassOf(w) != L"Button") return TRUE;
          std::wstring text = Utf8ToWide(TextOf(w));
          text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
          if (text != s->caption) return TRUE;
          s->found = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  TempFolder folder;
};

TEST_F(Win32RealDialogs, SaveAsksBeforeOverwritingAndOpenReadsTheFileBack) {
  const std::string path = folder.Path("column.kcfg");
  const std::vector<std::uint8_t> old = {'o', 'l', 'd', '\r', 0, 0xFF};
  WriteFileBytes(path, old);
  window->SetText(C::Edit14, "88,8");
  std::vector<std::vector<std::string>> boxes;
  std::vector<int> defaults;  // the button that Enter presses in each
  const auto save = [&](const std::string& typed, int button) {
    int step = 0;
    ModalAnswer answer([&](HWND dialog) {
      if (step == 0 && !IsMessageBox(dialog)) {
        if (AnswerFileDialog(dialog, typed)) ++step;
        return false;  // the question comes next
      }
      if (step == 1 && IsMessageBox(dialog)) {
        boxes.push_back(StaticTexts(dialog));
        // The default button: drawn so, and the one that has the focus, which Enter presses.
        HWND no = GetDlgItem(dialog, IDNO);
        const bool drawn = (GetWindowLongPtrW(no, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
        defaults.push_back(drawn && GetFocus() == no ? IDNO : 0);
        EXPECT_NE(GetDlgItem(dialog, IDNO), nullptr);
        // Enter without reading answers No.
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDNO), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
        return true;
      }
      return false;
    });
    harness->Click(C::Button4);
  };

  // No: the file stays as it was.
  save(path, IDNO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(std::find(boxes[0].begin(), boxes[0].end(), "Файл «column.kcfg» существует, перезаписать?"),
            boxes[0].end());
  EXPECT_EQ(defaults[0], IDNO);  // Enter changes nothing
  EXPECT_EQ(ReadFileBytes(path), old);

  // Yes: the settings are written, the suffix added to a name typed without it.
  save(folder.Path("column"), IDYES);
  ASSERT_EQ(boxes.size(), 2u);
  const std::vector<std::uint8_t> saved = WriteConfigImage(Settings);
  EXPECT_EQ(Settings.FST.fstk, 888);
  EXPECT_EQ(ReadFileBytes(path), saved);

  // Changed again, then opened: the file's settings come back (what changed was sent: no
  // question).
  window->SetText(C::Edit14, "10");
  harness->Click(C::Button5);
  ASSERT_EQ(Settings.FST.fstk, 100);
  {
    ModalAnswer answer([&](HWND dialog) { return !IsMessageBox(dialog) && AnswerFileDialog(dialog, path); });
    harness->Click(C::Button3);
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(WriteConfigImage(Settings), saved);
  EXPECT_EQ(window->Text(C::Edit14), "88,8");
  harness->Timer1Elapses();
}

// The question before changed values go: its three buttons; Esc and the closed dialog are
// "Отмена".
TEST_F(Win32RealDialogs, TheQuestionBeforeChangedValuesGoHasItsThreeAnswers) {
  harness->Type(C::Edit14, "88,8");
  struct Way {
    const char* name;
    std::function<void(HWND)> answer;
    bool closes;
  };
  const Way ways[] = {
      {"Esc", [](HWND d) { PostMessageW(d, WM_COMMAND, IDCANCEL, 0); }, false},
      {"closed", [](HWND d) { PostMessageW(d, WM_CLOSE, 0, 0); }, false},
      {"Отмена", [](HWND d) { ClickButtonNamed(d, "Отмена"); }, false},
      {"Не сохранять", [](HWND d) { ClickButtonNamed(d, "Не сохранять"); }, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    bool buttons = false;
    std::string title;
    ModalAnswer answer([&](HWND dialog) {
      if (ButtonNamed(dialog, "Сохранить") == nullptr) return false;  // not ready yet
      buttons = ButtonNamed(dialog, "Не сохранять") != nullptr && ButtonNamed(dialog, "Отмена") != nullptr;
      title = TextOf(dialog);
      way.answer(dialog);
      return true;
    });
    EXPECT_EQ(harness->Close(), way.closes);
    EXPECT_TRUE(answer.Answered());
    EXPECT_TRUE(buttons);
    EXPECT_EQ(title, "Предупреждение");
    if (!way.closes) {
      EXPECT_EQ(window->Text(C::Edit14), "88,8");
    }
  }
}

TEST_F(Win32RealDialogs, CancelledDialogsChangeNothing) {
  Settings.FST.fstk = 321;
  for (C button : {C::Button3, C::Button4}) {
    ModalAnswer answer([](HWND dialog) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    harness->Click(button);
    EXPECT_TRUE(answer.Answered()) << ControlName(button);
  }
  EXPECT_TRUE(folder.Entries().empty());
  EXPECT_EQ(Settings.FST.fstk, 991);  // the save's validation took the shown value
}

// Before any file the dialogs start in the user's Documents, never in the working folder.
TEST_F(Win32RealDialogs, WithoutALastFileTheDialogsStartInTheDocumentsFolder) {
  const std::filesystem::path documents = DocumentsFolder();
  ASSERT_FALSE(documents.empty());
  std::error_code ignored;
  ASSERT_NE(std::filesystem::current_path(ignored), documents);
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    std::wstring folder = L"(no dialog)", name = L"(no dialog)";
    ModalAnswer answer([&](HWND dialog) {
      if (IsMessageBox(dialog)) return false;
      wchar_t path[MAX_PATH] = {};
      if (SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(path)) <= 0) return false;
      folder = path;
      wchar_t typed[MAX_PATH] = {};
      SendMessageW(dialog, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(typed));
      name = typed;
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    EXPECT_EQ(save ? window->RunSaveDialog({}) : window->RunOpenDialog({}), std::nullopt);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(std::filesystem::path(folder), documents);
    EXPECT_EQ(name, L"");
  }
}

TEST_F(Win32RealDialogs, EqualVoltagesAreRefusedInAMessageBox) {
  harness->ShowPageOf(C::Button7);
  window->SetText(C::Edit67, "2");
  window->SetText(C::Edit68, "2,000");
  const std::string high = window->Text(C::Edit41), low = window->Text(C::Edit42);
  std::vector<std::string> texts;
  ModalAnswer answer([&](HWND box) {
    texts = StaticTexts(box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return true;
  });
  harness->Click(C::Button7);
  EXPECT_TRUE(answer.Answered());
  EXPECT_NE(std::find(texts.begin(), texts.end(), kSameVoltageMessage), texts.end());
  EXPECT_EQ(window->Text(C::Edit41), high);
  EXPECT_EQ(window->Text(C::Edit42), low);
}

}  // namespace
}  // namespace kvor
