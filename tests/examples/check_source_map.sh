#!/usr/bin/env bash
# The map of the source tree (docs/contributing.md, "## The source tree")
# matches the tree: every folder of src/ and web/ has its entry, every path
# the map gives an entry for exists, every file a layer's entry names
# (NAME.h or NAME.cpp, in its folder or, as another layer's, in another)
# exists, and every file of a folder of src/ or of web/ is named in its
# folder's entry (CMakeLists.txt and README.md aside; a source by its
# header's name), so that a newcomer
# finds each file from the map alone.
#
#   check_source_map.sh SOURCE_DIR
source "$(dirname "$0")/../preamble.sh"
source_dir=$1
guide=$source_dir/docs/contributing.md
# The entries: a layer's item "- `PATH`: ..." and its continuation lines as
# one line, and a table row "| `PATH` | ...", under the heading.
entries=$(awk '/^## The source tree/ {inside = 1; next} /^## / {inside = 0}
  !inside {next}
  /^- `/ {if (item != "") print item; item = $0; next}
  /^  / && item != "" {item = item " " $0; next}
  {if (item != "") print item; item = ""}
  /^\| `/ {print}
  END {if (item != "") print item}' "$guide")
map=$(while IFS= read -r entry; do
  IFS='`' read -r _ path _ <<<"$entry"
  echo "$path"
done <<<"$entries")
while IFS= read -r folder; do
  if ! grep -qxF "$folder/" <<<"$map"; then
    fail "the source map of docs/contributing.md has no entry for $folder/"
  fi
done < <(cd "$source_dir" && { find src -mindepth 1 -type d; find web -type d; } | sort)
while IFS= read -r path; do
  if [[ ! -e $source_dir/$path ]]; then
    fail "the source map of docs/contributing.md names $path, which is not in the tree"
  fi
done <<<"$map"
files=0
while IFS= read -r entry; do
  IFS='`' read -r _ folder _ <<<"$entry"
  [[ $folder == src/*/ ]] || continue
  while IFS= read -r file; do
    files=$((files + 1))
    found=0
    for candidate in "$source_dir/$folder$file" "$source_dir/src/$file" "$source_dir"/src/*/"$file"; do
      [[ -e $candidate ]] && found=1
    done
    if ((!found)); then
      fail "the source map's entry for $folder names $file, which is not in the tree"
    fi
  done < <(grep -oE '`[A-Za-z0-9_/]+\.(h|cpp)`' <<<"$entry" | tr -d '`')
done <<<"$entries"
unnamed=0
while IFS= read -r entry; do
  IFS='`' read -r _ folder _ <<<"$entry"
  [[ $folder == src/*/ || $folder == web/ ]] || continue
  [[ -d $source_dir/$folder ]] || continue
  while IFS= read -r file; do
    # A source is named by its header's name.
    if ! grep -qF "\`$file\`" <<<"$entry" && ! grep -qF "\`${file%.cpp}.h\`" <<<"$entry" &&
      ! grep -qF "/$file\`" <<<"$entry"; then
      unnamed=$((unnamed + 1))
      fail "the source map's entry for $folder does not name $file"
    fi
  done < <(cd "$source_dir/$folder" && find . -maxdepth 1 -type f ! -name CMakeLists.txt ! -name README.md \
    -printf '%f\n' | sort)
done <<<"$entries"
echo "$(wc -l <<<"$map") paths and $files files in the source map; $unnamed files of the tree it does not name; $failures failures"
((failures == 0))
