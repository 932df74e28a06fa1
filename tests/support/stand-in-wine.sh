#!/bin/sh
# Stands in for Wine: writes what it was given (arguments, working folder,
# process id) to $SKARNEL_WINE_RECORD, then runs until $SKARNEL_WINE_STOP
# exists, as a game would until the player quits.
set -eu
# The client may run with a PATH that holds only a folder of stand-ins.
PATH=/usr/bin:/bin
export PATH
record="${SKARNEL_WINE_RECORD:?}"
{
    printf 'cwd:%s\n' "$(pwd -P)"
    printf 'pid:%s\n' "$$"
    for argument in "$@"; do
        printf 'arg:%s\n' "$argument"
    done
} >"$record.part"
mv "$record.part" "$record"
while [ ! -e "${SKARNEL_WINE_STOP:?}" ]; do
    sleep 0.02
done
