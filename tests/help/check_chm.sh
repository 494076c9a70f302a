#!/usr/bin/env bash
# Checks the built help file with chmlib's own tools: it can be listed and
# unpacked, holds every page of the sources, every page and anchor that its
# table of contents or index names exists, every page is in the table of contents, and
# every link between pages (with its anchor) resolves.
#   check_chm.sh <Quillpad.chm> <folder of the source pages>
set -uo pipefail
chm="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}

if ! enum_chmLib "$chm" >"$work/list" 2>&1; then
  echo "FAIL: chmlib kann $chm nicht lesen"
  cat "$work/list"
  exit 1
fi
extract_chmLib "$chm" "$work/x" >/dev/null 2>&1
for special in '#SYSTEM' '#TOPICS' '#URLSTR'; do
  grep -q "[[:space:]]/$special\$" "$work/list" || problem "$special fehlt: keine gültige CHM-Datei"
done
for p in "$src"/*.html "$src"/*.css; do
  n="$(basename "$p")"
  grep -q "[[:space:]]/$n\$" "$work/list" || problem "$n fehlt in der CHM-Datei"
  [[ -f "$work/x/$n" ]] || problem "$n lässt sich nicht auspacken"
done

# A link target from page $1: "page.html", "page.html#anchor" or "#anchor".
check_target() {
  local from="$1" target="$2" file anchor=""
  case "$target" in http:* | https:* | mailto:*) return ;; esac
  file="${target%%#*}"
  [[ "$target" == *"#"* ]] && anchor="${target#*#}"
  [[ -z "$file" ]] && file="$from"
  if [[ ! -f "$work/x/$file" ]]; then
    problem "$from -> $target: die Seite fehlt"
  elif [[ -n "$anchor" ]] && ! grep -q "id=\"$anchor\"" "$work/x/$file"; then
    problem "$from -> $target: den Anker gibt es nicht"
  fi
}

# Checks the "Local" targets of a sitemap file (table of contents or index)
# and leaves them in $targets. Missing or empty files are problems.
sitemap() {
  local file="$work/x/$1" what="$2"
  targets=""
  if [[ ! -f "$file" ]]; then
    problem "kein $what $1"
    return
  fi
  targets="$(grep -o 'name="Local" value="[^"]*"' "$file" | sed 's/.*value="\([^"]*\)"/\1/')"
  [[ -n "$targets" ]] || problem "$what $1 ist leer"
  while read -r target; do
    [[ -n "$target" ]] && check_target "$1" "$target"
  done <<<"$targets"
}

sitemap toc.hhc Inhaltsverzeichnis
entries="$targets"
sitemap index.hhk Stichwortverzeichnis
keywords="$targets"
for p in "$work"/x/*.html; do
  n="$(basename "$p")"
  grep -qx "$n\(#.*\)\?" <<<"$entries" || problem "$n steht nicht im Inhaltsverzeichnis"
done

links=0
for p in "$work"/x/*.html; do
  n="$(basename "$p")"
  while read -r target; do
    [[ -z "$target" ]] && continue
    links=$((links + 1))
    check_target "$n" "$target"
  done < <(grep -o '\(href\|src\)="[^"]*"' "$p" | sed 's/^[a-z]*="\([^"]*\)"$/\1/')
done
((links > 50)) || problem "nur $links Verweise gefunden"

((fail == 0)) && echo "ok: $(wc -l <<<"$entries") Einträge im Inhaltsverzeichnis, $(wc -l <<<"$keywords") Stichwörter, $links Verweise geprüft"
exit $fail
