// The command table: every command's ID, menu text, keys, toolbar place, prompt, handler and
// the rules of its enable and check states. The menus, the accelerators, the toolbar, the
// status-bar prompts and the commands' states are made from it.
#pragma once

#include <QString>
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

// What a command's enable and check rules look at; they only read.
struct CommandState {
    CMoskApp& app;
    const CMainFrame& frame;
    int id;
};

using CommandRule = bool (*)(const CommandState& state);

// Everything about one command. Menus, toolbar, accelerators, prompts and the commands' enable
// and check states are made from these entries alone.
struct CommandEntry {
    int id = 0;
    const char* name = nullptr;      // short name, for the toolbar's tips
    const char* menuText = nullptr;  // without its key; null: the command has no menu item
    const char* keys = nullptr;      // key sequences separated by "; ", null for none
    // The menu text names the first key after a tab, as the item has always read; otherwise
    // the menu shows the key by itself.
    bool keyInMenuText = false;
    // The keys work from every window of the program, not only from the main one.
    bool keysInEveryWindow = false;
    int toolbarPosition = 0;           // 1 to 15 in the toolbar's row, 0 for none
    const char* prompt = nullptr;      // status-bar prompt, null for none
    CommandHandler handler = nullptr;  // null: nobody handles it, so it is shown disabled
    // Whether it may run while a deep picture grows: those that only show things, or end the
    // program (which cancels the picture). The others would change the quilt or start another
    // long job, and are off meanwhile.
    bool besideDeepPicture = false;
    CommandRule enabledWhen = nullptr;  // null: on whenever it has a handler and may run now
    CommandRule checkedWhen = nullptr;  // null: shows no check mark
};

// The row of toolbar entries; the positions left out of the table are separators.
inline constexpr int kToolbarEntries = 15;

std::span<const CommandEntry> CommandTable();
// The entry of command `id`, or null.
const CommandEntry* FindCommand(int id);
// The item's text as the menu shows it, its key after a tab where the entry says so.
QString MenuText(const CommandEntry& entry);

// One menu of the menu bar: its items by command ID, 0 for a separator. The first recent-file
// ID stands for the whole block of recent files.
struct MenuEntry {
    const char* title;
    std::span<const int> items;
};

std::span<const MenuEntry> MenuLayout();

}  // namespace mosaikon
