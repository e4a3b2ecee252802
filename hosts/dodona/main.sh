#!/bin/sh
# Dodona starts each submission's container with `/main.sh JUDGE/run`, the
# judge's JSON on standard input: the judge runs as runner, in its workdir.
cd /home/runner/workdir || exit 1
exec setpriv --reuid=runner --regid=runner --init-groups "$@"
