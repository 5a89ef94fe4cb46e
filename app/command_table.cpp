#include "app/command_table.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <array>
#include <iterator>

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
    c.app.OnOpenRecentFile(c.id - kFileMru1);
}
void AppExit(const CommandContext& c) {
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
    c.frame.ToggleBar(c.id);
}
void LivePictureOnOff(const CommandContext& c) {
    c.app.SetLivePicture(!c.app.IsLivePicture());
    c.frame.Action(c.id)->setChecked(c.app.IsLivePicture());
}
void DeepViewOnOff(const CommandContext& c) {
    // Turned off, Deep View's picture goes: the quilt's history entry keeps it.
    c.app.History().KeepShownPicture();
    c.frame.SetDeepView(!c.app.IsDeepView());
}
void About(const CommandContext& c) {
    c.app.ShowAbout();
}
void CycleColoursOnOff(const CommandContext& c) {
    c.app.SetColourCycling(!c.app.IsColourCycling());
    c.frame.Action(c.id)->setChecked(c.app.IsColourCycling());
}
void CycleSpeed(const CommandContext& c) {
    c.app.AskCycleSpeed();
}
void SaveLoop(const CommandContext& c) {
    c.app.SaveColourLoopAs();
}
void CopyPicture(const CommandContext& c) {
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

constexpr std::array kCommands = {
    CommandEntry{kFileNew, "New", "&New\tCtrl+N", "Ctrl+N", 1, "Create a new document", FileNew,
                 false},
    CommandEntry{kFileOpen, "Open", "&Open...\tCtrl+O", "Ctrl+O", 2, "Open an existing session",
                 FileOpen, false},
    CommandEntry{kFileSave, "Save", "&Save\tCtrl+S", "Ctrl+S", 3, "Save the active session",
                 FileSave, false},
    CommandEntry{kFileSaveAs, "Save As", "Save &As...", nullptr, 0,
                 "Save the active document with a new name", FileSaveAs, false},
    CommandEntry{kFileMru1, "Recent File 1", "Recent File", nullptr, 0, "Open this document",
                 RecentFile, false},
    CommandEntry{kFileMru1 + 1, "Recent File 2", "Recent File", nullptr, 0, "Open this document",
                 RecentFile, false},
    CommandEntry{kFileMru1 + 2, "Recent File 3", "Recent File", nullptr, 0, "Open this document",
                 RecentFile, false},
    CommandEntry{kFileMru4, "Recent File 4", "Recent File", nullptr, 0, "Open this document",
                 RecentFile, false},
    // Ctrl+Q as desktops have it; the menu shows it beside the item's own text.
    CommandEntry{kAppExit, "Exit", "E&xit", "Ctrl+Q", 0,
                 "Quit the application; prompts to save documents", AppExit, false},
    CommandEntry{kRandomNewQuilt, "Random New Quilt", "&Random New Quilt", nullptr, 0,
                 "Set random new Quilt Fractal for the current Quilt", RandomNew, false},
    CommandEntry{kChooseQuilt, "Choose Quilt Fractal", "Choose Quilt &Fractal", nullptr, 0,
                 "To Reset and start over", Choose, false},
    CommandEntry{kRebuildAndView, "Rebuild and View Quilt", "Rebuild and &View Quilt", nullptr, 13,
                 "Display Quilt being Built", Rebuild, false},
    CommandEntry{kSetViewPeriod, "Set Quilt View Period", "Set Quilt View Period", nullptr, 15,
                 "How many periods are shown of quilt", ViewPeriod, false},
    CommandEntry{kRandomResetPalette, "Random Reset Palette", "Random Reset &Palette", nullptr, 0,
                 nullptr, ResetPalette, false},
    CommandEntry{kDualChoice, "Dual Choice Palette", "Dual Choice Palette", nullptr, 0,
                 "Build a Palette that cycles between two colors", DualChoice, false},
    CommandEntry{kBlackToChoice, "Black to Choice Palette", "Black to Choice Palette", nullptr, 0,
                 "Build a Palette that cycles between black and a choosen color", BlackToChoice,
                 false},
    CommandEntry{kSelectPaletteColors, "Select Palette Colors", "Select Palette Colors", nullptr, 0,
                 "Choose Colors in the current Palette", SelectColors, false},
    CommandEntry{kSaveImagePcx, "Save Image as PCX", "Save Image as PCX", nullptr, 11,
                 "Write Quilt as PCX file", SavePcx, false},
    CommandEntry{kSaveImageBmp, "Save Image as BMP", "Save Image as BMP", nullptr, 12,
                 "Write Quilt as BMP file", SaveBmp, false},
    CommandEntry{kSaveImagePng, "Save Image as PNG", "Save Image as PNG", nullptr, 0,
                 "Write Quilt as PNG file", SavePng, false},
    CommandEntry{kDeepPicture, "Deep Picture", "Deep Picture...", nullptr, 0,
                 "Grow the current Quilt on every core and save a large picture", DeepPicture,
                 false},
    CommandEntry{kExplore, "Explore", "&Explore...", nullptr, 0,
                 "Grow a sheet of random quilts at once, vary one, and make one the Quilt", Explore,
                 false},
    CommandEntry{kIterationStatus, "Iteration Status", "&Iteration Status", nullptr, 14,
                 "Shows Iteration Status, allows maximum iterations to be changed.", Status, false},
    CommandEntry{kViewToolbar, "Toolbar", "&Toolbar", nullptr, 0, "Show or hide the toolbar",
                 ToggleBar, true},
    CommandEntry{kViewStatusBar, "Status Bar", "&Status Bar", nullptr, 0,
                 "Show or hide the status bar", ToggleBar, true},
    CommandEntry{kLivePicture, "Live Picture", "Live Picture", nullptr, 0,
                 "Rebuild the picture as the quilt grows", LivePictureOnOff, true},
    CommandEntry{kCopyPicture, "Copy Picture", "&Copy Picture\tCtrl+Shift+C", "Ctrl+Shift+C", 0,
                 "Copy the picture shown to the clipboard", CopyPicture, false},
    CommandEntry{kDeepView, "Deep View", "Deep View", nullptr, 0,
                 "Show the current Quilt grown on every core, filling the window", DeepViewOnOff,
                 true},
    CommandEntry{kAppAbout, "About", "&About MOSK...", nullptr, 10,
                 "Display program information, version number and copyright", About, false},
    CommandEntry{kCycleColours, "Cycle Colours", "Cycle Colours", nullptr, 0,
                 "Turn the palette's colours through the picture", CycleColoursOnOff, true},
    CommandEntry{kCycleSpeed, "Cycle Speed", "Cycle Speed...", nullptr, 0,
                 "Set how many steps a second the colours turn", CycleSpeed, false},
    CommandEntry{kSaveColourLoop, "Save Colour Loop", "Save Colour Loop...", nullptr, 0,
                 "Write one full turn of the palette as an animated GIF file", SaveLoop, false},
    CommandEntry{kQuiltBack, "Back", "&Back\tAlt+Left", "Alt+Left", 0,
                 "Go back to the quilt before this one in the history", QuiltBack, false},
    CommandEntry{kQuiltForward, "Forward", "F&orward\tAlt+Right", "Alt+Right", 0,
                 "Go forward again to the next quilt in the history", QuiltForward, false},
    CommandEntry{kQuiltHistory, "History", "&History...", nullptr, 0,
                 "Show the quilts you have had, mark favourites and open one", QuiltHistory, false},
    CommandEntry{kFavouriteQuilt, "Favourite", "Fa&vourite", nullptr, 0,
                 "Mark the current quilt as a favourite, kept when the history is trimmed",
                 FavouriteQuilt, true},
    // Commands that nobody handles: present, and disabled.
    CommandEntry{kEditUndo, "Undo", nullptr, "Ctrl+Z; Alt+Backspace", 0, nullptr, nullptr, false},
    CommandEntry{kEditCut, "Cut", nullptr, "Ctrl+X; Shift+Del", 5, nullptr, nullptr, false},
    CommandEntry{kEditCopy, "Copy", nullptr, "Ctrl+C; Ctrl+Ins", 6, nullptr, nullptr, false},
    CommandEntry{kEditPaste, "Paste", nullptr, "Ctrl+V; Shift+Ins", 7, nullptr, nullptr, false},
    CommandEntry{kFilePrint, "Print", nullptr, nullptr, 9, nullptr, nullptr, false},
    // The program has no split window, so there is never a pane to move to.
    CommandEntry{kNextPane, "Next Pane", nullptr, "F6", 0, nullptr, nullptr, false},
    CommandEntry{kPrevPane, "Previous Pane", nullptr, "Shift+F6", 0, nullptr, nullptr, false},
};

constexpr int kFileItems[] = {kFileNew, kFileOpen, kFileSave, kFileSaveAs,
                              0,        kFileMru1, 0,         kAppExit};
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
constexpr int kViewItems[] = {kViewToolbar,  kViewStatusBar, 0, kLivePicture, kDeepView, 0,
                              kCycleColours, kCycleSpeed};
constexpr int kHelpItems[] = {kAppAbout};

constexpr std::array kMenus = {
    MenuEntry{"&File", kFileItems},
    MenuEntry{"&Quilt", kQuiltItems},
    MenuEntry{"&View", kViewItems},
    MenuEntry{"&Help", kHelpItems},
};

}  // namespace

std::span<const CommandEntry> CommandTable() {
    return kCommands;
}

bool RunsBesideDeepPicture(int id) {
    static constexpr int kBeside[] = {
        kAppExit,  kRebuildAndView, kSetViewPeriod, kViewToolbar, kViewStatusBar, kLivePicture,
        kAppAbout, kCycleColours,   kCycleSpeed,    kCopyPicture, kDeepView};
    return std::find(std::begin(kBeside), std::end(kBeside), id) != std::end(kBeside);
}

const CommandEntry* FindCommand(int id) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

std::span<const MenuEntry> MenuLayout() {
    return kMenus;
}

}  // namespace mosaikon
