// The program's command IDs: the quilt commands from 32768, the file, edit, window and help
// commands from 57600, the bars and their panes from 59137.
#pragma once

namespace mosaikon::cmd {

constexpr int kRandomNewQuilt = 32768;
constexpr int kIterationStatus = 32769;
constexpr int kChooseQuilt = 32770;
constexpr int kRebuildAndView = 32771;
constexpr int kSaveImagePcx = 32773;
constexpr int kRandomResetPalette = 32775;
constexpr int kSaveImageBmp = 32777;
constexpr int kSetViewPeriod = 32778;
constexpr int kSelectPaletteColors = 32780;
constexpr int kBlackToChoice = 32781;
constexpr int kDualChoice = 32782;
constexpr int kSaveImagePng = 32783;
constexpr int kLivePicture = 32784;
constexpr int kDeepPicture = 32785;
// Colours that move: View Cycle Colours, its speed, and Quilt Save Colour Loop.
constexpr int kCycleColours = 32792;
constexpr int kCycleSpeed = 32793;
constexpr int kSaveColourLoop = 32794;
// Copy Picture: the shown picture to the clipboard (the framework's own Copy stays without a
// handler).
constexpr int kCopyPicture = 32790;
// The quilt history.
constexpr int kQuiltBack = 32800;
constexpr int kQuiltForward = 32801;
constexpr int kQuiltHistory = 32802;
constexpr int kFavouriteQuilt = 32803;
// Quilt Explore and what its window adds: 32795 to 32799.
constexpr int kExplore = 32795;
constexpr int kDeepView = 32786;

constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFileSave = 57603;
constexpr int kFileSaveAs = 57604;
constexpr int kFilePrint = 57607;
constexpr int kFileMru1 = 57616;
constexpr int kFileMru4 = 57619;
constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
constexpr int kEditUndo = 57643;
constexpr int kAppAbout = 57664;
constexpr int kAppExit = 57665;
constexpr int kNextPane = 57680;
constexpr int kPrevPane = 57681;
constexpr int kViewToolbar = 59392;
constexpr int kViewStatusBar = 59393;

// Window IDs of the frame's bars: the same numbers as the View commands that show them.
constexpr int kToolbarWindow = kViewToolbar;
constexpr int kStatusBarWindow = kViewStatusBar;
// Status bar panes after the message pane.
constexpr int kIndicatorCaps = 59137;
constexpr int kIndicatorNum = 59138;
constexpr int kIndicatorScroll = 59139;

}  // namespace mosaikon::cmd
