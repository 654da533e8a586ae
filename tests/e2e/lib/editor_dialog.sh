# The break editor's dialog and the stored breaks, as the end-to-end tests look at them through
# WebDriver (lib/webdriver.py). Source after lib/session.sh, with $store naming the store file.

# The JSON of field $2 of the stored break with id $1, "absent" when no break has that id.
stored() {
  python3 -c 'import json, sys
breaks = json.load(open(sys.argv[1]))["calmora_breaks_v1"]
found = [b for b in breaks if b["id"] == sys.argv[2]]
print(json.dumps(found[0][sys.argv[3]]) if found else "absent")' "$store" "$1" "$2"
}
stored_is() { [[ $(stored "$1" "$2") == "$3" ]]; }
stored_breaks() { python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["calmora_breaks_v1"]))' "$store"; }
# The title of the open dialog, or "none".
dialog_title() { wd exec 'return document.querySelector("[role=dialog] h2")?.textContent ?? "none"'; }
dialog_is() { [[ $(dialog_title) == "$1" ]]; }
# In the 600-pixel window the toggle lies partly under the dialog's fixed buttons until scrolled to.
open_advanced_settings() {
  wd exec 'document.querySelector(".break-form__advanced-toggle").scrollIntoView({block: "center"})' >/dev/null &&
    wd click-text "Advanced Settings"
}
# A CSS selector for the open dialog's field whose label reads $1.
field() {
  wd exec 'const label = [...document.querySelectorAll("[role=dialog] label")].find((l) => l.textContent.trim() === arguments[0]);
return label ? "#" + CSS.escape(label.htmlFor) : "[data-no-such-field]"' "$1"
}
# Replaces what field $1 holds by $2, as a user selecting it all and typing would.
# (WebKit's driver drops what follows a released modifier in the same command: two commands.)
retype() { local input; input=$(field "$1") && wd keys "$input" "{Control}a" && wd keys "$input" "$2"; }
field_value() { wd exec 'return document.querySelector(arguments[0]).value' "$(field "$1")"; }
# The validation message tied to field $1, or "none".
field_message() {
  wd exec 'const input = document.querySelector(arguments[0]);
const id = input.getAttribute("aria-describedby");
return input.getAttribute("aria-invalid") === "true" && id ? document.getElementById(id).textContent : "none"' "$(field "$1")"
}
message_is() { [[ $(field_message "$1") == "$2" ]]; }
value_is() { [[ $(field_value "$1") == "$2" ]]; }
# The dialog's content scrolls in a small window: the button is brought into view first, as a
# user would scroll to it.
submit() {
  wd exec 'document.querySelector("[role=dialog] button[type=submit]").scrollIntoView({block: "nearest"})' >/dev/null &&
    wd click '[role=dialog] button[type=submit]'
}
