#!/usr/bin/env bash
# scripts/package --sign, with a throwaway certificate made here: the zip's Migrador.exe
# carries a signature that osslsigncode accepts against that certificate, the checksum and
# LEIA-ME.txt speak of the signed file, and the signed program still passes the shipped
# program's test under Wine (it starts, carries its version record and manifest, and converts
# an installation). A wrong password or a broken certificate stops the packaging and leaves
# no zip and no checksum behind, not even those of an earlier run.
# Needs the Windows build of scripts/test (build/windows) and its Wine prefix.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$ROOT"
ensure_packages openssl osslsigncode unzip

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
status=0
expect() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        status=1
    fi
}

password=a-password-for-the-test
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Migrador test signer" \
    -addext extendedKeyUsage=codeSigning -keyout "$WORK/key.pem" -out "$WORK/cert.pem" 2>/dev/null
MIGRADOR_SIGN_PASSWORD=$password openssl pkcs12 -export -inkey "$WORK/key.pem" \
    -in "$WORK/cert.pem" -out "$WORK/cert.pfx" -passout env:MIGRADOR_SIGN_PASSWORD

MIGRADOR_SIGN_PASSWORD=$password scripts/package --sign "$WORK/cert.pfx" --out "$WORK/signed" \
    >/dev/null
zip=$(echo "$WORK"/signed/*.zip)
name=$(basename "$zip")
expect "the checksum beside the zip holds" \
    bash -c 'cd "$1" && sha256sum --quiet -c "$2.sha256"' - "$WORK/signed" "$name"
unzip -q "$zip" -d "$WORK/unpacked"
exe=$(echo "$WORK"/unpacked/*/Migrador.exe)

echo "== osslsigncode verify, against the test's certificate:"
verified=0
osslsigncode verify -CAfile "$WORK/cert.pem" -in "$exe" >"$WORK/verify.log" 2>&1 || verified=$?
sed 's/^/    /' "$WORK/verify.log"
expect "the signature is valid" [ $verified -eq 0 ]
expect "LEIA-ME.txt gives the SHA-256 of the signed Migrador.exe" \
    grep -q "SHA-256: $(sha256sum "$exe" | cut -d' ' -f1)" "$(dirname "$exe")/LEIA-ME.txt"

# The shipped program's own test, run on the signed file.
wine_program_test() (
    wine_env
    virtual_display
    local tested=0
    MIGRATOR_EXE="Z:$exe" timeout --kill-after=30 300 \
        wine "$WINDOWS_BUILD/tests/win32/ProgramTest.exe" >"$WORK/program-test.log" 2>&1 ||
        tested=$?
    wineserver -k 2>/dev/null
    if [ $tested -eq 0 ]; then
        grep -E '^\[  PASSED  \]' "$WORK/program-test.log" | sed 's/^/    ProgramTest: /'
    else
        tail -n 40 "$WORK/program-test.log" >&2
    fi
    return $tested
)
expect "the signed Migrador.exe starts and converts an installation under Wine" wine_program_test

# CASE|CERTIFICATE|PASSWORD ("-" for none)|what the packaging says
printf 'not a certificate\n' >"$WORK/broken.pfx"
while IFS='|' read -r case certificate given message; do
    out=$WORK/$case
    # What an earlier run left, to be removed rather than passed off as this run's.
    mkdir -p "$out" && touch "$out/$name" "$out/$name.sha256"
    environment=(env -u MIGRADOR_SIGN_PASSWORD)
    [ "$given" = - ] || environment+=(MIGRADOR_SIGN_PASSWORD="$given")
    failed=0
    "${environment[@]}" scripts/package --sign "$WORK/$certificate" --out "$out" \
        >"$out.log" 2>&1 || failed=$?
    expect "$case: the packaging fails" [ $failed -ne 0 ]
    expect "$case: it says why" grep -q "$message" "$out.log"
    expect "$case: no zip and no checksum are left" [ -z "$(ls -A "$out")" ]
done <<EOT
wrong-password|cert.pfx|not-the-password|cannot sign Migrador.exe with
broken-certificate|broken.pfx|$password|cannot sign Migrador.exe with
no-password|cert.pfx|-|MIGRADOR_SIGN_PASSWORD is not set
EOT

exit $status
