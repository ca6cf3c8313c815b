#!/usr/bin/env bash
# The distributed installer's check with a publisher key made for this run
# only: the shipped file needs a key, and no real one belongs in a test.
set -euo pipefail
root="$1"
keys="$(mktemp -d)"
trap 'rm -rf "$keys"' EXIT
openssl genpkey -algorithm ed25519 -out "$keys/publisher.pem"
openssl pkey -in "$keys/publisher.pem" -pubout -out "$keys/publisher.pub.pem"
"$root/scripts/dist" --key "$keys/publisher.pub.pem" --check
