/*
 * Holds the command table and the menu lists as constant arrays and hands them out as spans;
 * FindAction looks a command up by id in the table. Menu lists name commands only by id, with
 * kSeparator for a separator line, so each caption, shortcut and hint is written once in kActions
 * and read from there.
 */
#include "app/actions_win.h"

namespace {

// The flags for a virtual key pressed with Ctrl. Letter keys are given as upper-case characters
// because a letter's virtual-key code equals its upper-case ASCII code.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;

// Each id other than kSeparator has exactly one entry. shortcut_text is only the shown label,
// while the flags and key hold the actual key, so the two must agree by hand. Entries without a
// shortcut have nullptr text and zero flags and key.
constexpr Action kActions[] = {
    {kFileSaveAction, "FileSaveAction", "ファイル", "名前をつけて保存(&S)...", "Ctrl+S", kCtrl,
     'S', "ファイルに名前をつけて保存します"},
    {kFileExit, "FileExit", "ファイル", "アプリケーションを終了(&X)", "Alt+F4",
     FVIRTKEY | FALT, VK_F4, "このプログラムを終了します"},
    {kEditAllSelect, "EditAllSelect", "編集", "全て選択(&A)", "Ctrl+A", kCtrl, 'A',
     "現在編集中のテキストを全て選択します"},
    {kEditCopy, "EditCopy", "編集", "コピー(&C)", "Ctrl+C", kCtrl, 'C',
     "現在選択されている領域をクリップボードにコピーします"},
    {kEditPaste, "EditPaste", "編集", "貼り付け(&P)", "Ctrl+V", kCtrl, 'V',
     "クリップボードの内容を貼り付けます"},
    {kEditClear, "EditClear", "編集", "内容クリア(&N)", "Ctrl+N", kCtrl, 'N',
     "現在編集中の内容をクリアします"},
    {kEditFind, "EditFind", "編集", "検索(&F)...", "Ctrl+F", kCtrl, 'F',
     "現在編集中のテキスト内を検索します"},
    {kEditEditMode, "EditEditMode", "編集", "編集モード(&M)", "Ctrl+E", kCtrl, 'E',
     "編集/閲覧モードの切り替えを行います"},
    {kEditExHidemaru, "EditExHidemaru", "編集", "秀丸へ転送(&H)", "Ctrl+H", kCtrl, 'H',
     "秀丸を起動後転送します"},
    {kEditExEmEditor, "EditExEmEditor", "編集", "EmEditorへ転送(&E)", "Ctrl+M", kCtrl, 'M',
     "EmEditorを起動後転送します"},
    {kViewStatusBar, "ViewStatusBar", "表示", "ステータスバーを表示(&S)", "Ctrl+U", kCtrl, 'U',
     "ステータスバーの表示/非表示を切り替えます"},
    {kViewMostTop, "ViewMostTop", "表示", "常に最全面に表示(&T)", "Ctrl+T", kCtrl, 'T',
     "最全面に表示/非表示の切り替えます"},
    {kViewRestore, "ViewRestore", "表示", "元のサイズに戻す(&S)", nullptr, 0, 0,
     "ウィンドウを元のサイズに戻します"},
    {kToolOption, "ToolOption", "ツール", "プログラム設定(&O)...", "Ctrl+O", kCtrl, 'O',
     "プログラム設定を行います"},
    {kToolMakeStartUp, "ToolMakeStartUp", "ツール", "スタートアップに登録(&M)", nullptr, 0, 0,
     "スタートアップにショートカットを作成します。"},
    {kToolDelStartUp, "ToolDelStartUp", "ツール", "スタートアップから削除(&D)", nullptr, 0, 0,
     "スタートアップからショートカットを削除します。"},
    {kToolMakeStartMenu, "ToolMakeStartMenu", "ツール", "スタートメニューに登録(&M)", nullptr, 0,
     0, "スタートメニューにショートカットを作成します。"},
    {kToolDelStartMenu, "ToolDelStartMenu", "ツール", "スタートメニューから削除(&D)", nullptr, 0,
     0, "スタートメニューからショートカットを削除します。"},
    {kToolMakeDesktop, "ToolMakeDesktop", "ツール", "デスクトップに登録(&M)", nullptr, 0, 0,
     "デスクトップにショートカットを作成します。"},
    {kToolDelDesktop, "ToolDelDesktop", "ツール", "デスクトップから削除(&D)", nullptr, 0, 0,
     "デスクトップからショートカットを削除します。"},
    {kHelpVersion, "HelpVersion", "ヘルプ", "ばーじょん情報(&V)...", "Ctrl+L", kCtrl, 'L',
     "バージョン情報～♪"},
    // The online update has no hint of its own.
    {kMenuHelpVerUp, "MenuHelpVerUp", "ヘルプ", "オンラインアップデート　β(&O)...", nullptr, 0, 0,
     nullptr},
};

// Items show in list order, not id order: the view menu puts kViewMostTop before kViewStatusBar.
// kViewRestore appears only in the tray menu.
constexpr CommandId kFileMenu[] = {kFileSaveAction, kSeparator, kFileExit};
constexpr CommandId kEditMenu[] = {kEditAllSelect, kEditCopy,      kEditPaste,     kSeparator,
                                   kEditFind,      kSeparator,     kEditClear,     kEditEditMode,
                                   kSeparator,     kEditExHidemaru, kEditExEmEditor};
constexpr CommandId kViewMenu[] = {kViewMostTop, kViewStatusBar};
constexpr CommandId kToolMenu[] = {kToolOption,      kSeparator,         kToolMakeStartUp,
                                   kToolDelStartUp,  kToolMakeStartMenu, kToolDelStartMenu,
                                   kToolMakeDesktop, kToolDelDesktop};
constexpr CommandId kHelpMenu[] = {kMenuHelpVerUp, kSeparator, kHelpVersion};

// The menu bar's captions in bar order, each with its item list.
constexpr MenuDefinition kMainMenu[] = {
    {"ファイル(&F)", kFileMenu},
    {"編集(&E)", kEditMenu},
    {"表示(&V)", kViewMenu},
    {"ツール(&T)", kToolMenu},
    {"ヘルプ(&H)", kHelpMenu},
};

// The edit menu without its last separator and its two transfer commands.
constexpr CommandId kPaneMenu[] = {kEditAllSelect, kEditCopy,  kEditPaste, kSeparator,
                                   kEditFind,      kSeparator, kEditClear, kEditEditMode};

constexpr CommandId kTrayMenu[] = {kViewRestore, kSeparator, kFileExit};

}  // namespace

// These spans cover static arrays, so they stay valid for the whole program.
std::span<const Action> AllActions() { return kActions; }

// A linear search of the table. It returns nullptr for kSeparator, which has no entry, and for any
// unknown id.
const Action* FindAction(UINT id) {
  for (const Action& action : kActions) {
    if (action.id == id) return &action;
  }
  return nullptr;
}

std::span<const MenuDefinition> MainMenuDefinition() { return kMainMenu; }
std::span<const CommandId> PaneMenuDefinition() { return kPaneMenu; }
std::span<const CommandId> TrayMenuDefinition() { return kTrayMenu; }
