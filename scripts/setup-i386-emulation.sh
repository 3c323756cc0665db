#!/usr/bin/env bash
# 32-bit Wine needs the kernel to run 32-bit Linux programs. Some kernels (such as the one on our
# build machines) cannot. There, 32-bit programs are handed to a user-mode CPU emulator through
# binfmt_misc. The emulator must be recent enough to honour MAP_FIXED_NOREPLACE and to report page
# faults the way Wine expects; Debian 12's is not, so the one of the next Debian release is taken
# from its package (the binary is static and touches nothing else on the system). The package
# comes from the archive the machine already uses: the address is read from its own apt sources.
#
# Sourcing this file only defines its functions (the tests call apt_archive_of_release).

next_release=trixie

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Prints "<address> <keyring>" of the first apt source that serves the given release (the keyring
# is "-" when the entry names none). Reads one-line "deb" entries from *.list files and sources.list,
# and deb822 stanzas from *.sources files; files of other names are ignored, as apt ignores them.
# Prints nothing when no entry serves the release.
apt_archive_of_release() {
  local release=$1
  shift
  local files=()
  local file
  for file in "$@"; do
    case $file in
      *.list | *.sources) [ -r "$file" ] && files+=("$file") ;;
    esac
  done
  [ ${#files[@]} -ne 0 ] || return 0
  awk -v release="$release" '
    function serves(suites) { return index(" " suites " ", " " release " ") != 0 }
    function answer(uri, key) {
      if (!found)
        print uri, (key == "" ? "-" : key)
      found = 1
    }
    function stanza_end() {
      split(uris, first, " ")
      if (!disabled && index(" " types " ", " deb ") != 0 && serves(suites) && first[1] != "")
        answer(first[1], key)
      types = uris = suites = key = ""
      disabled = 0
    }
    FNR == 1 { stanza_end() }
    FILENAME ~ /\.list$/ {
      sub(/#.*/, "")
      if ($1 != "deb")
        next
      line = $0
      sub(/^[ \t]*deb[ \t]+/, "", line)
      entry_key = ""
      if (substr(line, 1, 1) == "[") {
        close_at = index(line, "]")
        count = split(substr(line, 2, close_at - 2), options, /[ \t]+/)
        for (i = 1; i <= count; i++)
          if (options[i] ~ /^signed-by=/)
            entry_key = substr(options[i], 11)
        line = substr(line, close_at + 1)
      }
      split(line, fields, " ")
      if (fields[2] == release)
        answer(fields[1], entry_key)
      next
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { stanza_end(); next }
    /^[ \t]/ { next }  # a continuation line (an inline key, for instance)
    {
      colon = index($0, ":")
      field = tolower(substr($0, 1, colon - 1))
      value = substr($0, colon + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "signed-by") key = value
      else if (field == "enabled" && tolower(value) == "no") disabled = 1
    }
    END { stanza_end() }
  ' "${files[@]}"
}

# The machine's own release codename, from os-release.
own_release() {
  local VERSION_CODENAME=
  # shellcheck disable=SC1091
  [ -r /etc/os-release ] && . /etc/os-release
  printf '%s\n' "$VERSION_CODENAME"
}

# Writes a deb822 source for the next release of the machine's own archive into directory $1.
write_next_release_source() {
  local release archive uri key
  release=$(own_release)
  if [ -z "$release" ]; then
    echo "setup: cannot tell this machine's release from /etc/os-release" >&2
    return 1
  fi
  archive=$(apt_archive_of_release "$release" /etc/apt/sources.list /etc/apt/sources.list.d/*)
  if [ -z "$archive" ]; then
    echo "setup: no apt source of this machine serves '$release'; cannot find the package archive" >&2
    return 1
  fi
  read -r uri key <<<"$archive"
  {
    echo "Types: deb"
    echo "URIs: $uri"
    echo "Suites: $next_release"
    echo "Components: main"
    if [ "$key" != "-" ]; then echo "Signed-By: $key"; fi
  } >"$1/next.sources"
}

main() {
  local probe
  probe=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$probe'" EXIT

  # A tiny static 32-bit program that exits with 0: can this machine run it?
  cat >"$probe/probe.c" <<'SRC'
void _start(void) { __asm__ volatile("mov $1, %eax\n\txor %ebx, %ebx\n\tint $0x80"); }
SRC
  clang --target=i386-linux-gnu -nostdlib -static -ffreestanding -O1 "$probe/probe.c" -o "$probe/probe" 2>/dev/null
  if "$probe/probe" 2>/dev/null; then
    return 0
  fi

  local emulator=/usr/local/lib/ziva32/qemu-i386
  if [ ! -x "$emulator" ]; then
    echo "setup: this kernel cannot run 32-bit programs; installing a user-mode i386 emulator" >&2
    local lists="$probe/lists"
    mkdir -p "$lists/partial" "$probe/etc"
    write_next_release_source "$probe/etc"
    local apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$probe/etc"
                       -o Dir::State::Lists="$lists" -o APT::Sandbox::User=root)
    as_root apt-get "${apt_options[@]}" update >/dev/null
    (cd "$probe" && as_root apt-get "${apt_options[@]}" download qemu-user >/dev/null)
    dpkg-deb -x "$probe"/qemu-user_*.deb "$probe/unpacked"
    as_root install -D -m 755 "$probe/unpacked/usr/bin/qemu-i386" "$emulator"
  fi

  local binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ]; then
    as_root mount -t binfmt_misc binfmt_misc "$binfmt"
  fi
  if [ -e "$binfmt/qemu-i386" ] && ! grep -q "interpreter $emulator" "$binfmt/qemu-i386"; then
    echo -1 | as_root tee "$binfmt/qemu-i386" >/dev/null
  fi
  if [ ! -e "$binfmt/qemu-i386" ]; then
    # ELF, 32-bit, little-endian, executable or shared object, machine i386. The F flag opens the
    # emulator now, so it works inside any mount namespace later.
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$emulator"':F' \
      | as_root tee "$binfmt/register" >/dev/null
  fi
  "$probe/probe"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  main "$@"
fi
