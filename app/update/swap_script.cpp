/*
 * Builds shell scripts from text constants. swapScript() joins the argument assignments, the
 * platform's functions and the shared swap body in that order, because each piece uses what the
 * earlier ones define. The body moves the current app aside before copying the new one in, so a
 * failed copy can be undone by moving it back.
 */
#include "update/swap_script.h"

#include "update/bundle_layout.h"

namespace {

// What differs between the platforms: copying a bundle, clearing the mark a download
// leaves on it, and the default open command.
const char* kMacOSTools = R"(copy_app() { /usr/bin/ditto "$1" "$2"; }
COPY_TOOL=ditto
clear_quarantine() { /usr/bin/xattr -dr com.apple.quarantine "$1"; }
OPEN=${5:-/usr/bin/open}
)";

// ${5:?...} ends the script when the opener is missing or empty, before anything has moved.
// clear_quarantine does nothing but must exist, since the shared body calls it.
const char* kLinuxTools = R"(copy_app() { /bin/cp -R -P -p "$1" "$2"; }
COPY_TOOL=cp
clear_quarantine() { :; }
OPEN=${5:?the opener is missing}
)";

// An older copy in PREV is removed first, because mv onto an existing directory would nest the app
// inside it. NAME drops a trailing slash before taking the last component: "/a/B.app/" gives
// "B.app".
const char* kSwap = R"(LOG=${6:-/dev/null}
TRIES=${7:-600}

exec >>"$LOG" 2>&1
echo "== $(date) helper start pid=$PID cur=$CUR new=$NEW"
NAME=${CUR%/}
NAME=${NAME##*/}

# Wait for the app to quit.
n=0
while kill -0 "$PID" 2>/dev/null; do
  n=$((n + 1))
  if [ "$n" -ge "$TRIES" ]; then
    echo "app still running after $((TRIES / 10)) s; nothing changed"
    exit 2
  fi
  sleep 0.1
done

if ! mkdir -p "$PREV"; then
  echo "cannot create $PREV"
  "$OPEN" "$CUR"
  exit 1
fi

rm -rf "$PREV/$NAME"
if ! mv "$CUR" "$PREV/$NAME"; then
  echo "cannot move the current app; nothing changed"
  rm -rf "$PREV/$NAME" 2>/dev/null
  "$OPEN" "$CUR"
  exit 1
fi

# From here on a failure puts the previous app back.
restore() {
  echo "restoring the previous app: $1"
  rm -rf "$CUR"
  mv "$PREV/$NAME" "$CUR"
  "$OPEN" "$CUR"
  exit 1
}

copy_app "$NEW" "$CUR" || restore "$COPY_TOOL failed"
[ -f "$CUR/Contents/Info.plist" ] || restore "the copy has no Info.plist"
clear_quarantine "$CUR" || true

rm -rf "$NEW"
echo "swapped; opening"
"$OPEN" "$CUR"
echo "== done"
exit 0
)";

}  // namespace

QByteArray swapScript(SwapPlatform platform)
{
    QByteArray script = "#!/bin/sh\n"
                        "# Veltrum in-app update helper\n"
                        "PID=$1\n"
                        "CUR=$2\n"
                        "NEW=$3\n"
                        "PREV=$4\n";
    script += platform == SwapPlatform::macOS ? kMacOSTools : kLinuxTools;
    script += kSwap;
    return script;
}

QByteArray bundleOpener()
{
    // The final & and the redirected streams let the caller continue while the program runs.
    return QByteArray("#!/bin/sh\n"
                      "# Opens the Tavrel EPG bundle given as the argument: starts its program in the background.\n"
                      "\"$1/")
           + BundleLayout::kProgram + "\" </dev/null >/dev/null 2>&1 &\n";
}
