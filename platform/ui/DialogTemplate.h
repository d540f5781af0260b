#pragma once
// Dialog templates as data: the caption, size and font of a dialog and its
// controls in tab order, with positions in dialog units (a quarter of the
// font's average character width, an eighth of its height). Modules
// register their templates at start-up by resource id. A dialog with a menu
// bar keeps these sizes and positions for its client area, below the bar.
#include <vector>

#include "platform/ui/WinDefs.h"

// ComboBox is an edit with a drop-down list of suggestions (a drop-down combo box).
enum class DialogItemKind { PushButton, DefPushButton, Edit, ComboBox, AutoCheckBox, Text, Icon, Control };

struct DialogItem {
  int id;                 // -1 for items the code never addresses
  DialogItemKind kind;
  const char* text;       // caption; for a control, its class id "{...}"
  int x, y, cx, cy;       // dialog units
  DWORD style;            // beyond child and visible
  const char* state = nullptr;  // a control's initial configuration
  UINT iconId = 0;        // for icons
  const char* accessibleName = nullptr;  // name and tooltip of a control without a caption
};

struct DialogTemplate {
  const char* caption;
  int cx, cy;  // dialog units
  const char* fontName;
  int pointSize;
  DWORD style;
  DWORD exStyle;
  std::vector<DialogItem> items;
  UINT menuId = 0;  // a menu resource for the dialog's menu bar; 0: none
};

void RegisterDialogTemplate(UINT id, const DialogTemplate* dialogTemplate);
const DialogTemplate* FindDialogTemplate(UINT id);
