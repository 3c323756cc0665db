#!/usr/bin/env bash
# 32-bit Wine needs the kernel to run 32-bit Linux programs. Some kernels (such as the one on our
# build machines) cannot. There, 32-bit programs are handed to a user-mode CPU emulator through
# binfmt_misc. The emulator must be recent enough to honour MAP_FIXED_NOREPLACE and to report page
# faults the way Wine expects; Debian 12's is not, so the one of the next Debian release is taken
# from its package (the binary is static and touches nothing else on the system).
set -euo pipefail

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT

# A tiny static 32-bit program that exits with 0: can this machine run it?
cat > "$probe/probe.c" <<'SRC'
void _start(void) { __asm__ volatile("mov $1, %eax\n\txor %ebx, %ebx\n\tint $0x80"); }
SRC
clang --target=i386-linux-gnu -nostdlib -static -ffreestanding -O1 "$probe/probe.c" -o "$probe/probe" 2>/dev/null
if "$probe/probe" 2>/dev/null; then
  exit 0
fi

emulator=/usr/local/lib/ziva32/qemu-i386
if [ ! -x "$emulator" ]; then
  echo "setup: this kernel cannot run 32-bit programs; installing a user-mode i386 emulator" >&2
  lists="$probe/lists"
  mkdir -p "$lists/partial" "$probe/etc"
  cat > "$probe/etc/next.sources" <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$probe/etc"
               -o Dir::State::Lists="$lists" -o APT::Sandbox::User=root)
  as_root apt-get "${apt_options[@]}" update >/dev/null
  (cd "$probe" && as_root apt-get "${apt_options[@]}" download qemu-user >/dev/null)
  dpkg-deb -x "$probe"/qemu-user_*.deb "$probe/unpacked"
  as_root install -D -m 755 "$probe/unpacked/usr/bin/qemu-i386" "$emulator"
fi

binfmt=/proc/sys/fs/binfmt_misc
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
