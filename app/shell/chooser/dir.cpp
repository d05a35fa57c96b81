#include "app/shell/chooser/dir.h"

#include <algorithm>
#include <vector>

namespace chooser {

namespace {

constexpr std::u16string_view kAllEntries = u"*.*";

// The folder part of a pattern, with its trailing backslash.
size_t FolderPrefixUnits(const std::u16string& pattern) {
  const size_t slash = pattern.rfind(u'\\');
  return slash == std::u16string::npos ? 0 : slash + 1;
}

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

void ClearExpandButton(TreeControl& tree, ChooserReports& reports, TreeItem parent) {
  if (!tree.ClearChildren(parent)) reports.Debug(u"ERROR: setting item for no children.\r\n");
}

}  // namespace

FolderEntry EntryFromListing(const char16_t* name, size_t max_units, uint32_t attributes) {
  FolderEntry entry;
  size_t units = 0;
  while (name && units < max_units && name[units]) ++units;
  entry.name.assign(name ? name : u"", units);
  entry.folder = (attributes & kAttributeDirectory) != 0;
  entry.card = entry.folder && (attributes & kAttributeTemporary) != 0;
  return entry;
}

std::u16string SearchPattern(const std::u16string& path) {
  if (path == u"\\") return u"\\" + std::u16string(kAllEntries);
  return path + u"\\" + std::u16string(kAllEntries);
}

std::u16string FullPath(const TreeControl& tree, TreeItem item) {
  if (item == kNoItem) return {};
  std::u16string path = tree.Text(item);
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
  std::vector<FolderEntry> entries;
  const ListResult listed = source.List(pattern, [&](const FolderEntry& entry) {
    // Left out: entries deeper than a path can reach, and "." and "..".
    if (prefix + entry.name.size() < kTreeTextUnits && !IsDotEntry(entry.name)) entries.push_back(entry);
    return true;
  });
  if (listed.kind == ListResult::kFailed) {
    reports.Debug(u"FindFirstFile returned invalid handle");
    reports.ErrorBox(68, u"dir", listed.error);
    ClearExpandButton(tree, reports, parent);
    return false;
  }
  // The tree finds each item's sorted place from the first sibling on:
  // handed over from the last name to the first, each one's place is found
  // at once, so a folder of thousands of entries does not take time
  // growing with the square of their number. The order shown is the tree's.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return Folded(b.name) < Folded(a.name); });
  for (const FolderEntry& entry : entries)
    if (AddTreeItem(tree, entry.name, parent, entry.folder, entry.card).outcome == AddOutcome::kFailed) return false;
  if (entries.empty()) ClearExpandButton(tree, reports, parent);
  return true;
}

}  // namespace chooser
