#!/bin/sh
# Runs the desktop bus tests on a private session bus (call it under
# dbus-run-session): first with no notification service and no
# accessibility bus on it, then with python3-dbusmock's notification daemon
# and a mock of the accessibility bus's status object.
set -u
tests="$1"
QLM_NOTIFICATION_DAEMON=none "$tests" || exit 1
/usr/bin/python3 -m dbusmock --session --template notification_daemon >/dev/null 2>&1 &
mock=$!
/usr/bin/python3 -m dbusmock --session org.a11y.Bus /org/a11y/bus org.a11y.Status >/dev/null 2>&1 &
a11y=$!
trap 'kill "$mock" "$a11y" 2>/dev/null' EXIT
# The mocks' names appear on the bus once they are ready.
for name in org.freedesktop.Notifications org.a11y.Bus; do
  if ! timeout 20 gdbus wait --session --timeout 20 "$name"; then
    echo "the mock $name did not start" >&2
    exit 1
  fi
done
gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Mock.AddProperty \
  org.a11y.Status ScreenReaderEnabled '<false>' >/dev/null || exit 1
QLM_NOTIFICATION_DAEMON=mock "$tests"
