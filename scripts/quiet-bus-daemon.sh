#!/bin/sh
# The session bus of start-program.sh: dbus-daemon with its notes (each service it starts) and
# those of the services dropped, as they are not the user's to read in ./run.sh's output.
exec dbus-daemon "$@" 2>/dev/null
