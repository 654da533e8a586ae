#!/usr/bin/env bash
# The break window's motion in the real engine: the badge pulses in held steps of opacity (a
# sixteenth each, so WebKit paints only when the opacity changes), the bar's fill glides in steps,
# and "Reduced Motion" stops both. E2E_KEEP=1 keeps a picture of the window at its brightest and
# at its dimmest in the test's directory.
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

check "a break window opens with the pulse" open_break false
check "the badge runs the stepped pulse" test "$(style_of .break-view__badge animationName)" = break-pulse
fill_timing=$(style_of '[data-testid="break-progress"]' transitionTimingFunction)
check "the fill glides in steps ($fill_timing)" grep -Eq '^steps\([0-9]+(, end)?\)$' <<<"$fill_timing"
check "the fill's glide lasts a second" test "$(style_of '[data-testid="break-progress"]' transitionDuration)" = 1s

opacities=$(badge_opacities)
distinct=$(sort -u <<<"$opacities" | wc -l)
check "the badge's opacity moves over a cycle ($distinct values)" test "$distinct" -ge 8
check "it goes down to half" grep -qx '0.5' <<<"$opacities"
check "and every value is a sixteenth step between half and full" \
  python3 -c 'import sys; sys.exit(any(abs(float(v) * 16 - round(float(v) * 16)) > 1e-3 or not 0.5 <= float(v) <= 1
                                       for v in sys.argv[1].split()))' "$opacities"
if [[ -n ${E2E_KEEP:-} ]]; then
  wd exec 'document.querySelector(".break-view__badge").style.animationPlayState = "paused"; return true' >/dev/null
  wd exec 'document.querySelector(".break-view__badge").getAnimations()[0].currentTime = 0; return true' >/dev/null
  wd screenshot "$E2E_TMP/break-bright.png"
  wd exec 'document.querySelector(".break-view__badge").getAnimations()[0].currentTime = 1000; return true' >/dev/null
  wd screenshot "$E2E_TMP/break-dim.png"
fi
close_break

check "a break window opens with reduced motion" open_break true
check "the badge stands still" test "$(style_of .break-view__badge animationName)" = none
check "its opacity stays full" test "$(sort -u <<<"$(badge_opacities)")" = 1
check "the fill jumps" test "$(style_of '[data-testid="break-progress"]' transitionProperty)" = none
close_break
e2e_finish
