#!/usr/bin/env bash
# The break window's motion in the real engine: the badge pulses in held steps of opacity (a
# sixteenth each) and the bar's fill moves on, both set by the page when they change, with no CSS
# animation or transition running (one would keep WebKit drawing at the screen's rate); "Reduced
# Motion" stops the pulse. E2E_KEEP=1 keeps a picture of the window at its brightest and at its
# dimmest in the test's directory.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
E2E_SCREEN=1920x1080x24 e2e_start_desktop
e2e_start_webdriver

# Starts calmora with a break due at once and attaches to its window; $1 is reducedMotion.
open_break() {
  e2e_prepare_store 3 "{\"displayTarget\": \"primary\", \"startMinimized\": true, \"reducedMotion\": $1}" \
    '{"durationSeconds": 600, "skipAfterSeconds": 500}'
  e2e_start_calmora
  e2e_window_shown '^Break Time$' 30 && wd attach 30 && wd switch break_window_0 &&
    wd wait-text '.break-view__name' "Test Break" 20
}

close_break() {
  kill -TERM "$CALMORA_PID"
  e2e_wait_exit "$CALMORA_PID" 10
}

style_of() { wd exec "return getComputedStyle(document.querySelector('$1')).$2"; }

# The badge's opacity sampled every 50 ms over a whole 2-second cycle, one value a line.
badge_opacities() {
  wd exec 'return new Promise((done) => {
    const badge = document.querySelector(".break-view__badge");
    const seen = [];
    const timer = setInterval(() => seen.push(getComputedStyle(badge).opacity), 50);
    setTimeout(() => { clearInterval(timer); done(seen.join("\n")); }, 2100);
  })'
}

# The fill's width in CSS pixels now and two seconds later.
fill_widths() {
  wd exec 'return new Promise((done) => {
    const width = () => document.querySelector("[data-testid=\"break-progress\"]").getBoundingClientRect().width;
    const before = width();
    setTimeout(() => done(before + " " + width()), 2100);
  })'
}

# Waits until the badge's opacity is $1 and keeps a picture of the window as $2.
picture_at_opacity() {
  wd exec "return new Promise((done) => {
    const badge = document.querySelector('.break-view__badge');
    const timer = setInterval(() => {
      if (getComputedStyle(badge).opacity === '$1') { clearInterval(timer); done(true); }
    }, 5);
  })" >/dev/null
  wd screenshot "$E2E_TMP/$2"
}

running_animations() { wd exec 'return document.getAnimations().length'; }

check "a break window opens with the pulse" open_break false
opacities=$(badge_opacities)
distinct=$(sort -u <<<"$opacities" | wc -l)
check "the badge's opacity moves over a cycle ($distinct values)" test "$distinct" -ge 8
check "it goes down to half" grep -qx '0.5' <<<"$opacities"
check "and every value is a sixteenth step between half and full" \
  python3 -c 'import sys; sys.exit(any(abs(float(v) * 16 - round(float(v) * 16)) > 1e-3 or not 0.5 <= float(v) <= 1
                                       for v in sys.argv[1].split()))' "$opacities"
read -r before after <<<"$(fill_widths)"
check "the fill moves on ($before to $after px)" python3 -c 'import sys; sys.exit(not float(sys.argv[2]) > float(sys.argv[1]))' "$before" "$after"
check "no CSS animation or transition runs" test "$(running_animations)" = 0
if [[ -n ${E2E_KEEP:-} ]]; then
  picture_at_opacity 1 break-bright.png
  picture_at_opacity 0.5 break-dim.png
fi
close_break

check "a break window opens with reduced motion" open_break true
check "its opacity stays full" test "$(sort -u <<<"$(badge_opacities)")" = 1
read -r before after <<<"$(fill_widths)"
check "the fill moves on all the same ($before to $after px)" python3 -c 'import sys; sys.exit(not float(sys.argv[2]) > float(sys.argv[1]))' "$before" "$after"
check "no CSS animation or transition runs" test "$(running_animations)" = 0
close_break
e2e_finish
