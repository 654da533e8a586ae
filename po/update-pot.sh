#!/usr/bin/env bash
# Writes the template of every translatable text, po/calmora.pot (or the file given), from:
#   - the C++ files listed in POTFILES: _("…"), N_("…"), C_("context", "…"), ngettext("…", "…", n)
#   - the desktop entry and the AppStream metadata (their translatable keys and elements)
#   - the page's TypeScript sources: t(), tc(), tn(), tx(), N_() (page/i18n/writePageTemplate.mjs)
#   - the preset breaks' names and descriptions in host/core/model/defaults.json
# Run it after adding or changing a text; `po/check-catalogues.sh` fails while it is out of date.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
output=${1:-$here/calmora.pot}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$root"
common=(--from-code=UTF-8 --package-name=Calmora --msgid-bugs-address=https://calmora.app/issues
        --add-comments=Translators: --sort-by-file --no-wrap)
mapfile -t sources < <(grep -v -e '^#' -e '^$' "$here/POTFILES")
xgettext "${common[@]}" --language=C++ --keyword=_ --keyword=N_ --keyword=C_:1c,2 --keyword=NC_:1c,2 \
    --keyword=ngettext:1,2 --output="$work/core.pot" "${sources[@]}"
# Every key launchers read, the launcher actions' names among them (the product's own name is
# kept as it is by every catalogue).
xgettext "${common[@]}" --language=Desktop -k --keyword=Name --keyword=GenericName --keyword=Comment --keyword=Keywords \
    --output="$work/desktop.pot" packaging/application.desktop.in
# The product's name is filled in by the build (Name=@PROJECT_NAME@) and never translated.
sed -i 's/charset=CHARSET/charset=UTF-8/' "$work/desktop.pot"
msggrep --invert-match --msgid --regexp='^@PROJECT_NAME@$' --no-wrap --output-file="$work/desktop.pot" "$work/desktop.pot"
xgettext "${common[@]}" --its=/usr/share/gettext/its/metainfo.its --output="$work/metainfo.pot" \
    packaging/application.metainfo.xml.in
node page/i18n/writePageTemplate.mjs "$work/page.pot"
node page/i18n/writePresetTemplate.mjs "$work/presets.pot"
msgcat --use-first --no-wrap --sort-by-file "$work/core.pot" "$work/desktop.pot" "$work/metainfo.pot" "$work/presets.pot" "$work/page.pot" \
    | sed -e '/^"POT-Creation-Date:/d' >"$work/calmora.pot"
mv "$work/calmora.pot" "$output"
