// A temporary catalog folder for the responder's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/test_support.h"

struct TempCatalog {
  testsupport::TempDir dir;
  std::filesystem::path root = std::filesystem::path(dir.path()) / "catalog";

  TempCatalog() { std::filesystem::create_directories(root); }

  // Writes bytes to the catalog path rel (folders made as needed).
  std::filesystem::path Put(const std::string& rel, const std::string& bytes) const {
    const std::filesystem::path path = root / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string Read(const std::string& rel) const {
    std::string bytes;
    testsupport::ReadFile((root / rel).string(), &bytes);
    return bytes;
  }
};
