# Turns a help text of kvorcfg into man page markup (roff), keeping its shape:
# - an empty line ends a paragraph;
# - "Heading:" alone on a line after an empty line becomes a subsection (.SS), and so does a
#   line of its own that stands above an indented list (the tab names of set --help);
# - "  TERM   text" (two spaces in, three or more after the term) becomes a tagged paragraph,
#   its text going on in the lines indented further; such lines that are themselves
#   "TERM  text" make a list inside it;
# - "  - text" becomes a bulleted item, going on in the lines indented further;
# - any other indented line is shown as it is (an example);
# - other lines are running text.
# With synopsis=1 every line is a usage line ("  kvorcfg dump FILE.kcfg   comment"), shown in
# bold, one a line, with its comment after a dash.
# With usage=1 the first line is the command's usage line, shown in bold as a synopsis. With
# headings=bold the headings are bold lines instead of subsections (inside a subsection).

# Escapes for roff: backslashes, hyphens as minus signs (options are typed), a control
# character at the start of a line.
function esc(text) {
  gsub(/\\/, "\\e", text)
  gsub(/-/, "\\-", text)
  return text
}
function line_out(text) {
  if (text ~ /^[.']/) text = "\\&" text
  print text
}
# A word of a usage line or of a term: options and literal words bold, placeholders (FILE.kcfg,
# OUT, TAG=TEXT, Cyrillic ones) italic.
function word(w,   pre, post, core) {
  pre = ""; post = ""; core = w
  while (core ~ /^[[(]/) { pre = pre substr(core, 1, 1); core = substr(core, 2) }
  while (core ~ /[])},;:]$/) { post = substr(core, length(core)) post; core = substr(core, 1, length(core) - 1) }
  if (core == "" || core == "...") return esc(w)
  if (core !~ /^-/ && (core ~ /^[A-Z_][A-Z_0-9]*(\.kcfg)?$/ || core ~ /^[A-Z]+=[A-Z]+$/ || core ~ /[\200-\377]/)) {
    return esc(pre) "\\fI" esc(core) "\\fR" esc(post)
  }
  return esc(pre) "\\fB" esc(core) "\\fR" esc(post)
}
function words(text,   n, parts, i, out) {
  n = split(text, parts, / /)
  out = ""
  for (i = 1; i <= n; ++i) out = out (i > 1 ? " " : "") word(parts[i])
  return out
}
function indent(text) { match(text, /^ */); return RLENGTH }
# The term of "  TERM   text": up to the first run of three spaces (or two before a digit list).
function split_term(text,   body) {
  body = text
  sub(/^ +/, "", body)
  if (match(body, /   +/) || match(body, /  +/)) {
    term = substr(body, 1, RSTART - 1)
    rest = substr(body, RSTART + RLENGTH)
    return term != "" && term !~ /  / && rest != ""
  }
  return 0
}

{ lines[++count] = $0 }

function end_example() { print ".fi"; print ".RE" }

function synopsis_out(   i, l, comment) {
  for (i = 1; i <= count; ++i) {
    l = lines[i]
    sub(/^ +/, "", l)
    comment = ""
    if (match(l, /   +/)) { comment = substr(l, RSTART + RLENGTH); l = substr(l, 1, RSTART - 1) }
    line_out(words(l) (comment != "" ? " \\(em " esc(comment) : ""))
    if (i < count) print ".br"
  }
}

END {
  if (synopsis) { synopsis_out(); exit }
  first = 1
  if (usage) {
    print ".PP"
    line_out(words(lines[1]))
    first = 2
  }
  # "": nothing since the last paragraph break; "text", "term", "bullet", "example"; "after":
  # an example has just ended.
  state = usage ? "text" : ""
  nested = 0
  for (i = first; i <= count; ++i) {
    l = lines[i]
    prev_blank = (i == first || lines[i - 1] == "")
    next_line = (i < count) ? lines[i + 1] : ""
    if (l == "") {
      if (nested) { print ".RE"; nested = 0 }
      if (state == "example") end_example()
      if (state != "") print ".PP"
      state = ""
      continue
    }
    ind = indent(l)
    if (ind == 0) {
      if (nested) { print ".RE"; nested = 0 }
      if (state == "example") { end_example(); state = "after" }
      if (prev_blank && (l ~ /:$/ || indent(next_line) == 2) && length(l) < 60 && (l ~ /:$/ || next_line != "")) {
        heading = l
        sub(/:$/, "", heading)
        if (headings == "bold") {
          if (state != "") print ".PP"
          line_out("\\fB" esc(heading) "\\fR")
          print ".PP"
        } else {
          print ".SS " esc(heading)
        }
        state = ""
        continue
      }
      if (state != "text" && state != "") print ".PP"
      line_out(esc(l))
      state = "text"
      continue
    }
    if (ind == 2 && l ~ /^  - /) {
      if (nested) { print ".RE"; nested = 0 }
      if (state == "example") end_example()
      print ".IP \\(bu 2"
      line_out(esc(substr(l, 5)))
      state = "bullet"
      continue
    }
    if (ind == 2 && split_term(l)) {
      if (nested) { print ".RE"; nested = 0 }
      if (state == "example") end_example()
      print ".TP"
      line_out(words(term))
      line_out(esc(rest))
      state = "term"
      continue
    }
    if (ind > 2 && (state == "term" || state == "bullet")) {
      body = l
      sub(/^ +/, "", body)
      if (state == "term" && ind > 6 && split_term(l) && term ~ /^[0-9A-Za-z]+$/) {
        if (!nested) { print ".RS"; nested = 1 }
        print ".TP 4"
        line_out(words(term))
        line_out(esc(rest))
        continue
      }
      if (nested) { print ".RE"; nested = 0 }
      line_out(esc(body))
      continue
    }
    # An indented line of its own: an example, shown as it is.
    if (nested) { print ".RE"; nested = 0 }
    if (state != "example") {
      if (state != "") print ".PP"
      print ".RS 2"
      print ".nf"
      state = "example"
    }
    body = l
    sub(/^  /, "", body)
    line_out(esc(body))
    if (next_line == "" || indent(next_line) == 0) {
      end_example()
      state = "after"
    }
  }
  if (nested) print ".RE"
  if (state == "example") end_example()
}
