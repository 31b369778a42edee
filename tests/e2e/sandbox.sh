#!/bin/bash
# sandbox.sh CMD ARGS...   (as root)
#
# Runs CMD in a private network and mount namespace so that an end-to-end test can talk to the
# platform's host names without any network: loopback is up, the test hosts resolve to 127.0.0.1
# through a private /etc/hosts, and a CA made for this run alone is added to the system CA bundle
# (bind-mounted over /etc/ssl/certs/ca-certificates.crt), which OpenSSL (libcurl, python's ssl)
# and GnuTLS (glib-networking, so WebKitGTK) both read. Exported to CMD:
#   VELKA_E2E_SANDBOX=1, VELKA_E2E_DIR (this run's folder, removed at the end),
#   VELKA_E2E_HOSTS (space-separated), VELKA_E2E_CA, VELKA_E2E_CERT, VELKA_E2E_KEY,
#   VELKA_E2E_UNTRUSTED_CA, VELKA_E2E_UNTRUSTED_CERT, VELKA_E2E_UNTRUSTED_KEY,
#   TMPDIR (inside VELKA_E2E_DIR), PYTHONPATH (this folder first, for the harness package).
# Proxy variables and CA-file overrides (SSL_CERT_FILE, CURL_CA_BUNDLE, ...) are unset.
# When CMD ends, anything it left running in the namespace is reported, killed and fails the run.
# VELKA_E2E_KEEP=1 keeps the run's folder for a look afterwards.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [[ "${1:-}" != "--inner" ]]; then
  if [[ $# -eq 0 ]]; then
    echo "usage: sandbox.sh CMD ARGS..." >&2
    exit 2
  fi
  if [[ $EUID -ne 0 ]]; then
    echo "sandbox.sh: needs root (namespaces, bind mounts, port 443)" >&2
    exit 2
  fi
  # When unshare is killed (CTest's timeout), the inner script gets SIGTERM and its trap stops
  # what the test had started. unshare itself ignores SIGTERM and SIGINT.
  outer_net=$(readlink /proc/self/ns/net)
  outer_mnt=$(readlink /proc/self/ns/mnt)
  if [[ -z $outer_net || -z $outer_mnt ]]; then
    echo "sandbox.sh: cannot read this process's namespaces" >&2
    exit 2
  fi
  outer_ns="$outer_net $outer_mnt"
  exec env VELKA_E2E_OUTER_NS="$outer_ns" \
    unshare --net --mount --fork --kill-child=SIGTERM -- /bin/bash "$here/sandbox.sh" --inner "$@"
fi
shift

die() {
  echo "sandbox.sh: $*" >&2
  [[ -n ${run_dir:-} ]] && rm -rf "$run_dir"
  exit 2
}

# The bind mounts below must never land on the machine's own /etc: go on only in namespaces
# other than the ones the outer half ran in.
inner_net=$(readlink /proc/self/ns/net)
inner_mnt=$(readlink /proc/self/ns/mnt)
read -r outer_net outer_mnt <<<"${VELKA_E2E_OUTER_NS:-}"
if [[ -z ${outer_net:-} || -z ${outer_mnt:-} || -z $inner_net || -z $inner_mnt ||
  $inner_net == "$outer_net" || $inner_mnt == "$outer_mnt" ]]; then
  echo "sandbox.sh: --inner is for the sandbox's own use" >&2
  exit 2
fi
unset VELKA_E2E_OUTER_NS

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/velka-e2e.XXXXXX") || die "cannot make the run folder"
chmod 755 "$run_dir"
mkdir -p "$run_dir/pki" "$run_dir/tmp"
chmod 700 "$run_dir/pki"
child=""

# Every process still in this network namespace other than us and our parent (unshare).
namespace_pids() {
  local entry pid stat state
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [[ $pid == "$$" || $pid == "$BASHPID" || $pid == "$PPID" ]] && continue
    [[ $entry/ns/net -ef /proc/$$/ns/net ]] || continue
    read -r stat <"$entry/stat" 2>/dev/null || continue
    state=${stat##*) }
    state=${state%% *}
    [[ $state == Z ]] && continue
    echo "$pid"
  done
}

# Waits up to $1 tenths of a second for the namespace to empty; kills and names what is left.
# Returns 1 when something had to be killed.
stop_leftovers() {
  local tenths=$1 pids pid i
  for ((i = 0; i < tenths; i++)); do
    pids=$(namespace_pids)
    [[ -z $pids ]] && return 0
    sleep 0.1
  done
  pids=$(namespace_pids)
  [[ -z $pids ]] && return 0
  for pid in $pids; do
    echo "sandbox.sh: left running, killed: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
    kill -KILL "$pid" 2>/dev/null
  done
  return 1
}

finish() {
  local rc=$1
  if ! stop_leftovers 50; then
    [[ $rc -eq 0 || $rc -eq 77 ]] && rc=1
  fi
  if [[ "${VELKA_E2E_KEEP:-}" == 1 ]]; then
    echo "sandbox.sh: kept $run_dir" >&2
  else
    rm -rf "$run_dir"
  fi
  exit "$rc"
}

on_signal() {
  [[ -n $child ]] && kill -TERM "$child" 2>/dev/null
  stop_leftovers 50
  finish 143
}
trap on_signal TERM INT HUP

ip link set lo up || die "cannot bring loopback up"
# glibc's AI_ADDRCONFIG counts no address but 127.0.0.1 and ::1 as "loopback only" and then answers
# a family-specific lookup (GLib's, so WebKit's, one per family) with "not known" before reading
# /etc/hosts. A second loopback address stands in for the LAN address every real machine has.
ip addr add 127.0.0.2/8 dev lo || die "cannot add a loopback address"

# /etc/hosts: loopback names plus every test host.
hosts=()
while read -r line; do
  line=${line%%#*}
  line=${line//[[:space:]]/}
  [[ -n $line ]] && hosts+=("$line")
done <"$here/test-hosts.txt"
[[ ${#hosts[@]} -gt 0 ]] || die "no hosts in $here/test-hosts.txt"
{
  echo "127.0.0.1 localhost"
  echo "::1 localhost ip6-localhost ip6-loopback"
  for h in "${hosts[@]}"; do echo "127.0.0.1 $h"; done
} >"$run_dir/hosts"
chmod 644 "$run_dir/hosts"
mount --bind "$run_dir/hosts" /etc/hosts || die "cannot bind-mount /etc/hosts"

# Throwaway PKI: a trusted CA with a server certificate for every test host, and a second CA,
# trusted by nobody, with the same kind of certificate.
pki=$run_dir/pki
san="subjectAltName=IP:127.0.0.1"
for h in "${hosts[@]}"; do san+=",DNS:$h"; done
cat >"$pki/server.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
$san
EOF
make_ca() { # name subject
  openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -days 3 -subj "/CN=$2" -keyout "$pki/$1.key" -out "$pki/$1.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>"$pki/openssl.log" || die "openssl failed: $(cat "$pki/openssl.log")"
}
make_leaf() { # name ca
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
    -subj "/CN=${hosts[0]}" -keyout "$pki/$1.key" -out "$pki/$1.csr" 2>"$pki/openssl.log" &&
    openssl x509 -req -sha256 -days 2 -in "$pki/$1.csr" -CA "$pki/$2.pem" -CAkey "$pki/$2.key" \
      -set_serial "0x$(openssl rand -hex 12)" -extfile "$pki/server.ext" -out "$pki/$1.pem" \
      2>"$pki/openssl.log" || die "openssl failed: $(cat "$pki/openssl.log")"
}
make_ca ca "Velka e2e CA"
make_leaf server ca
make_ca untrusted-ca "Velka e2e untrusted CA"
make_leaf untrusted untrusted-ca
chmod 644 "$pki"/*.pem

bundle=/etc/ssl/certs/ca-certificates.crt
cat "$bundle" "$pki/ca.pem" >"$run_dir/ca-bundle.crt" || die "cannot read $bundle"
chmod 644 "$run_dir/ca-bundle.crt"
mount --bind "$run_dir/ca-bundle.crt" "$bundle" || die "cannot bind-mount $bundle"

export VELKA_E2E_SANDBOX=1
export VELKA_E2E_DIR=$run_dir
export VELKA_E2E_HOSTS="${hosts[*]}"
export VELKA_E2E_CA=$pki/ca.pem
export VELKA_E2E_CERT=$pki/server.pem
export VELKA_E2E_KEY=$pki/server.key
export VELKA_E2E_UNTRUSTED_CA=$pki/untrusted-ca.pem
export VELKA_E2E_UNTRUSTED_CERT=$pki/untrusted.pem
export VELKA_E2E_UNTRUSTED_KEY=$pki/untrusted.key
export TMPDIR=$run_dir/tmp
export PYTHONPATH=$here${PYTHONPATH:+:$PYTHONPATH}
export PYTHONDONTWRITEBYTECODE=1
# A proxy from the caller's environment would take the test hosts' traffic elsewhere, and a CA
# file named in the environment would hide whether a program uses the system store.
unset http_proxy https_proxy HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY HTTP_PROXY
unset SSL_CERT_FILE SSL_CERT_DIR CURL_CA_BUNDLE REQUESTS_CA_BUNDLE

"$@" <&0 &
child=$!
wait "$child"
rc=$?
child=""
finish "$rc"
