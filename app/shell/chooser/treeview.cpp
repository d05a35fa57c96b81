#include "app/shell/chooser/treeview.h"

namespace chooser {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Whether the name read backwards begins with "exe.", case ignored.
bool EndsInExe(std::u16string_view name) {
  constexpr std::u16string_view kExe = u".exe";
  if (name.size() < kExe.size()) return false;
  const std::u16string_view tail = name.substr(name.size() - kExe.size());
  for (size_t i = 0; i < kExe.size(); ++i)
    if (Lower(tail[i]) != kExe[i]) return false;
  return true;
}

}  // namespace

int ItemImage(std::u16string_view name, bool folder, bool card) {
  if (folder) return card ? kImageCard : kImageFolder;
  return EndsInExe(name) ? kImageProgram : kImageFile;
}

bool IsDotEntry(std::u16string_view name) { return name == u"." || name == u".."; }

AddResult AddTreeItem(TreeControl& tree, std::u16string_view name, TreeItem parent, bool folder, bool card) {
  if (IsDotEntry(name)) return {AddOutcome::kSkipped, kNoItem};
  const bool is_card = folder && card;
  const TreeItem item = tree.Insert(parent, name, ItemImage(name, folder, is_card), folder, is_card);
  return {item == kNoItem ? AddOutcome::kFailed : AddOutcome::kAdded, item};
}

}  // namespace chooser
