#!/usr/bin/env bash
# scripts/setup.sh while another package manager run holds apt's lock: apt-get stands in for the
# real one and refuses at once, as apt does, unless it is told to wait for the lock.
set -euo pipefail
source_dir=$1
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat > "$fake/dpkg-query" <<'END'
#!/bin/sh
exit 1
END
cat > "$fake/sudo" <<'END'
#!/bin/sh
exec "$@"
END
cat > "$fake/apt-get" <<END
#!/bin/sh
echo "\$*" >> "$fake/calls"
case "\$*" in
  *DPkg::Lock::Timeout=[1-9]*) exit 0 ;;
esac
echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
exit 100
END
chmod +x "$fake/dpkg-query" "$fake/sudo" "$fake/apt-get"
if ! PATH="$fake:$PATH" bash "$source_dir/scripts/setup.sh" > "$fake/out" 2>&1; then
  echo "setup.sh failed:"; cat "$fake/out"; exit 1
fi
if [ "$(grep -c 'DPkg::Lock::Timeout=' "$fake/calls")" -ne 2 ]; then
  echo "apt-get was not told to wait for its lock:"; cat "$fake/calls"; exit 1
fi
echo "setup waits for apt's lock"
