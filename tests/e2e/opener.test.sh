#!/usr/bin/env bash
# Outside addresses open in the default handler: an https address reaches the browser set for
# x-scheme-handler/https (here a recording stand-in), while file: and javascript: addresses are
# refused and start nothing. Launch at login answers the main window only.
source "$(dirname "$0")/lib/session.sh"
e2e_begin "$@"
e2e_start_desktop
probe=$E2E_BUILD/tests/calmora_bridge_probe
opened=$E2E_TMP/opened.log
: > "$opened"

# A stand-in default browser and mail program that write down what they were asked to open.
mkdir -p "$XDG_DATA_HOME/applications"
cat > "$E2E_TMP/fake-browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$opened"
SCRIPT
chmod +x "$E2E_TMP/fake-browser"
cat > "$XDG_DATA_HOME/applications/calmora-test-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Test Browser
Exec=$E2E_TMP/fake-browser %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;
ENTRY
for type in x-scheme-handler/http x-scheme-handler/https x-scheme-handler/mailto; do
  xdg-mime default calmora-test-browser.desktop "$type"
done
wait_opened() { for _ in $(seq 50); do grep -qxF "$1" "$opened" && return 0; sleep 0.1; done; return 1; }

answer=$("$probe" tray opener.openUrl '{"url": "https://calmora.example/donate?from=settings"}')
check "opener.openUrl answers null for an https address ($answer)" test "$answer" = null
check "the default browser receives the address" wait_opened "https://calmora.example/donate?from=settings"
"$probe" break_window_0 opener.openUrl '{"url": "mailto:hello@calmora.example"}' >/dev/null
check "a mailto: address reaches its handler from a break window too" wait_opened "mailto:hello@calmora.example"

for address in "file:///etc/passwd" "javascript:alert(1)" "FILE:///etc/hostname"; do
  answer=$("$probe" main opener.openUrl "{\"url\": \"$address\"}")
  code=$?
  check "$address is refused ($answer)" bash -c "[[ $code -eq 1 && '$answer' == *'not allowed'* ]]"
done
sleep 1
check "nothing but the two allowed addresses was opened" test "$(wc -l < "$opened")" -eq 2

entry=$XDG_CONFIG_HOME/autostart/app.calmora.Calmora.desktop
answer=$("$probe" break_window_0 autostart.enable)
check "a break window may not enable launch at login ($answer)" \
  bash -c "[[ '$answer' == *'autostart.enable not allowed'* ]]"
check "and no entry was written" test ! -e "$entry"
check "the main window may ($("$probe" main autostart.enable))" test -f "$entry"
check "autostart.isEnabled answers true to the main window" test "$("$probe" main autostart.isEnabled)" = true
"$probe" main autostart.disable >/dev/null
check "autostart.disable removes the entry" test ! -e "$entry"

# In the real window: a footer link opens outside; a page that a script sends to an outside
# address stays on Calmora's page and opens nothing; a link the person clicks opens, at a
# bounded rate.
e2e_prepare_store 600
e2e_start_webdriver
e2e_start_calmora
e2e_window_shown '^Calmora$' 30
check "a WebDriver session attaches" wd attach 30
wd switch main >/dev/null
page_address() { wd exec 'return location.href'; }
home=$(page_address)
check "the settings view opens" wd click-name "Settings"
check "the footer's \"website\" link is clicked" wd click-text "website"
check "the default browser receives the project's address" wait_opened "https://calmora.c-seed-0639ded5.example/"
check "the window stays on Calmora's page" test "$(page_address)" = "$home"

# Ways a script (or injected markup) can send the page outside without the person doing
# anything: none of them opens anything, and the page stays where it is.
opened_count() { grep -c "^$1" "$opened"; }
hostile=(
  'location.href = "https://calmora.example/away/href"'
  'const f = document.createElement("form"); f.action = "https://calmora.example/away/form";
   f.method = "get"; document.body.append(f); f.submit()'
  'const i = document.createElement("iframe"); i.src = "https://calmora.example/away/frame";
   document.body.append(i)'
  'const m = document.createElement("meta"); m.httpEquiv = "refresh";
   m.content = "0;url=https://calmora.example/away/refresh"; document.head.append(m)'
  'window.open("https://calmora.example/away/window")'
  'for (let n = 0; n < 20; n++) { const a = document.createElement("a");
   a.href = "mailto:away" + n + "@calmora.example"; document.body.append(a); a.click(); }'
)
for script in "${hostile[@]}"; do wd exec "$script" >/dev/null; done
sleep 2
check "no scripted navigation opened anything ($(opened_count 'https://calmora.example/away\|mailto:away'))" \
  test "$(opened_count 'https://calmora.example/away\|mailto:away')" -eq 0
check "and the window stays on Calmora's page ($(page_address))" test "$(page_address)" = "$home"
check "with the settings view still showing" wd wait-text '.settings-view__title' "Settings"

# The person's own click on a link opens it.
wd exec 'const a = document.createElement("a"); a.id = "e2e-link"; a.textContent = "outside";
         a.href = "https://calmora.example/clicked"; document.body.prepend(a)' >/dev/null
check "a link the person clicks" wd click '#e2e-link'
check "opens in the default browser" wait_opened "https://calmora.example/clicked"
# One click whose handler follows twenty links: a burst of three at most.
sleep 3
wd exec 'const b = document.createElement("button"); b.id = "e2e-burst"; b.textContent = "burst";
         b.onclick = () => { for (let n = 0; n < 20; n++) { const a = document.createElement("a");
           a.href = "mailto:burst" + n + "@calmora.example"; document.body.append(a); a.click(); } };
         document.body.prepend(b)' >/dev/null
check "a button whose click follows twenty mail links" wd click '#e2e-burst'
check "opens the first" wait_opened "mailto:burst0@calmora.example"
sleep 2
check "and no more than three ($(opened_count mailto:burst))" test "$(opened_count mailto:burst)" -le 3
check "the window still shows Calmora's page" test "$(page_address)" = "$home"
kill -TERM "$CALMORA_PID"; e2e_wait_exit "$CALMORA_PID" 10
check "calmora ends with 0" test "$E2E_EXIT_CODE" = 0
e2e_finish
