#!/usr/bin/env bash
# docs/update-screenshot.sh [BUILD_DIR]: refreshes docs/console.png, the picture of the shell
# in the README. Nobody can sign in to a console under Xvfb by hand, so the picture comes
# from the end-to-end test: it runs the console against `tavrel-epg-server serve --demo`,
# signs in as the demo owner and saves the window through the console's screenshot option
# after each section change. This copies its picture of the channels section.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target test_console_e2e tavrel-epg-server
ctest --test-dir "$build" -R '^test_console_e2e$' --output-on-failure
cp "$build/e2e-screenshots/shell/light/channels.png" "$root/docs/console.png"
echo "docs/console.png updated"
