#pragma once

#include <QByteArray>

// The in-app update helper: a POSIX shell script that waits for the console to quit,
// moves the current bundle aside, copies the new one into its place and opens it, and
// puts the old bundle back (and opens it) when the copy fails. Its arguments:
//   PID CUR NEW PREV [OPEN] [LOG] [TRIES]
// the console's process id, the current bundle, the new bundle, the folder the current
// bundle moves to, the command that opens a bundle, the log file (default /dev/null), and
// how many times to look for the process, 0.1 s apart, before giving up (default 600).
enum class SwapPlatform {
    // Copies with ditto, clears the quarantine attribute with xattr, opens with open(1).
    macOS,
    // Copies with cp; nothing to clear; opens with the opener below.
    gnuLinux,
};

QByteArray swapScript(SwapPlatform platform);

// Linux's stand-in for open(1): starts the program of the bundle given as its argument in
// the background and returns.
QByteArray bundleOpener();
