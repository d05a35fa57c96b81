/*
 * Fills the chooser's tree from folder listings and turns a tree item back into a path.
 * SearchPattern builds the pattern that AddFolderContent passes to the source, and each entry it
 * gets back goes under the parent item. FullPath works the other way, climbing from an item to the
 * root. Both keep paths below kTreeTextUnits.
 */
#include "app/shell/chooser/dir.h"

namespace chooser {

namespace {

constexpr std::u16string_view kAllEntries = u"*.*";

// The folder part of a pattern, with its trailing backslash.
size_t FolderPrefixUnits(const std::u16string& pattern) {
  // For "\Walk\*.*" the last backslash is at index 5, so the prefix is 6 units.
  const size_t slash = pattern.rfind(u'\\');
  return slash == std::u16string::npos ? 0 : slash + 1;
}

void ClearExpandButton(TreeControl& tree, ChooserReports& reports, TreeItem parent) {
  if (!tree.ClearChildren(parent)) reports.Debug(u"ERROR: setting item for no children.\r\n");
}

}  // namespace

FolderEntry EntryFromListing(const char16_t* name, size_t max_units, uint32_t attributes) {
  FolderEntry entry;
  // The count stops at max_units, so a name without a terminator is not read past its buffer.
  size_t units = 0;
  while (name && units < max_units && name[units]) ++units;
  entry.name.assign(name ? name : u"", units);
  entry.folder = (attributes & kAttributeDirectory) != 0;
  entry.card = entry.folder && (attributes & kAttributeTemporary) != 0;
  return entry;
}

std::u16string SearchPattern(const std::u16string& path) {
  // The general form would give the root two backslashes.
  if (path == u"\\") return u"\\" + std::u16string(kAllEntries);
  return path + u"\\" + std::u16string(kAllEntries);
}

std::u16string FullPath(const TreeControl& tree, TreeItem item) {
  if (item == kNoItem) return {};
  std::u16string path = tree.Text(item);
  // For d under sub under the root, the path grows from "d" to "sub\d" to "\sub\d".
  for (TreeItem parent = tree.Parent(item); parent != kNoItem; parent = tree.Parent(parent)) {
    const std::u16string text = tree.Text(parent);
    path = text == u"\\" ? text + path : text + u"\\" + path;
    if (path.size() >= kTreeTextUnits) return {};
  }
  return path.size() < kTreeTextUnits ? path : std::u16string();
}

bool AddFolderContent(TreeControl& tree, FolderSource& source, ChooserReports& reports, const std::u16string& pattern,
                      TreeItem parent) {
  const size_t prefix = FolderPrefixUnits(pattern);
  bool inserted_all = true;
  size_t added = 0;
  const ListResult listed = source.List(pattern, [&](const FolderEntry& entry) {
    // Returning true skips this entry but lets the listing go on.
    if (prefix + entry.name.size() >= kTreeTextUnits) return true;  // deeper than a path can reach
    const AddResult result = AddTreeItem(tree, entry.name, parent, entry.folder, entry.card);
    if (result.outcome == AddOutcome::kFailed) {
      inserted_all = false;
      return false;
    }
    // An outcome that is neither failed nor added continues without being counted.
    if (result.outcome == AddOutcome::kAdded) ++added;
    return true;
  });
  if (listed.kind == ListResult::kFailed) {
    reports.Debug(u"FindFirstFile returned invalid handle");
    reports.ErrorBox(68, u"dir", listed.error);
    ClearExpandButton(tree, reports, parent);
    return false;
  }
  // An empty folder arrives here too, as kNothing is no failure. After a failed insert the button
  // stays, since the folder does have entries.
  if (added == 0 && inserted_all) ClearExpandButton(tree, reports, parent);
  return inserted_all;
}

}  // namespace chooser
