/*
 * Keeps a tree and a file system in memory so the folder logic can run without a window or a disk.
 * A tree item's id is its position in a growing vector plus one: deleted items are marked dead and
 * stay in place, so ids are not reused, and 0 stands for the top level. The files are a map from a
 * folder's full path to its entries, and a listing turns its search pattern back into such a path.
 */
#include "app/shell/chooser/tests/fake_tree.h"

#include <algorithm>

namespace choosertest {

namespace {

// Folds A to Z and leaves other letters as they are.
std::u16string Folded(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// "\Windows\Fonts" gives "\Windows"; "\Windows" has its last backslash at 0 and gives the root
// "\", not an empty string.
std::u16string ParentOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == 0 ? u"\\" : path.substr(0, slash);
}

std::u16string NameOf(const std::u16string& path) { return path.substr(path.rfind(u'\\') + 1); }

}  // namespace

chooser::TreeItem FakeTree::Insert(chooser::TreeItem parent, std::u16string_view text, int image, bool folder,
                                   bool card) {
  // Set to 2, the counter lets two inserts through and stays at 0, failing the rest; at -1 it is
  // out of play.
  if (fail_inserts_after == 0) return chooser::kNoItem;
  if (fail_inserts_after > 0) --fail_inserts_after;
  if (parent != chooser::kNoItem && !Get(parent).alive) return chooser::kNoItem;
  FakeItem item;
  item.text = std::u16string(text);
  item.image = image;
  item.children = folder;
  item.card = card;
  item.parent = parent;
  items_.push_back(item);
  const chooser::TreeItem id = items_.size();
  // Taken after the push_back, which may move the items and the child lists inside them.
  std::vector<chooser::TreeItem>& kids = KidsOf(parent);
  // upper_bound puts a name equal to an existing one after it.
  auto at = std::upper_bound(kids.begin(), kids.end(), id, [this](chooser::TreeItem a, chooser::TreeItem b) {
    return Folded(Get(a).text) < Folded(Get(b).text);
  });
  kids.insert(at, id);
  return id;
}

bool FakeTree::SetImage(chooser::TreeItem item, int image) {
  items_.at(item - 1).image = image;
  return true;
}

bool FakeTree::ClearChildren(chooser::TreeItem item) {
  items_.at(item - 1).children = false;
  return true;
}

void FakeTree::DeleteChildren(chooser::TreeItem item) {
  std::vector<chooser::TreeItem> kids;
  // Empties the item's own list first; the loop then works on the detached copy.
  kids.swap(KidsOf(item));
  for (chooser::TreeItem kid : kids) {
    DeleteChildren(kid);
    items_.at(kid - 1).alive = false;
  }
}

std::vector<std::u16string> FakeTree::ChildTexts(chooser::TreeItem item) const {
  std::vector<std::u16string> texts;
  for (chooser::TreeItem kid : item ? Get(item).kids : top_) texts.push_back(Get(kid).text);
  return texts;
}

chooser::TreeItem FakeTree::Child(chooser::TreeItem item, const std::u16string& text) const {
  for (chooser::TreeItem kid : item ? Get(item).kids : top_)
    if (Get(kid).text == text) return kid;
  return chooser::kNoItem;
}

size_t FakeTree::LiveItems() const {
  return static_cast<size_t>(std::count_if(items_.begin(), items_.end(), [](const FakeItem& i) { return i.alive; }));
}

FakeFiles::FakeFiles() { folders_[u"\\"]; }

void FakeFiles::AddFolder(const std::u16string& path, bool card) {
  // Creates the folder's own, empty entry; without it a listing would report error 3.
  folders_[path];
  folders_[ParentOf(path)].push_back({NameOf(path), true, card});
}

void FakeFiles::AddFile(const std::u16string& path) { folders_[ParentOf(path)].push_back({NameOf(path), false, false}); }

void FakeFiles::Remove(const std::u16string& path) {
  // The added backslash keeps the removal of "\Win" from taking "\Windows" too.
  for (auto it = folders_.begin(); it != folders_.end();)
    it = it->first == path || it->first.rfind(path + u"\\", 0) == 0 ? folders_.erase(it) : std::next(it);
  auto parent = folders_.find(ParentOf(path));
  if (parent == folders_.end()) return;
  auto& entries = parent->second;
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == NameOf(path); }),
                entries.end());
}

chooser::ListResult FakeFiles::List(const std::u16string& pattern,
                                    const std::function<bool(const chooser::FolderEntry&)>& each) {
  listed.push_back(pattern);
  const size_t slash = pattern.rfind(u'\\');
  if (slash == std::u16string::npos || pattern.substr(slash + 1) != u"*.*") return {chooser::ListResult::kFailed, 123};
  // "\Windows\*.*" gives "\Windows", and "\*.*" gives the root.
  const std::u16string folder = slash == 0 ? u"\\" : pattern.substr(0, slash);
  auto found = folders_.find(folder);
  if (found == folders_.end()) return {chooser::ListResult::kFailed, 3};  // path not found
  std::vector<chooser::FolderEntry> entries;
  if (list_dots && folder != u"\\") {
    entries.push_back({u".", true, false});
    entries.push_back({u"..", true, false});
  }
  for (const Entry& e : found->second) entries.push_back({e.name, e.folder, e.card});
  // Reached for an empty folder when list_dots is off, or for an empty root; otherwise the two dot
  // entries make the listing kListed.
  if (entries.empty()) return {chooser::ListResult::kNothing, 18};
  for (const chooser::FolderEntry& entry : entries)
    if (!each(entry)) break;
  return {chooser::ListResult::kListed, 0};
}

}  // namespace choosertest
