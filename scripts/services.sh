# Services for the tests and the demo; sourced by the scripts.
# Each start_* exports what the tests read; stop_services ends them all.

# Installs the packages and configures the build in $build.
tq7_configure() {
  "$top/scripts/install-deps.sh"
  build="${TQ7_BUILD_DIR:-$top/build}"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}

_tq7_pids=()
_tq7_dirs=()

# An X server of our own, so tests never touch the user's desktop.
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  # -noreset: otherwise the server restarts whenever its last client leaves
  # and refuses connections meanwhile, which breaks tests run one by one.
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  _tq7_pids+=($!)
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  export TQ7_TEST_DISPLAY=":$n"
}

# PostgreSQL on loopback in a temporary directory, run as the postgres user
# when we are root (it refuses to run as root).
start_postgres() {
  local bin dir port run=()
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$bin" ] || { echo "PostgreSQL is not installed; its tests are skipped" >&2; return 0; }
  dir=$(mktemp -d /tmp/tq7-pg.XXXXXX)
  _tq7_dirs+=("$dir")
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$dir"
    run=(runuser -u postgres --)
  fi
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "${run[@]}" "$bin/initdb" -D "$dir/data" -U tq7 --auth=trust -E UTF8 >/dev/null
  "${run[@]}" "$bin/pg_ctl" -D "$dir/data" -o "-p $port -k $dir -c listen_addresses=127.0.0.1" -l "$dir/log" -w start >/dev/null
  _tq7_pg=("${run[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop)
  export TQ7_TEST_PG="host=127.0.0.1 port=$port user=tq7 dbname=postgres"
  export TQ7_TEST_PG_PORT="$port"
}

# A free TCP port on loopback.
_tq7_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The DICOM test objects in $1: two studies of patient 19121212-1212 (IO,
# PX, and a CR the journal's tables hide), one IO object whose Patient ID is
# the other form 191212121212 in the first study, two IO objects of patient
# 20010101-0101 and one of 20020202-0202 with a path as its SOP Instance UID.
_tq7_dicom_objects() {
  local dir=$1 n=0 pid study series sop cls mod
  head -c 32 /dev/zero >"$dir/pixels.raw"
  while read -r pid study series sop cls mod; do
    n=$((n + 1))
    cat >"$dir/o$n.txt" <<DUMP
(0008,0016) UI [$cls]
(0008,0018) UI [$sop]
(0008,0020) DA [20240102]
(0008,0021) DA [20240102]
(0008,0031) TM [101500]
(0008,0060) CS [$mod]
(0010,0010) PN [Test^Patient$n]
(0010,0020) LO [$pid]
(0020,000d) UI [$study]
(0020,000e) UI [$series]
(0020,0011) IS [1]
(0020,0013) IS [$n]
(0028,0002) US 1
(0028,0004) CS [MONOCHROME2]
(0028,0010) US 4
(0028,0011) US 4
(0028,0100) US 16
(0028,0101) US 12
(0028,0102) US 11
(0028,0103) US 0
(7fe0,0010) OW =$dir/pixels.raw
DUMP
    dump2dcm +te "$dir/o$n.txt" "$dir/o$n.dcm" >/dev/null
  done <<LIST
19121212-1212 1.2.826.0.1.3680043.9.7433.1 1.2.826.0.1.3680043.9.7433.1.1 1.2.826.0.1.3680043.9.7433.1.1.1 1.2.840.10008.5.1.4.1.1.1.3 IO
19121212-1212 1.2.826.0.1.3680043.9.7433.1 1.2.826.0.1.3680043.9.7433.1.1 1.2.826.0.1.3680043.9.7433.1.1.2 1.2.840.10008.5.1.4.1.1.1.3 IO
19121212-1212 1.2.826.0.1.3680043.9.7433.1 1.2.826.0.1.3680043.9.7433.1.2 1.2.826.0.1.3680043.9.7433.1.2.1 1.2.840.10008.5.1.4.1.1.1.1 PX
19121212-1212 1.2.826.0.1.3680043.9.7433.2 1.2.826.0.1.3680043.9.7433.2.1 1.2.826.0.1.3680043.9.7433.2.1.1 1.2.840.10008.5.1.4.1.1.1 CR
191212121212 1.2.826.0.1.3680043.9.7433.1 1.2.826.0.1.3680043.9.7433.1.3 1.2.826.0.1.3680043.9.7433.1.3.1 1.2.840.10008.5.1.4.1.1.1.3 IO
20010101-0101 1.2.826.0.1.3680043.9.7433.3 1.2.826.0.1.3680043.9.7433.3.1 1.2.826.0.1.3680043.9.7433.3.1.1 1.2.840.10008.5.1.4.1.1.1.3 IO
20010101-0101 1.2.826.0.1.3680043.9.7433.3 1.2.826.0.1.3680043.9.7433.3.1 1.2.826.0.1.3680043.9.7433.3.1.2 1.2.840.10008.5.1.4.1.1.1.3 IO
20020202-0202 1.2.826.0.1.3680043.9.7433.4 1.2.826.0.1.3680043.9.7433.4.1 ../../../../tmp/tq7-evil 1.2.840.10008.5.1.4.1.1.1.3 IO
LIST
  rm -f "$dir"/o*.txt "$dir/pixels.raw"
}

# DCMTK's dcmqrscp as the DICOM archive on loopback, in a temporary folder
# with its own configuration, filled with the test objects. It runs in its
# default fork mode (one process per association) and, when we are root, as
# nobody. It knows callers by their reverse-resolved name (localhost). The
# move destination TQ7TEST is the port the tests' receiver listens on.
start_dcmqrscp() {
  command -v dcmqrscp >/dev/null || { echo "dcmqrscp is not installed; its tests are skipped" >&2; return 0; }
  local dir port move_port run=()
  dir=$(mktemp -d /tmp/tq7-dcmqr.XXXXXX)
  _tq7_dirs+=("$dir")
  port=$(_tq7_free_port)
  move_port=$(_tq7_free_port)
  mkdir "$dir/db" "$dir/objects"
  cat >"$dir/dcmqrscp.cfg" <<CFG
NetworkTCPPort  = $port
MaxPDUSize      = 16384
MaxAssociations = 16

HostTable BEGIN
tq7test = (TQ7TEST, localhost, $move_port)
HostTable END

VendorTable BEGIN
VendorTable END

AETable BEGIN
TQ7ARCHIVE $dir/db RW (200, 64mb) ANY
AETable END
CFG
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$dir"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  "${run[@]}" dcmqrscp -c "$dir/dcmqrscp.cfg" -ll info >"$dir/log" 2>&1 &
  _tq7_pids+=($!)
  for _ in $(seq 1 100); do
    echoscu -aec TQ7ARCHIVE 127.0.0.1 "$port" >/dev/null 2>&1 && break
    sleep 0.05
  done
  _tq7_dicom_objects "$dir/objects"
  dcmsend -aec TQ7ARCHIVE -nuc +sd 127.0.0.1 "$port" "$dir/objects" >/dev/null
  export TQ7_TEST_DICOM_PORT="$port"
  export TQ7_TEST_DICOM_AE=TQ7ARCHIVE
  export TQ7_TEST_DICOM_MOVE_AE=TQ7TEST
  export TQ7_TEST_DICOM_MOVE_PORT="$move_port"
  export TQ7_TEST_DICOM_LOG="$dir/log"
}

# A Wine prefix of our own for the Windows tests (scripts/wine-run.sh fills
# it on first use).
start_wine_prefix() {
  WINEPREFIX=$(mktemp -d /tmp/tq7-wine.XXXXXX)
  export WINEPREFIX
  _tq7_dirs+=("$WINEPREFIX" "$WINEPREFIX.lock")
  _tq7_wineprefix="$WINEPREFIX"
  # The prefix is made before the tests start, and then one server serves the
  # whole run: a server that quits when its last client leaves resets a
  # client connecting at that moment.
  local run
  run="$(dirname "${BASH_SOURCE[0]}")/wine-run.sh"
  "$run" reg query 'HKCU\Software\Wine' >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w
  /usr/lib/wine/wineserver -p
  # Wine's own services live as long as the server: started here, they hold
  # no test's output open.
  "$run" reg query 'HKCU\Software\Wine' >/dev/null 2>&1 || true
}

stop_services() {
  if [ -n "${_tq7_pg+x}" ]; then "${_tq7_pg[@]}" >/dev/null 2>&1 || true; fi
  if [ -n "${_tq7_wineprefix:-}" ]; then
    WINEPREFIX="$_tq7_wineprefix" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  fi
  local p d
  for p in "${_tq7_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for d in "${_tq7_dirs[@]}"; do rm -rf "$d"; done
}

# The demo site in $1: journal and Q7 databases, the data-provider file (found
# as the only one in the data-links folder) and Q7's ODBC data source in a
# user odbc.ini, never the system's. $2 is the build directory.
make_demo_site() {
  local dir=$1 build=${2:-build}
  [ -e "$dir/journal.sqlite" ] || "$build/tools/demo-data/demo-data" "$dir" >/dev/null
  export ODBCINI="$dir/odbc.ini"
  export TQ7_DATALINKS_DIR="$dir/"
}
