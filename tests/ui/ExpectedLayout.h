// What the window must hold, written out independently of the layout table: every named
// control with its kind, parent, max length, items and the text beside it, and the captions,
// hints and design texts that matter. The layout table's test and both windows' tests (Qt and
// Win32) check against these rows.
#pragma once

#include <string>
#include <vector>

#include "ui/Controls.h"

namespace kvor::expected {

// Look-alikes spelled as code points: Latin x (U+0078) and K (U+004B), Cyrillic х (U+0445),
// П (U+041F) and Т (U+0422).
#define LATIN_X "\x78"
// This has to be a macro and not a constant, because the rows below join it to neighbouring
// literals at compile time, as in CYR_X "|" N18. The Cyrillic letter opens the lists of
// ComboBox24, 25, 33 and 34, the Latin one those of ComboBox10 and 12. On screen they look the
// same, but their bytes differ, so swapping them breaks a comparison without a visible reason.
#define CYR_X "\u0445"
#define CYR_P "\u041F"
// There is no bar at either end, so each row adds its own. N18 "|K" gives nine items. CYR_X "|"
// N18 "|" gives ten, because the closing bar leaves an empty last item, and with CYR_P behind that
// bar there are ten as well.
#define N18 "1|2|3|4|5|6|7|8"

// Name and parent are plain text, so the compiler does not notice a misspelt one. An empty parent
// marks what sits directly in the window: the tab control and the side panel Panel6. The pointers
// refer to string literals, which live as long as the program.
struct Expected {
  const char* name;
  // The name does not tell the kind: ComboBox9 and ComboBox33 are combos, while the other controls
  // called ComboBox are lists. Edit74 and Edit78, the two password fields, are the masked ones.
  char kind;  // e edit, m masked edit, l list, c combo, x check box, r radio button, b button,
              // L label, P panel, T page, i picture, t tab control
  const char* parent;
  // In characters. 0 means that no limit is set, both for controls that take no text and for edits
  // such as Edit27. Some limits follow from the stored field: 16 hex digits for an 8-byte sensor
  // id, 6 for a channel name, 28 for the server name.
  int maxLength;
  // Blanks belong to the item, such as the runs of spaces in the list of ComboBox14. Split() below
  // takes the text apart without trimming.
  const char* items;   // '|' between items
  // Kept letter for letter with its inner and trailing spaces, as in "Количество ". It is empty
  // where nothing is stated. A label with a name of its own, such as Label108, has its own row
  // instead.
  const char* beside;  // the static text beside the control
};

// Each parent stands above its children, so a reader can follow the nesting from top to bottom,
// for example PageControl1, Tab_Otbr, Panel20, Panel21, Edit27. Keep that order when adding rows.
// The numbers in the names follow neither page nor position: Edit1 is on page 1 among Edit14 to
// Edit18, and Edit67 stands before Edit66 because each pressure is followed by its voltage.
inline const Expected kExpected[] = {
    {"PageControl1", 't', "", 0, "", ""},
    {"Tab_ChanelT", 'T', "PageControl1", 0, "", ""},
    {"Tab_FStop", 'T', "PageControl1", 0, "", ""},
    {"Tab_Heater", 'T', "PageControl1", 0, "", ""},
    {"Tab_Disp", 'T', "PageControl1", 0, "", ""},
    {"Tab_Otbr", 'T', "PageControl1", 0, "", ""},
    {"Tab_Discr", 'T', "PageControl1", 0, "", ""},
    {"Tab_Press", 'T', "PageControl1", 0, "", ""},
    {"Tab_PID", 'T', "PageControl1", 0, "", ""},
    {"TabSheet1", 'T', "PageControl1", 0, "", ""},
    // page 0
    {"Panel11", 'P', "Tab_ChanelT", 0, "", ""},
    {"ComboBox9", 'c', "Panel11", 0, N18, "Количество "},
    {"Edit2", 'e', "Panel11", 16, "", "Канал 1"},
    {"Edit3", 'e', "Panel11", 16, "", "Канал 2"},
    {"Edit4", 'e', "Panel11", 16, "", "Канал 3"},
    {"Edit5", 'e', "Panel11", 16, "", "Канал 4"},
    {"Edit6", 'e', "Panel11", 16, "", "Канал 5"},
    {"Edit7", 'e', "Panel11", 16, "", "Канал 6"},
    {"Edit8", 'e', "Panel11", 16, "", "Канал 7"},
    {"Edit9", 'e', "Panel11", 16, "", "Канал 8"},
    {"Button6", 'b', "Panel11", 0, "", ""},
    {"Panel12", 'P', "Tab_ChanelT", 0, "", ""},
    {"ComboBox1", 'l', "Panel12", 0, N18 "|K", "Дефлегматор"},
    {"ComboBox2", 'l', "Panel12", 0, N18 "|K", "Царга Верх"},
    {"ComboBox3", 'l', "Panel12", 0, N18 "|K", "Царга Низ"},
    {"ComboBox4", 'l', "Panel12", 0, N18 "|K", "Куб"},
    {"Edit10", 'e', "Panel12", 6, "", ""},
    {"Edit11", 'e', "Panel12", 6, "", ""},
    {"Edit12", 'e', "Panel12", 6, "", ""},
    {"Edit13", 'e', "Panel12", 6, "", ""},
    {"ComboBox5", 'l', "Panel12", 0, N18, ""},
    {"ComboBox6", 'l', "Panel12", 0, N18, ""},
    {"ComboBox7", 'l', "Panel12", 0, N18, ""},
    {"ComboBox8", 'l', "Panel12", 0, N18, ""},
    // page 1
    {"Edit14", 'e', "Tab_FStop", 5, "", "Температура куба, С >"},
    {"Edit15", 'e', "Tab_FStop", 5, "", "Температура царги, С >"},
    {"Edit16", 'e', "Tab_FStop", 5, "", "Температура дефлег., С >"},
    {"ComboBox10", 'l', "Tab_FStop", 0, LATIN_X "|1|2|3", "Дискретный вход, №"},
    {"Edit1", 'e', "Tab_FStop", 3, "", "Время, ч"},
    {"ComboBox11", 'l', "Tab_FStop", 0, N18, "Окончен отбор в серии, №"},
    {"Edit17", 'e', "Tab_FStop", 2, "", "Время сниженного напряж., мин"},
    {"Edit18", 'e', "Tab_FStop", 6, "", "Давление куба, кПа >"},
    {"Edit69", 'e', "Tab_FStop", 5, "", ""},
    {"Edit70", 'e', "Tab_FStop", 5, "", ""},
    {"Edit71", 'e', "Tab_FStop", 5, "", ""},
    {"Edit72", 'e', "Tab_FStop", 5, "", ""},
    {"Label108", 'L', "Tab_FStop", 0, "", ""},
    {"Label109", 'L', "Tab_FStop", 0, "", ""},
    {"Label110", 'L', "Tab_FStop", 0, "", ""},
    {"Label111", 'L', "Tab_FStop", 0, "", ""},
    // page 2
    {"Panel16", 'P', "Tab_Heater", 0, "", ""},
    {"Edit55", 'e', "Panel16", 5, "", "1"},
    {"Edit56", 'e', "Panel16", 5, "", "2"},
    {"Edit57", 'e', "Panel16", 5, "", "3"},
    {"Edit58", 'e', "Panel16", 5, "", "4"},
    {"Edit59", 'e', "Panel16", 5, "", "5"},
    {"Edit60", 'e', "Panel16", 5, "", "6"},
    {"Edit61", 'e', "Panel16", 5, "", "7"},
    {"Edit62", 'e', "Panel16", 5, "", "8"},
    {"Edit20", 'e', "Panel16", 4, "", "Мощность ТЭНа, Вт"},
    {"ComboBox16", 'l', "Panel16", 0, "Выкл.|Вкл.", "Помехоподавление"},
    {"Panel17", 'P', "Tab_Heater", 0, "", ""},
    {"ComboBox12", 'l', "Panel17", 0, LATIN_X "|1|2|3", "Дискретный вх."},
    {"ComboBox13", 'l', "Panel17", 0, N18 "|" CYR_P, "№ нагрева от дискр.вх."},
    {"Panel18", 'P', "Tab_Heater", 0, "", ""},
    {"ComboBox14", 'l', "Panel18", 0,
     "Температура куб,              С|Температура царга верх, С|Температура царга низ,    С", ""},
    {"Edit19", 'e', "Panel18", 5, "", ""},
    {"ComboBox15", 'l', "Panel18", 0, N18 "|" CYR_P, "№ нагрева от темпер."},
    {"Panel15", 'P', "Tab_Heater", 0, "", ""},
    {"CheckBox1", 'x', "Panel15", 0, "", ""},
    {"Edit21", 'e', "Panel15", 5, "", "Множитель вольтметра"},
    {"Edit22", 'e', "Panel15", 5, "", "Смещение вольтметра,В"},
    // page 3
    {"ComboBox17", 'l', "Tab_Disp", 0,
     "Син/Сал|Черн/Бел|Бел/Черн|Жел/Черн|Черн/Жел|Зел/Черн|Черн/Зел|Кр/Бел|Бел/Кр|Сал/Син",
     "Цветовая комбинация"},
    {"ComboBox18", 'l', "Tab_Disp", 0, "Инвер. миг.|Подчер.|Подчер.миг.|Симв.миг.", "Тип курсора"},
    // page 4
    {"ComboBox19", 'l', "Tab_Otbr", 0, N18, "Номер отбора"},
    {"Panel19", 'P', "Tab_Otbr", 0, "", ""},
    {"ComboBox20", 'l', "Panel19", 0, "Выкл.|Вкл.", "Скорость от Ткуба"},
    {"Edit23", 'e', "Panel19", 4, "", "Период, с"},
    {"Edit26", 'e', "Panel19", 5, "", "Шаг пониж.,%(абс)"},
    {"ComboBox22", 'l', "Panel19", 0, "пост.врем.|+Остаток|+15мин", "Стаб-ция, мин"},
    {"Edit31", 'e', "Panel19", 3, "", ""},
    {"Edit24", 'e', "Panel19", 5, "", "Начальная скорость,%"},
    {"Edit25", 'e', "Panel19", 5, "", "Мин-ная скорость,%"},
    {"Edit32", 'e', "Panel19", 3, "", "Серво,%"},
    {"Panel20", 'P', "Tab_Otbr", 0, "", ""},
    {"Panel21", 'P', "Panel20", 0, "", ""},
    {"Edit27", 'e', "Panel21", 0, "", ""},
    {"Edit28", 'e', "Panel21", 0, "", ""},
    {"ComboBox21", 'l', "Panel21", 0, "Царга верх|Царга низ", ""},
    {"Panel22", 'P', "Panel20", 0, "", ""},
    {"Edit29", 'e', "Panel22", 0, "", ""},
    {"Edit30", 'e', "Panel22", 0, "", ""},
    {"Panel23", 'P', "Tab_Otbr", 0, "", ""},
    {"ComboBox23", 'l', "Panel23", 0,
     "Кол-во отборов|Время, мин|Темп.куба|Темп. царги|Дискр.вход|Относ. объему %", ""},
    {"Edit63", 'e', "Panel23", 0, "", ""},
    {"Panel24", 'P', "Tab_Otbr", 0, "", ""},
    {"ComboBox24", 'l', "Panel24", 0, CYR_X "|" N18 "|", "№ нагрева"},
    {"ComboBox25", 'l', "Panel24", 0, CYR_X "|" N18 "|" CYR_P, ""},
    {"Edit33", 'e', "Panel24", 0, "", "Твкл>"},
    {"Edit34", 'e', "Panel24", 0, "", "Твыкл<"},
    // page 5
    {"Panel1", 'P', "Tab_Discr", 0, "", ""},
    {"ComboBox26", 'l', "Panel1", 0, N18, "Канал температуры"},
    {"Edit35", 'e', "Panel1", 5, "", "Темп.вкл.    >"},
    {"Edit36", 'e', "Panel1", 5, "", "Темп.выкл. <"},
    {"ComboBox27", 'l', "Panel1", 0, "НР|НЗ|оНР|оНЗ", "Тип выхода"},
    {"ComboBox37", 'l', "Panel1", 0, "УставкиТ|Разомкнут|Замкнут", "Сост. без нагр."},
    {"Label104", 'L', "Panel1", 0, "", ""},
    {"Label105", 'L', "Panel1", 0, "", ""},
    {"Panel2", 'P', "Tab_Discr", 0, "", ""},
    {"ComboBox28", 'l', "Panel2", 0, N18, "Канал температуры"},
    {"Edit37", 'e', "Panel2", 5, "", "Темп.вкл.    >"},
    {"Edit38", 'e', "Panel2", 5, "", "Темп.выкл. <"},
    {"ComboBox29", 'l', "Panel2", 0, "НР|НЗ|оНР|оНЗ", "Тип выхода"},
    {"ComboBox38", 'l', "Panel2", 0, "УставкиТ|Разомкнут|Замкнут", "Сост. без нагр."},
    {"Label106", 'L', "Panel2", 0, "", ""},
    {"Label107", 'L', "Panel2", 0, "", ""},
    {"Panel3", 'P', "Tab_Discr", 0, "", ""},
    {"ComboBox30", 'l', "Panel3", 0, "НР|НЗ", "Тип входа"},
    {"Panel4", 'P', "Tab_Discr", 0, "", ""},
    {"ComboBox31", 'l', "Panel4", 0, "НР|НЗ", "Тип входа"},
    {"Panel5", 'P', "Tab_Discr", 0, "", ""},
    {"ComboBox32", 'l', "Panel5", 0, "НР|НЗ", "Тип входа"},
    {"Panel7", 'P', "Tab_Discr", 0, "", ""},
    {"CheckBox3", 'x', "Panel7", 0, "", ""},
    {"Edit39", 'e', "Panel7", 0, "", "Макс частота пост, Гц"},
    {"Edit40", 'e', "Panel7", 0, "", "Период. частота, Гц"},
    // page 6
    {"Panel8", 'P', "Tab_Press", 0, "", ""},
    {"ComboBox34", 'l', "Panel8", 0, CYR_X "|вкл|фикс", "Тип ДД"},
    {"Edit41", 'e', "Panel8", 6, "", "Значение для АЦПmax, кПа"},
    {"Edit42", 'e', "Panel8", 6, "", "Значение для АЦП512,  кПа"},
    {"Edit43", 'e', "Panel8", 0, "", "Поправка температуры куба, грС"},
    {"Edit44", 'e', "Panel8", 4, "", "Фиксированное значение , кПа"},
    {"ComboBox33", 'c', "Panel8", 0, CYR_X "|вкл+Атм.давл.|вкл.", "Прив.Ткуб к норм. давл."},
    {"Panel9", 'P', "Tab_Press", 0, "", ""},
    {"CheckBox5", 'x', "Panel9", 0, "", ""},
    {"Edit45", 'e', "Panel9", 0, "", "Значение для АЦПmax, кПа"},
    {"Edit46", 'e', "Panel9", 0, "", "Значение для АЦП512 , кПа"},
    {"Panel10", 'P', "Tab_Press", 0, "", ""},
    {"Edit64", 'e', "Panel10", 0, "", "Давление1, кПа"},
    {"Edit67", 'e', "Panel10", 0, "", "Напряж. при д1, В"},
    {"Edit66", 'e', "Panel10", 0, "", "Давление2, кПа"},
    {"Edit68", 'e', "Panel10", 0, "", "Напряж. при д2, В"},
    {"Button7", 'b', "Panel10", 0, "", ""},
    {"Button8", 'b', "Panel10", 0, "", ""},
    {"Button1", 'b', "Panel10", 0, "", ""},
    // page 7
    {"ComboBox35", 'l', "Tab_PID", 0,
     "\u04221|\u04222|\u04223|\u04224|\u04225|\u04226|\u04227|\u04228|Ain1|Ain2", "Источник "},
    {"Edit47", 'e', "Tab_PID", 0, "", "Уставка"},
    {"Edit48", 'e', "Tab_PID", 5, "", "Кп"},
    {"Edit49", 'e', "Tab_PID", 5, "", "Ки"},
    {"Edit50", 'e', "Tab_PID", 5, "", "Кд"},
    {"Edit51", 'e', "Tab_PID", 2, "", "Период дискретизации, с"},
    {"Edit52", 'e', "Tab_PID", 3, "", "Максимальная мощность,%"},
    {"Edit53", 'e', "Tab_PID", 2, "", "Минималная мощность,%"},
    {"Edit54", 'e', "Tab_PID", 0, "", "Чувствительность"},
    {"ComboBox36", 'l', "Tab_PID", 0, "Угол|Напряжение", "Режим"},
    // page 8
    {"Panel13", 'P', "TabSheet1", 0, "", ""},
    {"Edit73", 'e', "Panel13", 13, "", "Имя сети WiFi (SSID)"},
    {"Edit74", 'm', "Panel13", 13, "", "Пароль WiFi "},
    {"Panel14", 'P', "TabSheet1", 0, "", ""},
    {"Edit75", 'e', "Panel14", 28, "", "Сервер MQTT (брокер)"},
    {"Edit76", 'e', "Panel14", 5, "", "Порт"},
    {"Edit77", 'e', "Panel14", 13, "", "Логин MQTT"},
    {"Edit78", 'm', "Panel14", 13, "", "Пароль MQTT"},
    // side panel
    {"Panel6", 'P', "", 0, "", ""},
    {"Button3", 'b', "Panel6", 0, "", ""},
    {"Button4", 'b', "Panel6", 0, "", ""},
    {"Image1", 'i', "Panel6", 0, "", ""},
    {"Label119", 'L', "Panel6", 0, "", ""},
    {"RadioButton1", 'r', "Panel6", 0, "", ""},
    {"RadioButton2", 'r', "Panel6", 0, "", ""},
    {"Button5", 'b', "Panel6", 0, "", ""},
    {"Label118", 'L', "Panel6", 0, "", ""},
};

// Unlike the rows above, these name the control by its enumerator, so a misspelt one does not
// compile.
struct ExpectedText {
  // Should occur once in the table: ExpectedHint() stops at the first match, and the hint of a
  // second row would not be seen.
  Control c;
  // Empty for a control that is listed for its hint, such as Edit2. Label118 is empty in both
  // texts, so its row says just that.
  const char* text;  // caption or design-time text
  // "" means no hint. The "нет" of ComboBox26 and ComboBox28 is a real hint with that text.
  const char* hint;
};

// A selection and not a full list: Label108 and Label111 are here, Label109 and Label110 are not,
// so a missing row says nothing about a caption. The numbers are texts with a decimal comma. Read
// with the labels in kExpected, the four edits form two points: 10,00 kPa at 4,700 V and 0,00 kPa
// at 0,200 V.
inline const ExpectedText kExpectedTexts[] = {
    {Control::Tab_ChanelT, "Каналы температуры", ""},
    {Control::Tab_FStop, "Уставки останова", ""},
    {Control::Tab_Heater, "Уставки нагревателя", ""},
    {Control::Tab_Disp, "Дисплей", ""},
    {Control::Tab_Otbr, "Уставки отбора", ""},
    {Control::Tab_Discr, "Дискр. вх и вых", ""},
    {Control::Tab_Press, "Давление", ""},
    {Control::Tab_PID, "ПИД", ""},
    {Control::TabSheet1, "MQTT", ""},
    {Control::Button6, "R", "Сброс неверных идент. датчиков Т"},
    {Control::Edit2, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::Edit3, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::Edit4, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::Edit5, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::Edit6, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::Edit7, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::Edit8, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::Edit9, "", "Шестн.идент. Первые два символа КВОР не отображает. Для DS18B20 это 28"},
    {Control::ComboBox26, "", "нет"},
    {Control::ComboBox28, "", "нет"},
    {Control::CheckBox1, "Отправлять", ""},
    {Control::CheckBox3, "Вкл.", ""},
    {Control::CheckBox5, "вкл", ""},
    {Control::Label104, "\"з\"", ""},
    {Control::Label105, "\"р\"", ""},
    {Control::Label106, "\"з\"", ""},
    {Control::Label107, "\"р\"", ""},
    {Control::Label108, "ADD1, \u0421 >", ""},  // Cyrillic С in the design captions
    {Control::Label111, "ADD4, \u0421 >", ""},
    {Control::Label118, "", ""},
    {Control::Edit64, "10,00", ""},
    {Control::Edit67, "4,700", ""},
    {Control::Edit66, "0,00", ""},
    {Control::Edit68, "0,200", ""},
    {Control::Button7, "Расчет для Дкуб", ""},
    {Control::Button8, "Расчет для Ддоп", ""},
    {Control::Button1, "R", ""},
    {Control::Button3, "Открыть", ""},
    {Control::Button4, "Сохранить", ""},
    {Control::Button5, "Отправить", ""},
    {Control::RadioButton1, "Всё", ""},
    {Control::RadioButton2, "Вкладку", ""},
};

// The hint that a control has from the design, "" for none.
inline std::string ExpectedHint(Control c) {
  for (const ExpectedText& t : kExpectedTexts) {
    // The first row for the control decides, even when its hint is empty.
    if (t.c == c) return t.hint;
  }
  // A control without a row gives the same result as a row with an empty hint, so a caller cannot
  // tell the two apart. A control that has a hint in the design therefore needs a row.
  return "";
}

// "a|b|c" into its items; "" into none.
inline std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  // Without this return the loop would add one empty item, and a control without a list would seem
  // to have an entry.
  if (s.empty()) return out;
  std::size_t start = 0;
  for (;;) {
    // For "a|b|c" the bars are found at 1 and 3, so the items start at 0, 2 and 4.
    const std::size_t bar = s.find('|', start);
    // For the last item bar is npos, and the difference is a huge unsigned number. substr() cuts
    // it down to the end of the text, so this case needs no branch. After a closing bar start
    // equals the length, which substr() still accepts, giving an empty item.
    out.push_back(s.substr(start, bar - start));
    // Tested only after the item is stored, otherwise the last one would be lost. "x|1|" therefore
    // yields "x", "1" and "".
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

}  // namespace kvor::expected
