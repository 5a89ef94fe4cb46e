// The command table: every command's ID, menu text, accelerators, toolbar place, prompt and
// handler. The menus, the accelerators, the toolbar and the status-bar prompts are built from it.
#pragma once

#include <span>

namespace mosaikon {

class CMainFrame;
class CMoskApp;

// What a command body works on: the application object, the window the command came from,
// and the command's ID (which tells the recent-file entries apart).
struct CommandContext {
    CMoskApp& app;
    CMainFrame& frame;
    int id;
};

using CommandHandler = void (*)(const CommandContext& context);

struct CommandEntry {
    int id;
    const char* name;          // short name, for the toolbar's tips
    const char* menuText;      // null: the command has no menu item
    const char* accelerators;  // key sequences separated by "; ", null for none
    int toolbarPosition;       // 1 to 15 in the toolbar's row, 0 for none
    const char* prompt;        // status-bar prompt, null for none
    CommandHandler handler;    // null: nobody handles it, so it is shown disabled
    bool checkable;            // shows a check mark (the View menu's items)
};

// The row of toolbar entries; the positions left out of the table are separators.
inline constexpr int kToolbarEntries = 15;

std::span<const CommandEntry> CommandTable();
// Whether command `id` may run while a deep picture grows: those that only show things, or
// end the program (which cancels the picture). The others would change the quilt or start
// another long job, and are off meanwhile.
bool RunsBesideDeepPicture(int id);
// The entry of command `id`, or null.
const CommandEntry* FindCommand(int id);

// One menu of the menu bar: its items by command ID, 0 for a separator. The first recent-file
// ID stands for the whole block of recent files.
struct MenuEntry {
    const char* title;
    std::span<const int> items;
};

std::span<const MenuEntry> MenuLayout();

}  // namespace mosaikon
