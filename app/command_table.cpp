/*
 * Describes the program's commands in one constant table and its menus as lists of command ids. A
 * table entry ties an id to its texts and keys, and where it has them to a handler, an enable rule
 * and a check rule, all plain functions that reach the application and the frame through the
 * argument they are given. The functions keep no state of their own: an on/off handler reads the
 * present state and asks for the opposite, and the check rule reads that same state. Code outside
 * gets at the table and the menus through the four functions at the end.
 */
#include "app/command_table.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QStatusBar>
#include <QString>
#include <QToolBar>
#include <array>

#include "app/command_ids.h"
#include "app/history_keeper.h"
#include "app/main_frame.h"
#include "app/mosk_app.h"
#include "app/mosk_doc.h"
#include "app/quilt_view.h"

namespace mosaikon {

namespace {

using namespace cmd;

void FileNew(const CommandContext& c) {
    c.app.OnFileNew();
}
void FileOpen(const CommandContext& c) {
    c.app.OnFileOpen();
}
void FileSave(const CommandContext& c) {
    c.app.Document().DoFileSave();
}
void FileSaveAs(const CommandContext& c) {
    c.app.Document().DoSave(QString());
}
void RecentFile(const CommandContext& c) {
    // One handler serves the four recent file commands, so the position comes from the id: 57618 -
    // 57616 = 2 is the third file, counted from 0. This needs the ids from kFileMru1 to kFileMru4
    // to stay consecutive.
    c.app.OnOpenRecentFile(c.id - kFileMru1);
}
void AppExit(const CommandContext& c) {
    // Closing the frame sends it a close event, so Exit takes the same way out as the window's own
    // close button, and the frame can still refuse.
    c.frame.close();
}
void RandomNew(const CommandContext& c) {
    c.app.OnRandomNewQuilt();
}
void Choose(const CommandContext& c) {
    c.app.ChooseQuilt();
}
void Rebuild(const CommandContext& c) {
    c.frame.View()->RebuildAndView();
    // Looking at the quilt again lets a run held after a cancelled restart go on.
    c.app.WakeIdle();
}
void ViewPeriod(const CommandContext& c) {
    c.app.SetViewPeriod();
}
void ResetPalette(const CommandContext& c) {
    c.frame.View()->OnRandomResetPalette();
}
void DualChoice(const CommandContext& c) {
    c.app.DualChoice();
}
void BlackToChoice(const CommandContext& c) {
    c.app.BlackToChoice();
}
void SelectColors(const CommandContext& c) {
    c.app.SelectPaletteColors();
}
void SavePcx(const CommandContext& c) {
    c.app.SaveImageAsPcx();
}
void SaveBmp(const CommandContext& c) {
    c.app.SaveImageAsBmp();
}
void SavePng(const CommandContext& c) {
    c.app.SaveImageAsPng();
}
void DeepPicture(const CommandContext& c) {
    c.app.MakeDeepPicture();
}
void Explore(const CommandContext& c) {
    c.app.Explore();
}
void Status(const CommandContext& c) {
    c.app.ShowIterationStatus();
}
void ToggleBar(const CommandContext& c) {
    // The id of the View command is also the window id of the bar it shows, so the frame can tell
    // from it which bar is meant and both entries share this handler.
    c.frame.ToggleBar(c.id);
}
void LivePictureOnOff(const CommandContext& c) {
    // No flag is kept here: LivePictureOn asks the application the same question, so the check
    // mark cannot drift from what this handler turns over.
    c.app.SetLivePicture(!c.app.IsLivePicture());
}
void DeepViewOnOff(const CommandContext& c) {
    // Turned off, Deep View's picture goes: the quilt's history entry keeps it.
    c.app.History().KeepShownPicture();
    // Must stay after the call above, which needs the picture still on show. That call is made
    // when Deep View is turned on as well as when it is turned off.
    c.frame.SetDeepView(!c.app.IsDeepView());
}
void About(const CommandContext& c) {
    c.app.ShowAbout();
}
void CycleColoursOnOff(const CommandContext& c) {
    // Turning it off ends in ColourCycle::SetEnabled(false), which also takes the step back to 0,
    // so the stored colours return instead of the picture staying part way round.
    c.app.SetColourCycling(!c.app.IsColourCycling());
}
void CycleSpeed(const CommandContext& c) {
    // The speed changes only if the dialog is accepted; cancelling it leaves a running cycle as it
    // was.
    c.app.AskCycleSpeed();
}
void SaveLoop(const CommandContext& c) {
    // The table gives this command no enable rule, because SaveColourLoopAs itself answers with a
    // message when there is no picture to make a loop from.
    c.app.SaveColourLoopAs();
}
void CopyPicture(const CommandContext& c) {
    // Fetched once and tested here as well as in ShowsPicture, since the picture may have gone
    // after the command was last enabled. Setting a null image would replace what the clipboard
    // holds with nothing useful.
    const QImage shown = c.frame.ShownPicture();
    if (!shown.isNull()) {
        QGuiApplication::clipboard()->setImage(shown);
    }
}
void QuiltBack(const CommandContext& c) {
    c.app.OnQuiltBack();
}
void QuiltForward(const CommandContext& c) {
    c.app.OnQuiltForward();
}
void QuiltHistory(const CommandContext& c) {
    c.app.ShowHistory();
}
void FavouriteQuilt(const CommandContext& c) {
    c.app.ToggleFavouriteQuilt();
}

// Enable rules.
bool HasRecentFile(const CommandState& s) {
    // The difference is the file's position from 0, as in RecentFile. With two files listed, the
    // first two commands are enabled (2 > 0, 2 > 1) and the third is not (2 > 2 fails), so
    // RecentFile is not offered a position past the end of the list.
    return s.app.RecentFiles().Entries().size() > s.id - kFileMru1;
}
// Copy Picture needs a picture on the screen.
bool ShowsPicture(const CommandState& s) {
    return !s.frame.ShownPicture().isNull();
}
bool CanGoBack(const CommandState& s) {
    return s.app.History().History().CanGoBack();
}
bool CanGoForward(const CommandState& s) {
    return s.app.History().History().CanGoForward();
}
bool HasCurrentQuilt(const CommandState& s) {
    // Without a current entry there is nothing to mark, so Favourite is disabled.
    return s.app.History().History().Current() != nullptr;
}

// Check rules.
bool ToolbarShown(const CommandState& s) {
    // isHidden() asks about the bar itself. isVisible() would also be false whenever the frame
    // around it is not visible, and the check mark would then be wrong for a bar that is switched
    // on.
    return !s.frame.ToolBar()->isHidden();
}
bool StatusBarShown(const CommandState& s) {
    return !s.frame.statusBar()->isHidden();
}
bool LivePictureOn(const CommandState& s) {
    return s.app.IsLivePicture();
}
bool DeepViewOn(const CommandState& s) {
    return s.app.IsDeepView();
}
bool CyclingOn(const CommandState& s) {
    return s.app.IsColourCycling();
}
bool CurrentIsFavourite(const CommandState& s) {
    return s.app.CurrentIsFavourite();
}

// The four recent file entries differ only in id and name; the shared handler and enable rule work
// out the rest from the id. Being constexpr, it can be used inside the constant table.
constexpr CommandEntry RecentFileEntry(int id, const char* name) {
    return {.id = id,
            .name = name,
            .menuText = "Recent File",
            .prompt = "Open this document",
            .handler = RecentFile,
            .enabledWhen = HasRecentFile};
}

// Commands that nobody handles: present, and disabled.
constexpr CommandEntry Unhandled(int id, const char* name, const char* keys, int toolbar) {
    // No handler, menu text or prompt is set, and the ids made this way stand in none of the menu
    // lists below. Their keys and toolbar positions are still given. To bring one of these
    // commands to life, replace its call in the table with a full CommandEntry.
    return {.id = id, .name = name, .keys = keys, .toolbarPosition = toolbar};
}

// The fields must be named in the order CommandEntry declares them, or the table does not compile;
// a field left out takes its default. The array's length is deduced, so an added entry needs no
// count changed. Keep ids unique, because FindCommand stops at the first match. Toolbar positions
// are independent of the order here: About is 10 although it comes after Iteration Status, which
// is 14. Positions 4 and 8 are given to no command, and no position above 0 is used twice.
constexpr std::array kCommands = {
    CommandEntry{.id = kFileNew,
                 .name = "New",
                 .menuText = "&New",
                 .keys = "Ctrl+N",
                 .keyInMenuText = true,
                 .toolbarPosition = 1,
                 .prompt = "Create a new document",
                 .handler = FileNew},
    CommandEntry{.id = kFileOpen,
                 .name = "Open",
                 .menuText = "&Open...",
                 .keys = "Ctrl+O",
                 .keyInMenuText = true,
                 .toolbarPosition = 2,
                 .prompt = "Open an existing session",
                 .handler = FileOpen},
    CommandEntry{.id = kFileSave,
                 .name = "Save",
                 .menuText = "&Save",
                 .keys = "Ctrl+S",
                 .keyInMenuText = true,
                 .toolbarPosition = 3,
                 .prompt = "Save the active session",
                 .handler = FileSave},
    CommandEntry{.id = kFileSaveAs,
                 .name = "Save As",
                 .menuText = "Save &As...",
                 .prompt = "Save the active document with a new name",
                 .handler = FileSaveAs},
    RecentFileEntry(kFileMru1, "Recent File 1"),
    RecentFileEntry(kFileMru1 + 1, "Recent File 2"),
    RecentFileEntry(kFileMru1 + 2, "Recent File 3"),
    RecentFileEntry(kFileMru4, "Recent File 4"),
    // Ctrl+Q as desktops have it: from any of the program's windows (Explore, a deep picture's
    // progress), as from the main one; a modal dialog still holds it back. The menu shows it
    // beside the item's own text.
    CommandEntry{.id = kAppExit,
                 .name = "Exit",
                 .menuText = "E&xit",
                 .keys = "Ctrl+Q",
                 .keysInEveryWindow = true,
                 .prompt = "Quit the application; prompts to save documents",
                 .handler = AppExit,
                 .besideDeepPicture = true},
    CommandEntry{.id = kRandomNewQuilt,
                 .name = "Random New Quilt",
                 .menuText = "&Random New Quilt",
                 .prompt = "Set random new Quilt Fractal for the current Quilt",
                 .handler = RandomNew},
    CommandEntry{.id = kChooseQuilt,
                 .name = "Choose Quilt Fractal",
                 .menuText = "Choose Quilt &Fractal",
                 .prompt = "To Reset and start over",
                 .handler = Choose},
    CommandEntry{.id = kRebuildAndView,
                 .name = "Rebuild and View Quilt",
                 .menuText = "Rebuild and &View Quilt",
                 .toolbarPosition = 13,
                 .prompt = "Display Quilt being Built",
                 .handler = Rebuild,
                 .besideDeepPicture = true},
    CommandEntry{.id = kSetViewPeriod,
                 .name = "Set Quilt View Period",
                 .menuText = "Set Quilt View Period",
                 .toolbarPosition = 15,
                 .prompt = "How many periods are shown of quilt",
                 .handler = ViewPeriod,
                 .besideDeepPicture = true},
    CommandEntry{.id = kRandomResetPalette,
                 .name = "Random Reset Palette",
                 .menuText = "Random Reset &Palette",
                 .handler = ResetPalette},
    CommandEntry{.id = kDualChoice,
                 .name = "Dual Choice Palette",
                 .menuText = "Dual Choice Palette",
                 .prompt = "Build a Palette that cycles between two colors",
                 .handler = DualChoice},
    CommandEntry{.id = kBlackToChoice,
                 .name = "Black to Choice Palette",
                 .menuText = "Black to Choice Palette",
                 .prompt = "Build a Palette that cycles between black and a choosen color",
                 .handler = BlackToChoice},
    CommandEntry{.id = kSelectPaletteColors,
                 .name = "Select Palette Colors",
                 .menuText = "Select Palette Colors",
                 .prompt = "Choose Colors in the current Palette",
                 .handler = SelectColors},
    CommandEntry{.id = kSaveImagePcx,
                 .name = "Save Image as PCX",
                 .menuText = "Save Image as PCX",
                 .toolbarPosition = 11,
                 .prompt = "Write Quilt as PCX file",
                 .handler = SavePcx},
    CommandEntry{.id = kSaveImageBmp,
                 .name = "Save Image as BMP",
                 .menuText = "Save Image as BMP",
                 .toolbarPosition = 12,
                 .prompt = "Write Quilt as BMP file",
                 .handler = SaveBmp},
    CommandEntry{.id = kSaveImagePng,
                 .name = "Save Image as PNG",
                 .menuText = "Save Image as PNG",
                 .prompt = "Write Quilt as PNG file",
                 .handler = SavePng},
    CommandEntry{.id = kDeepPicture,
                 .name = "Deep Picture",
                 .menuText = "Deep Picture...",
                 .prompt = "Grow the current Quilt on every core and save a large picture",
                 .handler = DeepPicture},
    CommandEntry{
        .id = kExplore,
        .name = "Explore",
        .menuText = "&Explore...",
        .prompt = "Grow a sheet of random quilts at once, vary one, and make one the Quilt",
        .handler = Explore},
    CommandEntry{.id = kIterationStatus,
                 .name = "Iteration Status",
                 .menuText = "&Iteration Status",
                 .toolbarPosition = 14,
                 .prompt = "Shows Iteration Status, allows maximum iterations to be changed.",
                 .handler = Status},
    CommandEntry{.id = kViewToolbar,
                 .name = "Toolbar",
                 .menuText = "&Toolbar",
                 .prompt = "Show or hide the toolbar",
                 .handler = ToggleBar,
                 .besideDeepPicture = true,
                 .checkedWhen = ToolbarShown},
    CommandEntry{.id = kViewStatusBar,
                 .name = "Status Bar",
                 .menuText = "&Status Bar",
                 .prompt = "Show or hide the status bar",
                 .handler = ToggleBar,
                 .besideDeepPicture = true,
                 .checkedWhen = StatusBarShown},
    CommandEntry{.id = kLivePicture,
                 .name = "Live Picture",
                 .menuText = "Live Picture",
                 .prompt = "Rebuild the picture as the quilt grows",
                 .handler = LivePictureOnOff,
                 .besideDeepPicture = true,
                 .checkedWhen = LivePictureOn},
    CommandEntry{.id = kCopyPicture,
                 .name = "Copy Picture",
                 .menuText = "&Copy Picture",
                 .keys = "Ctrl+Shift+C",
                 .keyInMenuText = true,
                 .prompt = "Copy the picture shown to the clipboard",
                 .handler = CopyPicture,
                 .besideDeepPicture = true,
                 .enabledWhen = ShowsPicture},
    CommandEntry{.id = kDeepView,
                 .name = "Deep View",
                 .menuText = "Deep View",
                 .prompt = "Show the current Quilt grown on every core, filling the window",
                 .handler = DeepViewOnOff,
                 .besideDeepPicture = true,
                 .checkedWhen = DeepViewOn},
    CommandEntry{.id = kAppAbout,
                 .name = "About",
                 .menuText = "&About MOSK...",
                 .toolbarPosition = 10,
                 .prompt = "Display program information, version number and copyright",
                 .handler = About,
                 .besideDeepPicture = true},
    CommandEntry{.id = kCycleColours,
                 .name = "Cycle Colours",
                 .menuText = "Cycle Colours",
                 .prompt = "Turn the palette's colours through the picture",
                 .handler = CycleColoursOnOff,
                 .besideDeepPicture = true,
                 .checkedWhen = CyclingOn},
    CommandEntry{.id = kCycleSpeed,
                 .name = "Cycle Speed",
                 .menuText = "Cycle Speed...",
                 .prompt = "Set how many steps a second the colours turn",
                 .handler = CycleSpeed,
                 .besideDeepPicture = true},
    CommandEntry{.id = kSaveColourLoop,
                 .name = "Save Colour Loop",
                 .menuText = "Save Colour Loop...",
                 .prompt = "Write one full turn of the palette as an animated GIF file",
                 .handler = SaveLoop},
    CommandEntry{.id = kQuiltBack,
                 .name = "Back",
                 .menuText = "&Back",
                 .keys = "Alt+Left",
                 .keyInMenuText = true,
                 .prompt = "Go back to the quilt before this one in the history",
                 .handler = QuiltBack,
                 .enabledWhen = CanGoBack},
    CommandEntry{.id = kQuiltForward,
                 .name = "Forward",
                 .menuText = "F&orward",
                 .keys = "Alt+Right",
                 .keyInMenuText = true,
                 .prompt = "Go forward again to the next quilt in the history",
                 .handler = QuiltForward,
                 .enabledWhen = CanGoForward},
    CommandEntry{.id = kQuiltHistory,
                 .name = "History",
                 .menuText = "&History...",
                 .prompt = "Show the quilts you have had, mark favourites and open one",
                 .handler = QuiltHistory},
    CommandEntry{
        .id = kFavouriteQuilt,
        .name = "Favourite",
        .menuText = "Fa&vourite",
        .prompt = "Mark the current quilt as a favourite, kept when the history is trimmed",
        .handler = FavouriteQuilt,
        .enabledWhen = HasCurrentQuilt,
        .checkedWhen = CurrentIsFavourite},
    Unhandled(kEditUndo, "Undo", "Ctrl+Z; Alt+Backspace", 0),
    Unhandled(kEditCut, "Cut", "Ctrl+X; Shift+Del", 5),
    Unhandled(kEditCopy, "Copy", "Ctrl+C; Ctrl+Ins", 6),
    Unhandled(kEditPaste, "Paste", "Ctrl+V; Shift+Ins", 7),
    Unhandled(kFilePrint, "Print", nullptr, 9),
    // The program has no split window, so there is never a pane to move to.
    Unhandled(kNextPane, "Next Pane", "F6", 0),
    Unhandled(kPrevPane, "Previous Pane", "Shift+F6", 0),
};

// A 0 parts two groups; it is not the id of a command. Only the first recent file stands in this
// list, while all four are in the table.
constexpr int kFileItems[] = {kFileNew, kFileOpen, kFileSave, kFileSaveAs,
                              0,        kFileMru1, 0,         kAppExit};
// Each id other than 0 must have an entry in kCommands, since the list itself carries neither text
// nor handler. The groups run from choosing a quilt, through the history, the view and the
// palette, to saving or copying pictures and the iteration status.
constexpr int kQuiltItems[] = {kRandomNewQuilt,
                               kChooseQuilt,
                               kExplore,
                               0,
                               kQuiltBack,
                               kQuiltForward,
                               kQuiltHistory,
                               kFavouriteQuilt,
                               0,
                               kRebuildAndView,
                               kSetViewPeriod,
                               0,
                               kRandomResetPalette,
                               kDualChoice,
                               kBlackToChoice,
                               kSelectPaletteColors,
                               0,
                               kSaveImagePcx,
                               kSaveImageBmp,
                               kSaveImagePng,
                               kDeepPicture,
                               kSaveColourLoop,
                               kCopyPicture,
                               0,
                               kIterationStatus};
// Every command here except Cycle Speed has a check rule, so it is shown as on or off; Cycle Speed
// opens a dialog instead.
constexpr int kViewItems[] = {kViewToolbar,  kViewStatusBar, 0, kLivePicture, kDeepView, 0,
                              kCycleColours, kCycleSpeed};
constexpr int kHelpItems[] = {kAppAbout};

// In the order of the menu bar. The "&" marks the letter that opens a menu with Alt, so the
// letters F, Q, V and H must stay distinct. An id list does nothing until it is named here.
constexpr std::array kMenus = {
    MenuEntry{"&File", kFileItems},
    MenuEntry{"&Quilt", kQuiltItems},
    MenuEntry{"&View", kViewItems},
    MenuEntry{"&Help", kHelpItems},
};

}  // namespace

// The span looks into a constant array that lives as long as the program, so callers may keep it,
// or pointers to its entries, and have nothing to free.
std::span<const CommandEntry> CommandTable() {
    return kCommands;
}

// A plain search from the front, which is quick enough for a table of this size. The pointer stays
// valid for the whole run. An id without an entry, such as the 0 between menu groups, gives null,
// so callers must test the result.
const CommandEntry* FindCommand(int id) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

// For Open this gives "&Open...", a tab and "Ctrl+O"; Qt sets what follows the tab in the menu's
// shortcut column. Exit has a key but not the flag, so only "E&xit" comes back.
QString MenuText(const CommandEntry& entry) {
    const QString text = QString::fromLatin1(entry.menuText);
    if (!entry.keyInMenuText) {
        return text;
    }
    // Several keys are parted by "; " and only the first is shown: "Ctrl+Z; Alt+Backspace" would
    // give "Ctrl+Z", and a single key comes back whole. An entry that sets keyInMenuText must
    // therefore have keys too, as all that set it do now.
    return text + QLatin1Char('\t') +
           QString::fromLatin1(entry.keys).section(QStringLiteral("; "), 0, 0);
}

// Gives ids only: a caller looks up each one with FindCommand and treats 0 as a break between
// groups. Like the command table, the menus are constant and last for the whole run.
std::span<const MenuEntry> MenuLayout() {
    return kMenus;
}

}  // namespace mosaikon
