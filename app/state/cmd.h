#pragma once

// The screen commands the menu bar offers while a screen binds them.
enum class Cmd { newItem, save, search, refresh };
