/*
 * Extracts members by drawing decoded bytes from a CabBlockStream as if all folders formed one
 * run. BeginMember takes the next file-table entry, and CopyMember drains block_output_, calling
 * LoadBlock whenever it is used up. What one member leaves in that buffer is where the next one
 * starts, so ExtractFirst must come before ExtractNext, and a member's data is consumed even when
 * it cannot be written.
 */
#include "app/scanning/cab/cab_reader.h"

#include <algorithm>

#include "app/scanning/cab/member_name.h"

namespace halvex::cab {

bool CCabReader::IsCabinet(const std::u16string& path) {
  auto source = OpenFileSource(path);
  return source != nullptr && HasCabinetSignature(*source);
}

bool CCabReader::ReadCabinetHeader(const std::u16string& path, CabHeader* header) {
  auto source = OpenFileSource(path);
  return source != nullptr && ReadHeader(*source, header) == HeaderStatus::kOk;
}

bool CCabReader::ValidateCabinet(const std::u16string& path) {
  auto source = OpenFileSource(path);
  return source != nullptr && ValidateCabinet(*source);
}

bool CCabReader::ValidateCabinet(CabSource& source) {
  CabHeader header;
  if (ReadHeader(source, &header) != HeaderStatus::kOk) return false;
  for (uint32_t i = 0; i < header.cFolders; ++i) {
    CabFolder folder;
    if (!ReadFolder(source, header, i, &folder)) return false;
    // An offset equal to the file size passes, so a folder that starts right at the end still
    // validates.
    if (folder.coffCabStart > source.Size()) return false;
  }
  return true;
}

bool CCabReader::OpenCabinet(const std::u16string& path) {
  auto source = OpenFileSource(path);
  if (source == nullptr) {
    // Drops a cabinet opened earlier, so a failed open leaves the reader closed rather than on the
    // old file.
    CloseCabinet();
    return false;
  }
  return OpenCabinet(std::move(source));
}

bool CCabReader::OpenCabinet(std::unique_ptr<CabSource> source) {
  CloseCabinet();
  if (source == nullptr || ReadHeader(*source, &header_) != HeaderStatus::kOk) return false;
  source_ = std::move(source);
  return true;
}

void CCabReader::CloseCabinet() {
  source_.reset();
  header_ = CabHeader();
  // stream_ keeps a raw pointer to the source just released; with this flag false, LoadBlock does
  // not use it.
  stream_started_ = false;
  members_started_ = false;
  next_member_ = 0;
  block_output_.clear();
  block_output_used_ = 0;
}

bool CCabReader::BeginMember(bool first) {
  if (source_ == nullptr) return false;
  if (first) {
    members_started_ = false;
    next_member_ = 0;
    if (header_.cFolders == 0 || header_.cFiles == 0) return false;
    // A failed start does not end the call: the member's name and size are still reported, and
    // copying a nonempty member then gives kShort.
    stream_started_ = stream_.Start(source_.get(), header_);
    CabFolder folder;
    position_ = ReadFolder(*source_, header_, 0, &folder) ? folder.coffCabStart : 0;
    compression_ = folder.typeCompress;
    block_output_.clear();
    block_output_used_ = 0;
    next_file_ = header_.coffFiles;
    members_started_ = true;
  }
  if (!members_started_ || next_member_ >= header_.cFiles) return false;
  CabFileEntry entry;
  if (!ReadFileEntry(*source_, next_file_, &entry)) {
    // Later ExtractNext calls now give kNoMember until ExtractFirst starts over.
    members_started_ = false;
    return false;
  }
  next_file_ = entry.nextOffset;
  ++next_member_;
  member_name_ = entry.name;
  member_file_name_ = SafeMemberFileName(entry.name);
  member_path_.clear();
  member_info_ = CabMemberInfo();
  member_info_.size = entry.cbFile;
  member_info_.startPosition = position_;
  // Provisional: the member may begin in a folder not yet entered, so CopyMember sets it again at
  // the first byte.
  member_info_.compressed = CompressionMethod(compression_) == kCompressMszip ? 1 : 0;
  return true;
}

bool CCabReader::LoadBlock() {
  if (!stream_started_ || !stream_.Next(&block_)) return false;
  // A damaged block still yields cbUncomp bytes, zero where data is missing, so extraction goes
  // on.
  stream_.Decode(block_, &block_output_);
  block_output_used_ = 0;
  position_ = block_.header.dataStart;
  compression_ = block_.typeCompress;
  return true;
}

ExtractResult CCabReader::CopyMember(CabSink* sink) {
  uint32_t left = member_info_.size;
  bool first_byte = true;
  bool written = sink != nullptr;
  while (left > 0) {
    if (block_output_used_ == block_output_.size()) {
      if (!LoadBlock()) return ExtractResult::kShort;
      continue;
    }
    if (first_byte) {
      member_info_.compressed = CompressionMethod(compression_) == kCompressMszip ? 1 : 0;
      first_byte = false;
    }
    // With blocks of 32768 bytes, a member of 40000 takes 32768 and then 7232, leaving 25536 for
    // the next member.
    const size_t take = std::min<size_t>(left, block_output_.size() - block_output_used_);
    // After a failed write nothing more is written, but the counters below still advance to keep
    // the next member aligned.
    if (written) written = sink->Write(block_output_.data() + block_output_used_, take);
    block_output_used_ += take;
    position_ += static_cast<uint32_t>(take);
    left -= static_cast<uint32_t>(take);
  }
  if (sink == nullptr) return ExtractResult::kNotCreated;
  return written ? ExtractResult::kWritten : ExtractResult::kShort;
}

ExtractResult CCabReader::ExtractToSink(bool first, CabSink& sink) {
  if (!BeginMember(first)) return ExtractResult::kNoMember;
  if (member_info_.size == 0) return ExtractResult::kEmpty;
  return CopyMember(&sink);
}

ExtractResult CCabReader::ExtractToFolder(bool first, const std::u16string& folder) {
  if (!BeginMember(first)) return ExtractResult::kNoMember;
  if (member_info_.size == 0) return ExtractResult::kEmpty;
  const std::u16string path = folder + member_file_name_;
  auto sink = CreateFileSink(path);
  if (sink == nullptr && CreateFolder(folder)) sink = CreateFileSink(path);
  if (sink == nullptr) return CopyMember(nullptr);
  // Set before copying, so the path of a partly written file is known when the result is kShort.
  member_path_ = path;
  ExtractResult result = CopyMember(sink.get());
  if (!sink->Close() && result == ExtractResult::kWritten) result = ExtractResult::kShort;
  return result;
}

ExtractResult CCabReader::ExtractFirst(const std::u16string& folder) { return ExtractToFolder(true, folder); }
ExtractResult CCabReader::ExtractNext(const std::u16string& folder) { return ExtractToFolder(false, folder); }
ExtractResult CCabReader::ExtractFirst(CabSink& sink) { return ExtractToSink(true, sink); }
ExtractResult CCabReader::ExtractNext(CabSink& sink) { return ExtractToSink(false, sink); }

}  // namespace halvex::cab
