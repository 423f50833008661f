/*
 * Keeps the state of each control in a vector slot found through ControlIndex, so the window's
 * code can run against plain memory. The constructor fills the slots from the layout table. Most
 * accessors first pass the control through Require, which rejects a kind that the operation
 * doesn't apply to, and then reach the slot through At, which rejects an index out of range; both
 * throw std::invalid_argument. For kinds with items the setters update text and index together.
 */
#include "ui/FormState.h"

#include <stdexcept>

#include "ui/Layout.h"

namespace kvor {
namespace {

[[noreturn]] void Refuse(const char* what, Control c) {
  throw std::invalid_argument(std::string(what) + " does not apply to " + ControlName(c));
}

// `ok` is one of the KindHas... predicates and `what` names the operation in the exception text.
// The spec is returned so that a setter can branch on the kind without a second lookup.
const ControlSpec& Require(Control c, bool ok(ControlKind), const char* what) {
  const ControlSpec& s = LayoutOf(c);
  if (!ok(s.kind)) Refuse(what, c);
  return s;
}

// Exact comparison; of duplicate items the first wins. The -1 for no match is also the index that
// State uses for no selection.
int FindItem(const std::vector<std::string>& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

FormState::FormState(std::string decimalSeparator)
    : states_(static_cast<std::size_t>(kControlCount)),
      caption_(WindowFrame().designCaption),
      decimalSeparator_(std::move(decimalSeparator)),
      activePage_(WindowFrame().designPage) {
  for (const ControlSpec& s : WindowLayout()) {
    if (s.id == Control::None) continue;
    State& st = At(s.id);
    st.items.assign(s.items.begin(), s.items.end());
    st.hint = s.hint;
    st.checked = s.checked;
    if (KindHasItems(s.kind)) {
      // A design-time index outside the items becomes -1: with three items, 2 is kept and 3 is
      // not. The text then falls back to the one in the layout row.
      st.index = s.itemIndex >= 0 && s.itemIndex < static_cast<int>(st.items.size()) ? s.itemIndex
                                                                                    : -1;
      st.text = st.index >= 0 ? st.items[static_cast<std::size_t>(st.index)] : s.text;
    } else {
      st.text = s.text;
    }
  }
}

FormState::State& FormState::At(Control c) {
  const int i = ControlIndex(c);
  // Checked while still signed, because a negative index would turn into a huge one in the cast
  // below.
  if (i < 0 || i >= kControlCount) throw std::invalid_argument("no such control");
  return states_[static_cast<std::size_t>(i)];
}

const FormState::State& FormState::At(Control c) const {
  // The non-const At only looks up the slot, so the cast shares its range check without changing
  // the object.
  return const_cast<FormState*>(this)->At(c);
}

std::string FormState::Text(Control c) const {
  Require(c, KindHasText, "Text");
  return At(c).text;
}

void FormState::SetText(Control c, std::string_view text) {
  const ControlSpec& s = Require(c, KindHasText, "SetText");
  State& st = At(c);
  st.selected = false;
  if (s.kind == ControlKind::List) {
    // A list shows only its items: a text selects the item that has it, or nothing.
    st.index = FindItem(st.items, text);
    st.text = st.index >= 0 ? std::string(text) : std::string();
  } else {
    st.text = text;
    // A combo keeps typed text that matches no item; its index is then -1 while the text stays.
    if (s.kind == ControlKind::Combo) st.index = FindItem(st.items, text);
  }
}

int FormState::ItemIndex(Control c) const {
  Require(c, KindHasItems, "ItemIndex");
  return At(c).index;
}

void FormState::SetItemIndex(Control c, int index) {
  Require(c, KindHasItems, "SetItemIndex");
  State& st = At(c);
  st.selected = false;
  // An index outside the items clears the selection, and the text with it, instead of throwing.
  st.index = index >= 0 && index < static_cast<int>(st.items.size()) ? index : -1;
  st.text = st.index >= 0 ? st.items[static_cast<std::size_t>(st.index)] : std::string();
}

std::vector<std::string> FormState::Items(Control c) const {
  Require(c, KindHasItems, "Items");
  return At(c).items;
}

void FormState::SetItems(Control c, std::span<const std::string> items) {
  Require(c, KindHasItems, "SetItems");
  State& st = At(c);
  st.items.assign(items.begin(), items.end());
  // The selection is dropped even when the new items contain the old text, so a caller has to
  // select again after this.
  st.index = -1;
  st.text.clear();
}

bool FormState::Checked(Control c) const {
  Require(c, KindHasCheck, "Checked");
  return At(c).checked;
}

void FormState::SetChecked(Control c, bool checked) {
  const ControlSpec& s = Require(c, KindHasCheck, "SetChecked");
  if (checked && s.kind == ControlKind::RadioButton) {
    // Radio buttons of one panel form one group.
    for (const ControlSpec& other : WindowLayout()) {
      if (other.kind == ControlKind::RadioButton && other.parent == s.parent) {
        At(other.id).checked = false;
      }
    }
  }
  // Must come after the loop, which clears the whole group including `c`. Unchecking skips the
  // loop, so a group can end up with no button checked.
  At(c).checked = checked;
}

bool FormState::Enabled(Control c) const { return At(c).enabled; }
void FormState::SetEnabled(Control c, bool enabled) { At(c).enabled = enabled; }
std::string FormState::Hint(Control c) const { return At(c).hint; }
void FormState::SetHint(Control c, std::string_view text) { At(c).hint = text; }

void FormState::SelectAll(Control c) {
  Require(c, KindIsTyped, "SelectAll");
  At(c).selected = true;
}

std::string FormState::SelectedText(Control c) const {
  Require(c, KindIsTyped, "SelectedText");
  // The selection is a flag, not a range: it yields the whole current text until SetText or
  // SetItemIndex resets it.
  return At(c).selected ? At(c).text : std::string();
}

void FormState::SetFocus(Control c) {
  Require(c, KindTakesFocus, "SetFocus");
  focused_ = c;
}

void FormState::ShowBalloon(Control at, BalloonKind kind, std::string_view title,
                            std::string_view text) {
  LayoutOf(at);  // a control of the window
  // There is one balloon at a time; a new one replaces the old, whichever control that was at.
  balloon_ = Balloon{at, kind, std::string(title), std::string(text)};
}

void FormState::HideBalloon(Control at) {
  // A balloon at another control stays on show.
  if (balloon_ && balloon_->at == at) balloon_.reset();
}

void FormState::SetActivePage(int page) {
  // A page out of range is ignored and the current one stays open.
  if (page >= 0 && page < kPageCount) activePage_ = page;
}

}  // namespace kvor
