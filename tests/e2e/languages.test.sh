#!/usr/bin/env bash
# Calmora in German and in Arabic, in the real engine: the page's texts, <html lang dir>, the
# presets seeded in the language at the first start, the week starting on the locale's first day
# (Monday in Germany, Saturday in Egypt) in the week chart and the working hours, the layout
# mirrored right to left, and the core's notice in German. The locales are compiled into a folder of the test's own
# (LOCPATH), so the system needs none of them installed. Screenshots go to tests/e2e/out/.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
out=$E2E_ROOT/tests/e2e/out
mkdir -p "$out"
export LOCPATH=$E2E_TMP/locales
mkdir -p "$LOCPATH"
store=$(e2e_store_file)
e2e_start_webdriver

# name, locale, expected lang, dir, a text of the dashboard, a preset's name, the first weekday's
# name in the working hours and its number (0 Sunday), and the working hours' start as its field
# shows it (Egypt reads the 12-hour clock)
run_language() {
  local name=$1 locale=$2 lang=$3 dir=$4 text=$5 preset=$6 first_day=$7 first_weekday=$8 start_time=$9
  check "the $locale locale compiles" localedef -i "${locale%.*}" -f UTF-8 "$LOCPATH/$locale"
  rm -f "$store"
  LANG=$locale LC_ALL= LANGUAGE= e2e_start_calmora
  e2e_window_shown '^Calmora$' 30
  check "$name: a WebDriver session attaches" wd attach 30
  wd switch main >/dev/null
  check "$name: the dashboard is in the language" wd wait-text '.dashboard__muted' "$text" 20
  check "$name: <html lang=\"$lang\" dir=\"$dir\">" \
    test "$(wd exec 'return document.documentElement.lang + " " + document.documentElement.dir')" = "$lang $dir"
  check "$name: the first preset is seeded in the language" \
    python3 -c 'import json, sys; names = [b["name"] for b in json.load(open(sys.argv[1]))["calmora_breaks_v1"]]; sys.exit(sys.argv[2] not in names)' \
    "$store" "$preset"
  # The sidebar stands at the inline start: the left edge, or the right one right to left.
  local side
  side=$(wd exec 'const nav = document.querySelector(".app-shell__sidebar").getBoundingClientRect();
const main = document.querySelector(".app-shell__content").getBoundingClientRect();
return nav.left < main.left ? "left" : "right"')
  check "$name: the sidebar stands on the $([[ $dir == rtl ]] && echo right || echo left)" \
    test "$side" = "$([[ $dir == rtl ]] && echo right || echo left)"
  # The chart's first bar is the locale's first weekday: 1 Monday in Germany, 6 Saturday in Egypt.
  check "$name: the week chart starts on weekday $first_weekday" test "$(wd exec 'const day = document.querySelector(".week-card__day").dataset.date;
return new Date(day + "T12:00:00Z").getUTCDay()')" = "$first_weekday"
  wd screenshot "$out/languages-$lang-dashboard.png" >/dev/null
  wd click '.app-shell__sidebar .app-shell__group:last-child button' >/dev/null
  first_day_is() {
    [[ $(wd exec 'return document.querySelector(".settings-days button")?.getAttribute("aria-label")') == "$1" ]]
  }
  check "$name: the working hours begin on $first_day" e2e_wait_until 10 first_day_is "$first_day"
  check "$name: the working hours' start reads $start_time" \
    test "$(wd exec 'return document.querySelector(".settings-times input").value')" = "$start_time"
  wd screenshot "$out/languages-$lang-settings.png" >/dev/null
  e2e_stop_calmora
}

run_language German de_DE.UTF-8 de ltr "Hier ist Ihre Übersicht für heute." "Trinkpause" "Montag" 1 "09:00"
run_language Arabic ar_EG.UTF-8 ar rtl "إليك ملخص عافيتك لهذا اليوم." "استراحة ماء" "السبت" 6 "09:00 ص"

# The break window in German, Japanese and Arabic: its buttons by their translated names (read from
# the catalogues), and a picture of each.
translated() {
  node -e 'const fs = require("fs"); const po = require(process.argv[1]).po.parse(fs.readFileSync(process.argv[2]));
const entry = po.translations[""][process.argv[3]]; process.stdout.write(entry ? entry.msgstr[0] : "");' \
    "$E2E_ROOT/page/node_modules/gettext-parser" "$E2E_ROOT/po/$1.po" "$2"
}
break_in() {
  local name=$1 locale=$2 lang=$3 skip postpone
  skip=$(translated "$lang" 'Skip Break')
  postpone=$(translated "$lang" 'Postpone {minutes} min')
  postpone=${postpone//\{minutes\}/5}
  [[ -d $LOCPATH/$locale ]] || localedef -i "${locale%.*}" -f UTF-8 "$LOCPATH/$locale"
  e2e_prepare_store 3 '{"displayTarget": "primary", "showBreakIdeas": true, "allowPostponing": true}' \
    '{"skipAfterSeconds": 0, "durationSeconds": 120}'
  LANG=$locale LC_ALL= LANGUAGE= e2e_start_calmora
  check "$name: the break window comes" e2e_window_shown '^Break Time$' 30
  check "$name: it offers \"$skip\"" e2e_atspi wait 'push button' "$skip" 20
  check "$name: and \"$postpone\"" e2e_atspi wait 'push button' "$postpone" 20
  import -window root "$out/languages-$lang-break.png"
  e2e_stop_calmora
}
break_in German de_DE.UTF-8 de
break_in Japanese ja_JP.UTF-8 ja
break_in Arabic ar_EG.UTF-8 ar

# The core's notice in German through the notification server; the break's name is the user's.
: > "$E2E_NOTIFICATIONS"
e2e_prepare_store 125 '{"displayTarget": "primary"}'
LANG=de_DE.UTF-8 LC_ALL= LANGUAGE= e2e_start_calmora
noticed() { grep -q -F -x $'Calmora\tTest Break in 2 Minuten.' "$E2E_NOTIFICATIONS"; }
check "German: the notice two minutes before the break is in German" e2e_wait_until 20 noticed
e2e_stop_calmora
e2e_finish
