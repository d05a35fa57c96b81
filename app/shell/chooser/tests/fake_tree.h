// An in-memory tree control and file system for the chooser's logic.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/chooser/dir.h"
#include "app/shell/chooser/treeview.h"

namespace choosertest {

struct FakeItem {
  std::u16string text;
  int image = -1;
  bool children = false;  // the expand button
  bool card = false;
  chooser::TreeItem parent = chooser::kNoItem;
  std::vector<chooser::TreeItem> kids;  // sorted by text, case ignored
  bool alive = true;
};

class FakeTree : public chooser::TreeControl {
 public:
  chooser::TreeItem Insert(chooser::TreeItem parent, std::u16string_view text, int image, bool folder,
                           bool card) override;
  bool SetImage(chooser::TreeItem item, int image) override;
  bool ClearChildren(chooser::TreeItem item) override;
  bool IsCard(chooser::TreeItem item) const override { return Get(item).card; }
  std::u16string Text(chooser::TreeItem item) const override { return Get(item).text; }
  chooser::TreeItem Parent(chooser::TreeItem item) const override { return Get(item).parent; }
  void DeleteChildren(chooser::TreeItem item) override;

  const FakeItem& Get(chooser::TreeItem item) const { return items_.at(item - 1); }
  // The texts of item's children in tree order (kNoItem: the top level).
  std::vector<std::u16string> ChildTexts(chooser::TreeItem item) const;
  chooser::TreeItem Child(chooser::TreeItem item, const std::u16string& text) const;
  size_t LiveItems() const;

  int fail_inserts_after = -1;  // inserts that succeed before every further one fails

 private:
  std::vector<chooser::TreeItem>& KidsOf(chooser::TreeItem item) { return item ? items_.at(item - 1).kids : top_; }
  std::vector<FakeItem> items_;
  std::vector<chooser::TreeItem> top_;
};

// Folders by full path ("\" the root), each with its entries in listing
// order; a folder not in the map does not exist.
class FakeFiles : public chooser::FolderSource {
 public:
  FakeFiles();
  void AddFolder(const std::u16string& path, bool card = false);
  void AddFile(const std::u16string& path);
  void Remove(const std::u16string& path);  // the folder or file and everything under it
  chooser::ListResult List(const std::u16string& pattern,
                           const std::function<bool(const chooser::FolderEntry&)>& each) override;
  std::vector<std::u16string> listed;  // every pattern asked for
  bool list_dots = true;               // list "." and ".." first, as a desktop file system does

 private:
  struct Entry {
    std::u16string name;
    bool folder;
    bool card;
  };
  std::map<std::u16string, std::vector<Entry>> folders_;
};

class FakeReports : public chooser::ChooserReports {
 public:
  void Debug(const char16_t* text) override { debug.push_back(text); }
  void ErrorBox(int line, const char16_t* source, uint32_t error) override {
    boxes.push_back({line, source, error});
  }
  struct Box {
    int line;
    std::u16string source;
    uint32_t error;
  };
  std::vector<std::u16string> debug;
  std::vector<Box> boxes;
};

}  // namespace choosertest
