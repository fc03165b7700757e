#!/bin/sh
# Runs the notification tests on a private session bus (call it under
# dbus-run-session): first with no notification service on the bus, then
# with python3-dbusmock's notification daemon.
set -u
tests="$1"
QLM_NOTIFICATION_DAEMON=none "$tests" || exit 1
/usr/bin/python3 -m dbusmock --session --template notification_daemon >/dev/null 2>&1 &
mock=$!
trap 'kill "$mock" 2>/dev/null' EXIT
# The daemon's name appears on the bus once it is ready.
if ! timeout 20 gdbus wait --session --timeout 20 org.freedesktop.Notifications; then
  echo "the mock notification daemon did not start" >&2
  exit 1
fi
QLM_NOTIFICATION_DAEMON=mock "$tests"
