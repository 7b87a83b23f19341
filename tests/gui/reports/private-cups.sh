#!/usr/bin/env bash
# Starts a private CUPS server whose whole state lives in one folder, with one queue that
# writes every job to a PDF file, so that printing can be tested without touching the
# machine's own printing system.
#
#   private-cups.sh DIR QUEUE PDF [OWNER]   prints "PID SOCKET" once the queue accepts jobs
#
# Stop the server with `kill PID`; when OWNER (a process id) is given, the server is also
# stopped once that process is gone, so a test that crashes leaves no server behind. Prints nothing to stdout and exits non-zero when cupsd
# cannot be started here (missing packages, no lp user, a sandbox that forbids it); the
# reason goes to stderr.
set -euo pipefail

dir=$1
queue=$2
pdf=$3
owner=${4:-}

for tool in /usr/sbin/cupsd /usr/sbin/lpadmin; do
    [[ -x $tool ]] || { echo "private-cups: $tool is not installed" >&2; exit 2; }
done
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
[[ -r $ppd ]] || { echo "private-cups: $ppd is missing (cups-filters)" >&2; exit 2; }
getent passwd lp >/dev/null || { echo "private-cups: no lp user" >&2; exit 2; }

mkdir -p "$dir"/{spool,cache,state,log,ppd,out}
mkdir -p "$dir/tmp"
# cupsd runs its filters as lp: they must reach the folder, its temporary folder (group lp,
# sticky, or the PDF filter fails with "Permission denied") and the output folder.
chmod 755 "$dir"
chgrp lp "$dir/tmp" "$dir/out" "$dir/spool"
chmod 1770 "$dir/tmp"
chmod 1775 "$dir/out"
chmod 0710 "$dir/spool"
sock=$dir/cups.sock

cat >"$dir/cupsd.conf" <<EOF
Listen $sock
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
User lp
Group lp
SystemGroup root
EOF

/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null \
    >"$dir/log/cupsd.out" 2>&1 &
pid=$!

export CUPS_SERVER=$sock
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "private-cups: cupsd stopped at start:" >&2
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
        exit 3
    fi
    [[ -S $sock ]] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
done
if ! lpadmin -p "$queue" -E -v "file://$pdf" -P "$ppd" 2>"$dir/log/lpadmin.err"; then
    echo "private-cups: lpadmin failed:" >&2
    cat "$dir/log/lpadmin.err" >&2
    kill "$pid"
    exit 4
fi
if [[ -n $owner ]]; then
    (
        while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null; do sleep 1; done
        kill "$pid" 2>/dev/null || true
    ) </dev/null >/dev/null 2>&1 &
fi
echo "$pid $sock"
