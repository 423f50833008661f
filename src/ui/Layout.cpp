/*
 * Describes the main window as one constant table and answers questions about it: where a control
 * sits, which page holds it, what label stands beside it, how its caption is marked and how typed
 * text is cut. Builder functions return a Row, chained setters refine it, and the result becomes a
 * ControlSpec in kLayout. The first lookup builds an index of pointers into that table; FindLayout
 * and TextBeside read it, and LayoutOf, PageOf, MarkedCaption and TypedText rest on FindLayout.
 * The table is constant, so the spans, pointers and references handed out stay valid while the
 * program runs.
 */
#include "ui/Layout.h"

#include <array>
#include <stdexcept>
#include <string>

#include "platform/Codepage.h"

namespace kvor {
namespace {

using C = Control;
using K = ControlKind;

// ----- item lists -------------------------------------------------------------------------
// Look-alike letters: the "x" of ComboBox10 and ComboBox12 and the "K" of ComboBox1..4 are
// Latin (plain ASCII here); the "х" (U+0445) of ComboBox24/25/33/34, the "П" and the "Т" of
// "Т1".."Т8" are Cyrillic and written as escapes, so that nobody "corrects" them.
constexpr const char* kOneToEight[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
// Item index 0..7 is the channel number minus one, which lets ChannelPlaceText compare an index
// with a channel directly. "K" must stay last: its index 8 lies outside the channels, so a place
// set to "K" matches none of them.
constexpr const char* kChannelsAndK[] = {"1", "2", "3", "4", "5", "6", "7", "8", "K"};
// With "x" in front, the item index equals the input number shown: "2" is item 2. The lists that
// start at "1" are one off from this, so the two kinds cannot be swapped without shifting the
// meaning of an index.
constexpr const char* kInputOrNone[] = {"x", "1", "2", "3"};
// There is no "none" entry here, so step 1 is item 0 and "П" is item 8. In kHeatAboveOff the same
// letter is item 9, because that list begins with "х".
constexpr const char* kStepsAndP[] = {"1", "2", "3", "4", "5", "6", "7", "8", "\u041F"};
constexpr const char* kOffOn[] = {"Выкл.", "Вкл."};
constexpr const char* kHeatSources[] = {"Температура куб,              С",
                                        "Температура царга верх, С",
                                        "Температура царга низ,    С"};
constexpr const char* kColours[] = {"Син/Сал",  "Черн/Бел", "Бел/Черн", "Жел/Черн", "Черн/Жел",
                                    "Зел/Черн", "Черн/Зел", "Кр/Бел",   "Бел/Кр",   "Сал/Син"};
constexpr const char* kCursors[] = {"Инвер. миг.", "Подчер.", "Подчер.миг.", "Симв.миг."};
constexpr const char* kStabilisation[] = {"пост.врем.", "+Остаток", "+15мин"};
constexpr const char* kColumnPoints[] = {"Царга верх", "Царга низ"};
// ComboBox23Change stores the chosen item's index in omeo as it is, so the order of these texts is
// the meaning of the stored number: "Темп.куба" is 2. A new condition belongs at the end; put in
// the middle, it would renumber those after it.
constexpr const char* kEndConditions[] = {"Кол-во отборов", "Время, мин", "Темп.куба",
                                          "Темп. царги",    "Дискр.вход", "Относ. объему %"};
// ComboBox24: its tenth item has an empty text.
constexpr const char* kHeatAboveOn[] = {"\u0445", "1", "2", "3", "4", "5", "6", "7", "8", ""};
// ComboBox25Change tests for the indexes 0 and 9, that is "х" and "П", and then locks ComboBox24.
// Adding or moving an item here means changing those numbers too.
constexpr const char* kHeatAboveOff[] = {"\u0445", "1", "2", "3", "4", "5",
                                         "6",      "7", "8", "\u041F"};
// The order carries arithmetic. Even items are the "НР" kinds, which ClosesOnRise tests as 0 and
// 2, and each "о" type stands two places after its plain type. KeepOneOType therefore subtracts 2
// to fall back: "оНЗ" (3) becomes "НЗ" (1).
constexpr const char* kOutputTypes[] = {"НР", "НЗ", "оНР", "оНЗ"};
constexpr const char* kNoHeatStates[] = {"УставкиТ", "Разомкнут", "Замкнут"};
constexpr const char* kInputTypes[] = {"НР", "НЗ"};
constexpr const char* kSensorModes[] = {"\u0445", "вкл", "фикс"};
constexpr const char* kNormalPressure[] = {"\u0445", "вкл+Атм.давл.", "вкл."};
// Items 0..7 are the temperature channels and 8 and 9 the two analogue inputs, so an index below 8
// is a channel number minus one.
constexpr const char* kPidSources[] = {"\u04221", "\u04222", "\u04223", "\u04224", "\u04225",
                                       "\u04226", "\u04227", "\u04228", "Ain1",    "Ain2"};
constexpr const char* kPidModes[] = {"Угол", "Напряжение"};

// One text for all eight sensor id edits, Edit2 to Edit9, which also share the limit of 16
// characters and the upper-case setting.
constexpr const char* kSensorIdHint =
    "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28";

// ----- row builders -----------------------------------------------------------------------
struct Row {
  // The row under construction. Each setter below copies the whole Row, changes one member and
  // returns the copy, so the calls can be chained in any order inside a constant expression and no
  // setter touches the row it was called on.
  ControlSpec s;

  // TypedText enforces this limit, counted in characters and not bytes. A row that never calls Max
  // keeps 0, which means no limit, as for Edit27. The cast to eight bits wraps values above 255,
  // so n has to stay within 0..255.
  constexpr Row Max(int n) const { Row r = *this; r.s.maxLength = static_cast<std::uint8_t>(n); return r; }
  // The pointer is kept, not the characters, here as in Text and Accelerator. Pass string literals
  // or other static strings, since the table lives as long as the program.
  constexpr Row Hint(const char* h) const { Row r = *this; r.s.hint = h; return r; }
  constexpr Row Font(FontSpec f) const { Row r = *this; r.s.font = f; return r; }
  constexpr Row Text(const char* t) const { Row r = *this; r.s.text = t; return r; }
  constexpr Row Align(TextAlign a) const { Row r = *this; r.s.align = a; return r; }
  // Counted from 0. Without this call the index stays at the -1 set by Make, meaning no item is
  // selected. ComboBox19 asks for 0, the same item that ResetSeriesSelector selects again later.
  constexpr Row Index(int i) const { Row r = *this; r.s.itemIndex = static_cast<std::int8_t>(i); return r; }
  // Of the two radio buttons only RadioButton1 calls this, so exactly one of the pair starts out
  // set. No check box in the table uses it.
  constexpr Row Checked() const { Row r = *this; r.s.checked = true; return r; }
  constexpr Row Lines(int n) const { Row r = *this; r.s.lines = static_cast<std::uint8_t>(n); return r; }
  // The letter must be written in the case it has in the caption, because MarkedCaption searches
  // for it exactly. For "Вкладку" it is the small "к"; a capital one would be found nowhere and
  // leave the caption without a mark. AcceleratorControl ignores case, so the key itself works
  // either way.
  constexpr Row Accelerator(const char* letter) const { Row r = *this; r.s.accelerator = letter; return r; }
  // Acts through TypedText, which converts the text after cutting it to length.
  constexpr Row UpperCase() const { Row r = *this; r.s.upperCase = true; return r; }
  // Left implicit on purpose of the table: kLayout is an array of ControlSpec, and its rows are
  // written as Row expressions that convert on their own.
  constexpr operator ControlSpec() const { return s; }
};

// Every builder ends here, so this is the one place where a row's defaults are set. The
// initialiser is positional and must follow the member order of ControlSpec; a member inserted
// there has to be inserted here at the same position. The accelerator default must stay an empty
// string and not null, as MarkedCaption makes a string_view of it and AcceleratorControl reads its
// first character.
constexpr Row Make(C id, K kind, C parent, Place p, FontSpec font = kBaseFont) {
  return Row{ControlSpec{id, kind, parent, p, "", {}, 0, "", font, TextAlign::Left, C::None, -1,
                         false, "", false}};
}
// All pages share one rectangle inside PageControl1 and differ in id and caption only. The kind
// Page is what PageOf looks for when it climbs from a control. A new page also needs its entry in
// kPages, at the position its row has among the pages.
constexpr Row Page(C id, const char* caption) {
  return Make(id, K::Page, C::PageControl1, {0, 0, kPageClientWidth, kPageClientHeight})
      .Text(caption);
}
// Positions are relative to the parent, so moving a panel moves what is on it. Edit27 at (8, 12)
// on Panel21 at (181, 5) on Panel20 at (3, 140) comes to (192, 157) on its page, borders aside.
constexpr Row Panel(C id, C parent, Place p) { return Make(id, K::Panel, parent, p); }
constexpr Row Edit(C id, C parent, Place p, FontSpec f = kBaseFont) {
  return Make(id, K::Edit, parent, p, f);
}
// Taking the item array by reference lets the compiler work out N, so the number of items can
// never disagree with the list.
template <std::size_t N>
constexpr Row List(C id, C parent, Place p, const char* const (&items)[N],
                   FontSpec f = kBaseFont) {
  Row r = Make(id, K::List, parent, p, f);
  // The span only refers to the array. The item lists above are constants at namespace scope, so
  // they last as long as the rows that point to them; a local array would leave the row dangling.
  r.s.items = std::span<const char* const>(items, N);
  return r;
}
// Same geometry and items as List, with the kind replaced afterwards. ComboBox9 and ComboBox33 are
// the two rows built this way; the other selection boxes come from List.
template <std::size_t N>
constexpr Row Combo(C id, C parent, Place p, const char* const (&items)[N],
                    FontSpec f = kBaseFont) {
  Row r = List(id, parent, p, items, f);
  r.s.kind = K::Combo;
  return r;
}
constexpr Row Button(C id, C parent, Place p, const char* caption, FontSpec f = kBaseFont) {
  return Make(id, K::PushButton, parent, p, f).Text(caption);
}
constexpr Row Check(C id, C parent, Place p, const char* caption) {
  return Make(id, K::CheckBox, parent, p).Text(caption);
}
// A named label.
constexpr Row Label(C id, C parent, Place p, const char* text, FontSpec f) {
  // Having an id, this label can be given a new text at run time: PageControl1Change rewrites
  // Label108 to Label111 and ShowContactLabels rewrites Label104 to Label107. The text here is
  // what it starts with. No buddy is set, so TextBeside does not find it.
  return Make(id, K::Label, parent, p, f).Text(text);
}
// The unnamed static text beside (or above) a control.
constexpr Row Beside(C buddy, C parent, Place p, const char* text, FontSpec f) {
  // With C::None as its id the label cannot be looked up itself. It is reached through its buddy:
  // TextBeside(C::Edit14) returns "Температура куба, С >". A control should have one such label,
  // because the index keeps a single pointer for each buddy.
  Row r = Make(C::None, K::Label, parent, p, f).Text(text);
  r.s.buddy = buddy;
  return r;
}
// An unnamed heading or column head.
constexpr Row Heading(C parent, Place p, const char* text, FontSpec f = kBaseFont) {
  // Neither id nor buddy is set, so the index passes over this row and only a walk through
  // WindowLayout meets it.
  return Make(C::None, K::Label, parent, p, f).Text(text);
}

// Heights of one row's controls: 23 pixels in the base font, 22 in Tahoma.
constexpr std::int16_t H = 23;
constexpr std::int16_t HT = 22;

// The casts are needed because braces do not accept an int parameter for a 16-bit member without
// them. Leaving out h gives the base font's height; Tahoma rows on the first page pass HT instead.
constexpr Place At(int x, int y, int w, int h = H) {
  return Place{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
}

// The whole window. Rows appear in the tab order of their controls.
constexpr ControlSpec kLayout[] = {
    Make(C::PageControl1, K::TabControl, C::None, {8, 8, 655, 361}),

    // ===== page 0: temperature channels (Tahoma) ==========================================
    Page(C::Tab_ChanelT, "Каналы температуры"),
    Panel(C::Panel11, C::Tab_ChanelT, {3, 3, 254, 320}),
    Heading(C::Panel11, At(6, 6, 242, 16), "Номера датчиков Т для каналов", kTahoma11Bold)
        .Align(TextAlign::Center),
    Beside(C::ComboBox9, C::Panel11, At(10, 30, 90, HT), "Количество ", kTahoma13),
    Combo(C::ComboBox9, C::Panel11, At(104, 30, 52, HT), kOneToEight, kTahoma13),
    // The sensor ids take Tahoma 11, in boxes as wide as 16 of the widest hexadecimal digit
    // need in Tahoma's free look-alikes too (Liberation Sans, DejaVu Sans).
    Beside(C::Edit2, C::Panel11, At(10, 60, 90, HT), "Канал 1", kTahoma13),
    Edit(C::Edit2, C::Panel11, At(104, 60, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Beside(C::Edit3, C::Panel11, At(10, 88, 90, HT), "Канал 2", kTahoma13),
    Edit(C::Edit3, C::Panel11, At(104, 88, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Beside(C::Edit4, C::Panel11, At(10, 116, 90, HT), "Канал 3", kTahoma13),
    Edit(C::Edit4, C::Panel11, At(104, 116, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Beside(C::Edit5, C::Panel11, At(10, 144, 90, HT), "Канал 4", kTahoma13),
    Edit(C::Edit5, C::Panel11, At(104, 144, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Beside(C::Edit6, C::Panel11, At(10, 172, 90, HT), "Канал 5", kTahoma13),
    Edit(C::Edit6, C::Panel11, At(104, 172, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Beside(C::Edit7, C::Panel11, At(10, 200, 90, HT), "Канал 6", kTahoma13),
    Edit(C::Edit7, C::Panel11, At(104, 200, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Beside(C::Edit8, C::Panel11, At(10, 228, 90, HT), "Канал 7", kTahoma13),
    Edit(C::Edit8, C::Panel11, At(104, 228, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Beside(C::Edit9, C::Panel11, At(10, 256, 90, HT), "Канал 8", kTahoma13),
    Edit(C::Edit9, C::Panel11, At(104, 256, 140, HT), kTahoma11).Max(16).UpperCase().Hint(kSensorIdHint),
    Button(C::Button6, C::Panel11, At(5, 302, 17, 13), "R", kTahoma11Bold)
        .Hint("Сброс неверных идент. датчиков Т"),

    Panel(C::Panel12, C::Tab_ChanelT, {272, 3, 257, 320}),
    Heading(C::Panel12, At(5, 6, 247, 16), "Привязка каналов  к местоположению", kTahoma11Bold)
        .Align(TextAlign::Center),
    Heading(C::Panel12, At(10, 30, 236, 18), "Местоположение         Канал", kTahoma13Italic),
    Beside(C::ComboBox1, C::Panel12, At(10, 56, 130, HT), "Дефлегматор", kTahoma13),
    List(C::ComboBox1, C::Panel12, At(160, 56, 60, HT), kChannelsAndK, kTahoma13),
    Beside(C::ComboBox2, C::Panel12, At(10, 86, 130, HT), "Царга Верх", kTahoma13),
    List(C::ComboBox2, C::Panel12, At(160, 86, 60, HT), kChannelsAndK, kTahoma13),
    Beside(C::ComboBox3, C::Panel12, At(10, 116, 130, HT), "Царга Низ", kTahoma13),
    List(C::ComboBox3, C::Panel12, At(160, 116, 60, HT), kChannelsAndK, kTahoma13),
    Beside(C::ComboBox4, C::Panel12, At(10, 146, 130, HT), "Куб", kTahoma13),
    List(C::ComboBox4, C::Panel12, At(160, 146, 60, HT), kChannelsAndK, kTahoma13),
    // The four extra places: the place's name is an edit, its channel list beside it.
    Edit(C::Edit10, C::Panel12, At(10, 176, 80, HT), kTahoma13).Max(6),
    List(C::ComboBox5, C::Panel12, At(160, 176, 60, HT), kOneToEight, kTahoma13),
    Edit(C::Edit11, C::Panel12, At(10, 206, 80, HT), kTahoma13).Max(6),
    List(C::ComboBox6, C::Panel12, At(160, 206, 60, HT), kOneToEight, kTahoma13),
    Edit(C::Edit12, C::Panel12, At(10, 236, 80, HT), kTahoma13).Max(6),
    List(C::ComboBox7, C::Panel12, At(160, 236, 60, HT), kOneToEight, kTahoma13),
    Edit(C::Edit13, C::Panel12, At(10, 266, 80, HT), kTahoma13).Max(6),
    List(C::ComboBox8, C::Panel12, At(160, 266, 60, HT), kOneToEight, kTahoma13),

    // ===== page 1: stop setpoints =========================================================
    Page(C::Tab_FStop, "Уставки останова"),
    Beside(C::Edit14, C::Tab_FStop, At(12, 12, 236), "Температура куба, С >", kTahoma13),
    Edit(C::Edit14, C::Tab_FStop, At(256, 12, 64)).Max(5),
    Beside(C::Edit15, C::Tab_FStop, At(12, 44, 236), "Температура царги, С >", kTahoma13),
    Edit(C::Edit15, C::Tab_FStop, At(256, 44, 64)).Max(5),
    Beside(C::Edit16, C::Tab_FStop, At(12, 76, 236), "Температура дефлег., С >", kTahoma13),
    Edit(C::Edit16, C::Tab_FStop, At(256, 76, 64)).Max(5),
    Beside(C::ComboBox10, C::Tab_FStop, At(12, 108, 236), "Дискретный вход, №", kTahoma13),
    List(C::ComboBox10, C::Tab_FStop, At(256, 108, 64), kInputOrNone),
    Beside(C::Edit1, C::Tab_FStop, At(12, 140, 236), "Время, ч", kTahoma13),
    Edit(C::Edit1, C::Tab_FStop, At(256, 140, 64)).Max(3),
    Beside(C::ComboBox11, C::Tab_FStop, At(12, 172, 236), "Окончен отбор в серии, №", kTahoma13),
    List(C::ComboBox11, C::Tab_FStop, At(256, 172, 64), kOneToEight),
    Beside(C::Edit17, C::Tab_FStop, At(12, 204, 236), "Время сниженного напряж., мин",
           kTahoma13),
    Edit(C::Edit17, C::Tab_FStop, At(256, 204, 64)).Max(2),
    Beside(C::Edit18, C::Tab_FStop, At(12, 236, 236), "Давление куба, кПа >", kTahoma13),
    Edit(C::Edit18, C::Tab_FStop, At(256, 236, 64)).Max(6),
    // Second column: the four extra places, named at run time after the edits of page 0.
    Label(C::Label108, C::Tab_FStop, At(372, 12, 168), "ADD1, С >", kTahoma13),
    Edit(C::Edit69, C::Tab_FStop, At(548, 12, 64)).Max(5),
    Label(C::Label109, C::Tab_FStop, At(372, 44, 168), "ADD2, С >", kTahoma13),
    Edit(C::Edit70, C::Tab_FStop, At(548, 44, 64)).Max(5),
    Label(C::Label110, C::Tab_FStop, At(372, 76, 168), "ADD3, С >", kTahoma13),
    Edit(C::Edit71, C::Tab_FStop, At(548, 76, 64)).Max(5),
    Label(C::Label111, C::Tab_FStop, At(372, 108, 168), "ADD4, С >", kTahoma13),
    Edit(C::Edit72, C::Tab_FStop, At(548, 108, 64)).Max(5),

    // ===== page 2: heater =================================================================
    Page(C::Tab_Heater, "Уставки нагревателя"),
    Panel(C::Panel16, C::Tab_Heater, {0, 3, 644, 118}),
    Beside(C::Edit55, C::Panel16, At(16, 8, 46, 18), "1", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit55, C::Panel16, At(16, 28, 46)).Max(5),
    Beside(C::Edit56, C::Panel16, At(92, 8, 46, 18), "2", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit56, C::Panel16, At(92, 28, 46)).Max(5),
    Beside(C::Edit57, C::Panel16, At(168, 8, 46, 18), "3", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit57, C::Panel16, At(168, 28, 46)).Max(5),
    Beside(C::Edit58, C::Panel16, At(244, 8, 46, 18), "4", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit58, C::Panel16, At(244, 28, 46)).Max(5),
    Beside(C::Edit59, C::Panel16, At(320, 8, 46, 18), "5", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit59, C::Panel16, At(320, 28, 46)).Max(5),
    Beside(C::Edit60, C::Panel16, At(396, 8, 46, 18), "6", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit60, C::Panel16, At(396, 28, 46)).Max(5),
    Beside(C::Edit61, C::Panel16, At(472, 8, 46, 18), "7", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit61, C::Panel16, At(472, 28, 46)).Max(5),
    Beside(C::Edit62, C::Panel16, At(548, 8, 46, 18), "8", kTahoma13).Align(TextAlign::Center),
    Edit(C::Edit62, C::Panel16, At(548, 28, 46)).Max(5),
    Beside(C::Edit20, C::Panel16, At(16, 74, 150), "Мощность ТЭНа, Вт", kTahoma13),
    Edit(C::Edit20, C::Panel16, At(172, 74, 60)).Max(4),
    Beside(C::ComboBox16, C::Panel16, At(320, 74, 150), "Помехоподавление", kTahoma13),
    List(C::ComboBox16, C::Panel16, At(472, 74, 90), kOffOn),

    Panel(C::Panel17, C::Tab_Heater, {3, 127, 290, 99}),
    Beside(C::ComboBox12, C::Panel17, At(10, 18, 184), "Дискретный вх.", kTahoma13),
    List(C::ComboBox12, C::Panel17, At(204, 18, 70), kInputOrNone),
    Beside(C::ComboBox13, C::Panel17, At(10, 58, 184), "№ нагрева от дискр.вх.", kTahoma13),
    List(C::ComboBox13, C::Panel17, At(204, 58, 70), kStepsAndP),

    Panel(C::Panel18, C::Tab_Heater, {299, 127, 345, 99}),
    List(C::ComboBox14, C::Panel18, At(10, 18, 225), kHeatSources),
    Edit(C::Edit19, C::Panel18, At(243, 18, 64)).Max(5),
    Beside(C::ComboBox15, C::Panel18, At(10, 58, 225), "№ нагрева от темпер.", kTahoma13),
    List(C::ComboBox15, C::Panel18, At(243, 58, 70), kStepsAndP),

    Panel(C::Panel15, C::Tab_Heater, {3, 232, 641, 89}),
    Check(C::CheckBox1, C::Panel15, At(10, 10, 150), "Отправлять"),
    Beside(C::Edit21, C::Panel15, At(10, 50, 180), "Множитель вольтметра", kTahoma13),
    Edit(C::Edit21, C::Panel15, At(194, 50, 64)).Max(5),
    Beside(C::Edit22, C::Panel15, At(320, 50, 180), "Смещение вольтметра,В", kTahoma13),
    Edit(C::Edit22, C::Panel15, At(504, 50, 64)).Max(5),

    // ===== page 3: display ================================================================
    Page(C::Tab_Disp, "Дисплей"),
    Beside(C::ComboBox17, C::Tab_Disp, At(16, 16, 170), "Цветовая комбинация", kTahoma13),
    List(C::ComboBox17, C::Tab_Disp, At(196, 16, 130), kColours),
    Beside(C::ComboBox18, C::Tab_Disp, At(16, 52, 170), "Тип курсора", kTahoma13),
    List(C::ComboBox18, C::Tab_Disp, At(196, 52, 130), kCursors),

    // ===== page 4: take-off series ========================================================
    Page(C::Tab_Otbr, "Уставки отбора"),
    Beside(C::ComboBox19, C::Tab_Otbr, At(8, 3, 112), "Номер отбора", kRedFont),
    List(C::ComboBox19, C::Tab_Otbr, At(124, 3, 52), kOneToEight).Index(0),

    Panel(C::Panel19, C::Tab_Otbr, {3, 29, 646, 105}),
    Beside(C::ComboBox20, C::Panel19, At(8, 8, 136), "Скорость от Ткуба", kTahoma13),
    List(C::ComboBox20, C::Panel19, At(148, 8, 80), kOffOn),
    Beside(C::Edit23, C::Panel19, At(8, 40, 136), "Период, с", kTahoma13),
    Edit(C::Edit23, C::Panel19, At(148, 40, 60)).Max(4),
    Beside(C::Edit26, C::Panel19, At(8, 72, 136), "Шаг пониж.,%(абс)", kTahoma13),
    Edit(C::Edit26, C::Panel19, At(148, 72, 60)).Max(5),
    Beside(C::ComboBox22, C::Panel19, At(244, 8, 160), "Стаб-ция, мин", kTahoma13),
    List(C::ComboBox22, C::Panel19, At(408, 8, 112), kStabilisation),
    Edit(C::Edit31, C::Panel19, At(526, 8, 44)).Max(3),
    Beside(C::Edit24, C::Panel19, At(244, 40, 160), "Начальная скорость,%", kTahoma13),
    Edit(C::Edit24, C::Panel19, At(408, 40, 60)).Max(5),
    Beside(C::Edit25, C::Panel19, At(244, 72, 160), "Мин-ная скорость,%", kTahoma13),
    Edit(C::Edit25, C::Panel19, At(408, 72, 60)).Max(5),
    Beside(C::Edit32, C::Panel19, At(580, 16, 60, 20), "Серво,%", kTahoma13),
    Edit(C::Edit32, C::Panel19, At(580, 40, 50)).Max(3),

    Panel(C::Panel20, C::Tab_Otbr, {3, 140, 646, 93}),
    Heading(C::Panel20, At(8, 17, 168), " Стоп отбор, +гр.С", kTahoma13),
    Heading(C::Panel20, At(8, 51, 168), "Пуск отбор, +гр.С", kTahoma13),
    Panel(C::Panel21, C::Panel20, {181, 5, 177, 81}),
    Edit(C::Edit27, C::Panel21, At(8, 12, 54)),
    Edit(C::Edit28, C::Panel21, At(8, 46, 54)),
    List(C::ComboBox21, C::Panel21, At(66, 29, 106), kColumnPoints),
    Panel(C::Panel22, C::Panel20, {364, 5, 195, 81}),
    Edit(C::Edit29, C::Panel22, At(8, 12, 54)),
    Edit(C::Edit30, C::Panel22, At(8, 46, 54)),
    Heading(C::Panel22, At(67, 29, 124), "Разн. (Низ - Верх)", kTahoma13),

    Panel(C::Panel23, C::Tab_Otbr, {3, 239, 294, 84}),
    Heading(C::Panel23, At(8, 6, 200, 20), "Закончить отбор"),
    List(C::ComboBox23, C::Panel23, At(8, 40, 145), kEndConditions),
    Edit(C::Edit63, C::Panel23, At(161, 40, 121)),

    Panel(C::Panel24, C::Tab_Otbr, {303, 239, 346, 84}),
    Beside(C::ComboBox24, C::Panel24, At(8, 10, 100), "№ нагрева", kTahoma13),
    List(C::ComboBox24, C::Panel24, At(150, 10, 64), kHeatAboveOn),
    List(C::ComboBox25, C::Panel24, At(270, 10, 64), kHeatAboveOff),
    Beside(C::Edit33, C::Panel24, At(90, 46, 56), "Твкл>", kTahoma13).Align(TextAlign::Right),
    Edit(C::Edit33, C::Panel24, At(150, 46, 60)),
    Beside(C::Edit34, C::Panel24, At(212, 46, 56), "Твыкл<", kTahoma13).Align(TextAlign::Right),
    Edit(C::Edit34, C::Panel24, At(270, 46, 64)),

    // ===== page 5: discrete outputs and inputs, pump (Tahoma 11 beside the controls) ======
    Page(C::Tab_Discr, "Дискр. вх и вых"),
    Panel(C::Panel1, C::Tab_Discr, {3, 3, 238, 153}),
    Heading(C::Panel1, At(8, 3, 120, 18), "Выход 1"),
    Beside(C::ComboBox26, C::Panel1, At(8, 23, 118), "Канал температуры", kTahoma11),
    List(C::ComboBox26, C::Panel1, At(130, 23, 56), kOneToEight).Hint("нет"),
    Beside(C::Edit35, C::Panel1, At(8, 48, 118), "Темп.вкл.    >", kTahoma11),
    Edit(C::Edit35, C::Panel1, At(130, 48, 56)).Max(5),
    Label(C::Label104, C::Panel1, At(192, 48, 34), "\"з\"", kBaseFont),
    Beside(C::Edit36, C::Panel1, At(8, 73, 118), "Темп.выкл. <", kTahoma11),
    Edit(C::Edit36, C::Panel1, At(130, 73, 56)).Max(5),
    Label(C::Label105, C::Panel1, At(192, 73, 34), "\"р\"", kBaseFont),
    Beside(C::ComboBox27, C::Panel1, At(8, 98, 118), "Тип выхода", kTahoma11),
    List(C::ComboBox27, C::Panel1, At(130, 98, 72), kOutputTypes),
    Beside(C::ComboBox37, C::Panel1, At(8, 123, 118), "Сост. без нагр.", kTahoma11),
    List(C::ComboBox37, C::Panel1, At(130, 123, 104), kNoHeatStates),

    Panel(C::Panel2, C::Tab_Discr, {247, 3, 238, 153}),
    Heading(C::Panel2, At(8, 3, 120, 18), "Выход 2"),
    Beside(C::ComboBox28, C::Panel2, At(8, 23, 118), "Канал температуры", kTahoma11),
    List(C::ComboBox28, C::Panel2, At(130, 23, 56), kOneToEight).Hint("нет"),
    Beside(C::Edit37, C::Panel2, At(8, 48, 118), "Темп.вкл.    >", kTahoma11),
    Edit(C::Edit37, C::Panel2, At(130, 48, 56)).Max(5),
    Label(C::Label106, C::Panel2, At(192, 48, 34), "\"з\"", kBaseFont),
    Beside(C::Edit38, C::Panel2, At(8, 73, 118), "Темп.выкл. <", kTahoma11),
    Edit(C::Edit38, C::Panel2, At(130, 73, 56)).Max(5),
    Label(C::Label107, C::Panel2, At(192, 73, 34), "\"р\"", kBaseFont),
    Beside(C::ComboBox29, C::Panel2, At(8, 98, 118), "Тип выхода", kTahoma11),
    List(C::ComboBox29, C::Panel2, At(130, 98, 72), kOutputTypes),
    Beside(C::ComboBox38, C::Panel2, At(8, 123, 118), "Сост. без нагр.", kTahoma11),
    List(C::ComboBox38, C::Panel2, At(130, 123, 104), kNoHeatStates),

    Panel(C::Panel3, C::Tab_Discr, {3, 162, 238, 63}),
    Heading(C::Panel3, At(8, 3, 120, 18), "Вход 1"),
    Beside(C::ComboBox30, C::Panel3, At(8, 29, 120), "Тип входа", kTahoma11),
    List(C::ComboBox30, C::Panel3, At(132, 29, 60), kInputTypes),
    Panel(C::Panel4, C::Tab_Discr, {247, 162, 238, 63}),
    Heading(C::Panel4, At(8, 3, 120, 18), "Вход 2"),
    Beside(C::ComboBox31, C::Panel4, At(8, 29, 120), "Тип входа", kTahoma11),
    List(C::ComboBox31, C::Panel4, At(132, 29, 60), kInputTypes),
    Panel(C::Panel5, C::Tab_Discr, {3, 231, 238, 92}),
    Heading(C::Panel5, At(8, 3, 120, 18), "Вход 3"),
    Beside(C::ComboBox32, C::Panel5, At(8, 29, 120), "Тип входа", kTahoma11),
    List(C::ComboBox32, C::Panel5, At(132, 29, 60), kInputTypes),

    Panel(C::Panel7, C::Tab_Discr, {247, 231, 238, 92}),
    Heading(C::Panel7, At(8, 3, 124, 20), "Перистальтика"),
    Check(C::CheckBox3, C::Panel7, At(140, 2, 80, 22), "Вкл."),
    Beside(C::Edit39, C::Panel7, At(8, 32, 150), "Макс частота пост, Гц", kTahoma11),
    Edit(C::Edit39, C::Panel7, At(164, 32, 60)),
    Beside(C::Edit40, C::Panel7, At(8, 60, 150), "Период. частота, Гц", kTahoma11),
    Edit(C::Edit40, C::Panel7, At(164, 60, 60)),

    // ===== page 6: pressure (Tahoma 11 beside the controls) ===============================
    Page(C::Tab_Press, "Давление"),
    Panel(C::Panel8, C::Tab_Press, {3, 3, 367, 201}),
    Heading(C::Panel8, At(8, 4, 220, 20), "Давление в кубе"),
    Beside(C::ComboBox34, C::Panel8, At(8, 28, 200), "Тип ДД", kTahoma11),
    List(C::ComboBox34, C::Panel8, At(212, 28, 80), kSensorModes),
    Beside(C::Edit41, C::Panel8, At(8, 56, 200), "Значение для АЦПmax, кПа", kTahoma11),
    Edit(C::Edit41, C::Panel8, At(212, 56, 70), kRedFont).Max(6),
    Beside(C::Edit42, C::Panel8, At(8, 84, 200), "Значение для АЦП512,  кПа", kTahoma11),
    Edit(C::Edit42, C::Panel8, At(212, 84, 70)).Max(6),
    Beside(C::Edit43, C::Panel8, At(8, 112, 200), "Поправка температуры куба, грС", kTahoma11),
    Edit(C::Edit43, C::Panel8, At(212, 112, 70)),
    Beside(C::Edit44, C::Panel8, At(8, 140, 200), "Фиксированное значение , кПа", kTahoma11),
    Edit(C::Edit44, C::Panel8, At(212, 140, 70)).Max(4),
    Beside(C::ComboBox33, C::Panel8, At(8, 168, 200), "Прив.Ткуб к норм. давл.", kTahoma11),
    Combo(C::ComboBox33, C::Panel8, At(212, 168, 146), kNormalPressure),

    Panel(C::Panel9, C::Tab_Press, {3, 210, 367, 117}),
    Heading(C::Panel9, At(8, 4, 220, 20), "Давление дополнительное"),
    Check(C::CheckBox5, C::Panel9, At(240, 3, 70, 22), "вкл"),
    Beside(C::Edit45, C::Panel9, At(8, 40, 200), "Значение для АЦПmax, кПа", kTahoma11),
    Edit(C::Edit45, C::Panel9, At(212, 40, 70), kRedFont),
    Beside(C::Edit46, C::Panel9, At(8, 74, 200), "Значение для АЦП512 , кПа", kTahoma11),
    Edit(C::Edit46, C::Panel9, At(212, 74, 70)),

    // The calibration calculator: design texts show at start-up, none of them is a field.
    Panel(C::Panel10, C::Tab_Press, {376, 3, 268, 324}),
    Heading(C::Panel10, At(8, 4, 220, 20), "Расчет для АЦП"),
    Beside(C::Edit64, C::Panel10, At(8, 36, 150), "Давление1, кПа", kTahoma11),
    Edit(C::Edit64, C::Panel10, At(164, 36, 80)).Text("10,00"),
    Beside(C::Edit67, C::Panel10, At(8, 68, 150), "Напряж. при д1, В", kTahoma11),
    Edit(C::Edit67, C::Panel10, At(164, 68, 80)).Text("4,700"),
    Beside(C::Edit66, C::Panel10, At(8, 100, 150), "Давление2, кПа", kTahoma11),
    Edit(C::Edit66, C::Panel10, At(164, 100, 80)).Text("0,00"),
    Beside(C::Edit68, C::Panel10, At(8, 132, 150), "Напряж. при д2, В", kTahoma11),
    Edit(C::Edit68, C::Panel10, At(164, 132, 80)).Text("0,200"),
    Button(C::Button7, C::Panel10, At(54, 180, 160, 25), "Расчет для Дкуб"),
    Button(C::Button8, C::Panel10, At(54, 216, 160, 25), "Расчет для Ддоп"),
    Button(C::Button1, C::Panel10, At(246, 306, 17, 13), "R", kTahoma11Bold),

    // ===== page 7: PID ====================================================================
    Page(C::Tab_PID, "ПИД"),
    Beside(C::ComboBox35, C::Tab_PID, At(16, 8, 200), "Источник ", kTahoma13),
    List(C::ComboBox35, C::Tab_PID, At(224, 8, 80), kPidSources),
    Beside(C::Edit47, C::Tab_PID, At(16, 39, 200), "Уставка", kTahoma13),
    Edit(C::Edit47, C::Tab_PID, At(224, 39, 70)),
    Beside(C::Edit48, C::Tab_PID, At(16, 70, 200), "Кп", kTahoma13),
    Edit(C::Edit48, C::Tab_PID, At(224, 70, 70)).Max(5),
    Beside(C::Edit49, C::Tab_PID, At(16, 101, 200), "Ки", kTahoma13),
    Edit(C::Edit49, C::Tab_PID, At(224, 101, 70)).Max(5),
    Beside(C::Edit50, C::Tab_PID, At(16, 132, 200), "Кд", kTahoma13),
    Edit(C::Edit50, C::Tab_PID, At(224, 132, 70)).Max(5),
    Beside(C::Edit51, C::Tab_PID, At(16, 163, 200), "Период дискретизации, с", kTahoma13),
    Edit(C::Edit51, C::Tab_PID, At(224, 163, 70)).Max(2),
    Beside(C::Edit52, C::Tab_PID, At(16, 194, 200), "Максимальная мощность,%", kTahoma13),
    Edit(C::Edit52, C::Tab_PID, At(224, 194, 70)).Max(3),
    Beside(C::Edit53, C::Tab_PID, At(16, 225, 200), "Минималная мощность,%", kTahoma13),
    Edit(C::Edit53, C::Tab_PID, At(224, 225, 70)).Max(2),
    Beside(C::Edit54, C::Tab_PID, At(16, 256, 200), "Чувствительность", kTahoma13),
    Edit(C::Edit54, C::Tab_PID, At(224, 256, 70)),
    Beside(C::ComboBox36, C::Tab_PID, At(16, 287, 200), "Режим", kTahoma13),
    List(C::ComboBox36, C::Tab_PID, At(224, 287, 130), kPidModes),

    // ===== page 8: Wi-Fi and MQTT =========================================================
    Page(C::TabSheet1, "MQTT"),
    Panel(C::Panel13, C::TabSheet1, {16, 13, 497, 76}),
    Beside(C::Edit73, C::Panel13, At(12, 10, 190), "Имя сети WiFi (SSID)", kTahoma13),
    Edit(C::Edit73, C::Panel13, At(210, 10, 210)).Max(13),
    Beside(C::Edit74, C::Panel13, At(12, 42, 190), "Пароль WiFi ", kTahoma13),
    // As many characters as the field keeps (13 of its 14 bytes), for the three of them.
    Make(C::Edit74, K::MaskedEdit, C::Panel13, At(210, 42, 210)).Max(13),
    Panel(C::Panel14, C::TabSheet1, {16, 112, 497, 161}),
    Beside(C::Edit75, C::Panel14, At(12, 14, 190), "Сервер MQTT (брокер)", kTahoma13),
    Edit(C::Edit75, C::Panel14, At(210, 14, 233)).Max(28),
    Beside(C::Edit76, C::Panel14, At(12, 50, 190), "Порт", kTahoma13),
    Edit(C::Edit76, C::Panel14, At(210, 50, 70)).Max(5),
    Beside(C::Edit77, C::Panel14, At(12, 86, 190), "Логин MQTT", kTahoma13),
    Edit(C::Edit77, C::Panel14, At(210, 86, 210)).Max(13),
    Beside(C::Edit78, C::Panel14, At(12, 122, 190), "Пароль MQTT", kTahoma13),
    Make(C::Edit78, K::MaskedEdit, C::Panel14, At(210, 122, 210)).Max(13),

    // ===== side panel =====================================================================
    Panel(C::Panel6, C::None, {672, 8, 128, 346}),
    // Alt with the underlined letter: О, С, П, В, К.
    Button(C::Button3, C::Panel6, {24, 23, 81, 25}, "Открыть").Accelerator("О"),
    Button(C::Button4, C::Panel6, {24, 99, 81, 25}, "Сохранить").Accelerator("С"),
    Make(C::Image1, K::Picture, C::Panel6, {40, 166, 41, 37}),
    // Whether the values on screen are those the controller holds, and when they were sent.
    Label(C::Label119, C::Panel6, {4, 204, 120, 28}, "", kTahoma11).Align(TextAlign::Center).Lines(2),
    Make(C::RadioButton1, K::RadioButton, C::Panel6, {8, 232, 113, 17}).Text("Всё").Checked().Accelerator("В"),
    Make(C::RadioButton2, K::RadioButton, C::Panel6, {7, 255, 113, 17}).Text("Вкладку").Accelerator("к"),
    Button(C::Button5, C::Panel6, {24, 280, 81, 25}, "Отправить").Accelerator("п"),
    Label(C::Label118, C::Panel6, {16, 311, 104, 17}, "", kRedFont),
};

// A positional list again, tied to the member order of FrameSpec. In the file filter the parts
// between the bars go in pairs, a description followed by its pattern, so an added file type needs
// both.
constexpr FrameSpec kFrame{
    "КВОР конфигуратор xxx",
    "КВОР конфигуратор 1.07",
    818,
    367,
    kBaseFont,
    4,
    "Файл конфигурации КВОР|*.kcfg|Все|*.*",
    "kcfg",
    5000,
    16,
};

// The position in this array is the page number used everywhere: Tab_FStop is 1, which
// PageControl1Change compares with the active page. The order must match that of the Page rows in
// kLayout, or numbers and visible tabs would drift apart.
constexpr Control kPages[kPageCount] = {C::Tab_ChanelT, C::Tab_FStop, C::Tab_Heater,
                                        C::Tab_Disp,    C::Tab_Otbr,  C::Tab_Discr,
                                        C::Tab_Press,   C::Tab_PID,   C::TabSheet1};

// Row of each named control, built once.
struct Index {
  // Indexed by ControlIndex and null for a control without a row. The pointers lead into kLayout
  // itself, so nothing is copied and nothing has to be freed.
  std::array<const ControlSpec*, kControlCount> row{};
  // The label row that names the control as its buddy, or null. Edit69 has null here, since the
  // label next to it is the named Label108.
  std::array<const ControlSpec*, kControlCount> beside{};

  Index() {
    for (const ControlSpec& s : kLayout) {
      // Unnamed labels carry C::None, which stands for no control and gets no entry. If an id
      // appeared twice in the table, the later row would silently replace the earlier one, so ids
      // have to stay unique.
      if (s.id != C::None) row[static_cast<std::size_t>(ControlIndex(s.id))] = &s;
      // Tested apart from the id because a Beside row has a buddy but no id; making this an else
      // branch would work for today's rows but tie the two together.
      if (s.buddy != C::None) beside[static_cast<std::size_t>(ControlIndex(s.buddy))] = &s;
    }
  }
};
const Index& TheIndex() {
  // Built on the first call and only once, even if several threads arrive together, as the
  // language guarantees for a local static. Being local, it is also ready for callers that run
  // during the start-up of other static objects.
  static const Index index;
  return index;
}

}  // namespace

// Each row stands after the row of its parent, so a single pass from front to back can create the
// window. Keep that when adding rows: a panel goes before what lies on it.
std::span<const ControlSpec> WindowLayout() { return kLayout; }

// Returns null both for C::None and for a control that has no row, which lets callers such as
// PageOf and MarkedCaption treat the two alike.
const ControlSpec* FindLayout(Control c) {
  // C::None has to be turned away before the lookup, as it is not a position in the index.
  if (c == C::None) return nullptr;
  return TheIndex().row[static_cast<std::size_t>(ControlIndex(c))];
}

// For callers that cannot go on without a row: where FindLayout gives null, this throws
// invalid_argument with the control's name in the message. The reference leads into the constant
// table.
const ControlSpec& LayoutOf(Control c) {
  const ControlSpec* s = FindLayout(c);
  if (s == nullptr) throw std::invalid_argument(std::string("no such control: ") + ControlName(c));
  return *s;
}

// The reverse of PageIndex. A number outside the range, such as the -1 that PageIndex returns for
// a control that is no page, gives C::None, and FindLayout answers that with null.
Control PageControl(int page) { return page >= 0 && page < kPageCount ? kPages[page] : C::None; }

// Compares with the page controls themselves and does not climb, so a control lying on a page
// gives -1 here; PageOf is the one to ask for that.
int PageIndex(Control page) {
  for (int i = 0; i < kPageCount; ++i) {
    if (kPages[i] == page) return i;
  }
  return -1;
}

// Climbs from the control through its parents until it meets a page. Edit27 goes by Panel21 and
// Panel20 to Tab_Otbr and gives 4, and a page gives its own number. Button3 climbs to Panel6,
// whose parent is C::None; FindLayout then returns null, the loop ends and the result is -1, as
// for everything on the side panel.
int PageOf(Control c) {
  for (const ControlSpec* s = FindLayout(c); s != nullptr; s = FindLayout(s->parent)) {
    if (s->kind == K::Page) return PageIndex(s->id);
  }
  return -1;
}

// Puts "&" before the accelerator letter and doubles each "&" that belongs to the text, so that it
// is not taken for a mark. For Button5 and "Отправить" the letter "п" gives "От&править". The
// caption is passed in and not read from the row, so it may differ from the design text; if the
// letter is missing, nothing is marked.
std::string MarkedCaption(Control c, std::string_view caption) {
  const ControlSpec* s = FindLayout(c);
  const std::string_view letter = s != nullptr ? std::string_view(s->accelerator) : std::string_view();
  // Only the first occurrence counts, and the case must agree. The result is a byte offset, which
  // suits the byte loop below: a whole UTF-8 letter can only match at the start of a character, so
  // the mark never splits one. An empty letter is excluded because find would report it at
  // position 0.
  const std::size_t at = letter.empty() ? std::string_view::npos : caption.find(letter);
  std::string marked;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (i == at) marked += '&';
    // Works byte by byte without decoding, since the byte of "&" does not occur inside a longer
    // UTF-8 sequence.
    if (caption[i] == '&') marked += '&';
    marked += caption[i];
  }
  return marked;
}

// Undoes MarkedCaption: "От&править" becomes "Отправить" again.
std::string UnmarkedCaption(std::string_view marked) {
  std::string caption;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    // Steps over the mark and lets the next line copy the character after it, whatever it is. In
    // "&&" the second one is copied and also used up, so it does not count as a mark itself. An
    // "&" at the very end has nothing to mark and is kept.
    if (marked[i] == '&' && i + 1 < marked.size()) ++i;  // "&&" is one "&"
    caption += marked[i];
  }
  return caption;
}

// Converts by fixed ranges and not by locale, so the result is the same on every system. Only
// basic Latin and the Cyrillic letters U+0430 to U+045F change; digits, signs and other alphabets
// pass through. Each converted letter keeps its length in UTF-8.
std::string UpperCaseLetters(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    char32_t cp = NextCodePoint(text, pos);
    // A malformed sequence is not re-encoded from its decoded value: the byte at start is copied
    // as it stands.
    if (MalformedUtf8At(text, start)) {
      out += text[start];
      continue;
    }
    // The three tests can follow one another without else, because no result of one falls into the
    // range of a later one. Here "f" (0x66) becomes "F" (0x46).
    if (cp >= U'a' && cp <= U'z') cp -= 0x20;
    // For example "п" (U+043F) becomes "П" (U+041F).
    if (cp >= U'\u0430' && cp <= U'\u044F') cp -= 0x20;       // а..я
    // These letters lie 0x50 above their capitals and not 0x20, so they need a step of their own:
    // "ё" (U+0451) becomes "Ё" (U+0401).
    if (cp >= U'\u0450' && cp <= U'\u045F') cp -= 0x50;       // ѐ..џ (ё, ї, і, ...)
    AppendUtf8(out, cp);
  }
  return out;
}

// Gives the text a control would hold after the user typed this: cut to the row's limit, then in
// capitals if the row asks for it. Surplus characters are dropped from the end without an error.
// In Edit2 "28ff" becomes "28FF". A control without a row makes LayoutOf throw.
std::string TypedText(Control c, std::string_view typed) {
  const ControlSpec& s = LayoutOf(c);
  std::string text;
  std::size_t pos = 0, chars = 0;
  // Characters are counted, not bytes. Edit10 allows 6, so six Cyrillic letters fit although they
  // take 12 bytes.
  while (pos < typed.size() && (s.maxLength == 0 || chars < s.maxLength)) {
    const std::size_t start = pos;
    // Called only to move pos past one character; the decoded value is not needed, as the original
    // bytes are copied next.
    NextCodePoint(typed, pos);
    text.append(typed.substr(start, pos - start));
    ++chars;
  }
  // Capitals come after the cut. The conversion neither adds nor removes characters, so the limit
  // still holds.
  return s.upperCase ? UpperCaseLetters(text) : text;
}

// Finds the control for an Alt letter, whichever case arrives; "п" and "П" both give Button5. Both
// sides are converted, since the table itself mixes cases. Latin and Cyrillic look-alikes remain
// different letters. The first match in table order wins, so letters must not be used twice.
Control AcceleratorControl(std::string_view letter) {
  const std::string wanted = UpperCaseLetters(letter);
  for (const ControlSpec& s : kLayout) {
    // Rows without an accelerator have to be skipped first; otherwise an empty letter would match
    // the first of them.
    if (*s.accelerator != '\0' && UpperCaseLetters(s.accelerator) == wanted) return s.id;
  }
  return C::None;
}

std::span<const CtrlShortcut> CtrlShortcuts() {
  // Static, so that the returned span still refers to living data after the call. These are Latin
  // letters for Ctrl, kept apart from the Cyrillic Alt letters in kLayout, though they lead to the
  // same two buttons.
  static constexpr CtrlShortcut kShortcuts[] = {{'O', C::Button3}, {'S', C::Button4}};
  return kShortcuts;
}

// Never returns null: a control with no Beside label, such as Edit69 or a check box, gives an
// empty string. The text is the design text from the table and does not follow changes made on
// screen.
const char* TextBeside(Control c) {
  if (c == C::None) return "";
  const ControlSpec* s = TheIndex().beside[static_cast<std::size_t>(ControlIndex(c))];
  return s != nullptr ? s->text : "";
}

const FrameSpec& WindowFrame() { return kFrame; }

}  // namespace kvor
