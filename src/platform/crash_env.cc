/*
 * Runs file calls on a live MemEnv and records beside it what a power cut would leave. Files are
 * nodes, found by index from two name maps: the names the run sees and the names as last synced.
 * SyncFile copies a node's live bytes to its synced ones, SyncDirectoryOf copies one directory's
 * live names to the synced names, and neither does the other's work. CrashState then builds a
 * separate MemEnv from one of the maps and the chosen bytes, leaving the records as they are.
 */
#include "platform/crash_env.h"

#include <algorithm>

#include "platform/io_errors.h"

namespace queldran {

namespace {

// The directory part of a key: what precedes its last separator (MemEnv's
// keys use "\" only).
std::string DirectoryOf(const std::string& key) {
  // The separator is kept, so a name without a directory (empty) stays distinct from one directly
  // under a leading "\".
  const size_t cut = key.rfind('\\');
  return cut == std::string::npos ? std::string() : key.substr(0, cut + 1);
}

}  // namespace

// A page size of 0 becomes 1, since DirtyPages steps and divides by it and would otherwise never
// advance.
CrashEnv::CrashEnv(uint32_t pageSize)
    : EnvWrapper(live), pageSize_(pageSize == 0 ? 1 : pageSize) {}

// Nodes are never removed, because the name maps and the open handles hold their indexes. Adding
// one may move the others, so no Node reference may be kept across this call.
size_t CrashEnv::NewNode(const std::string& key) {
  nodes_.emplace_back();
  nodes_.back().liveKey = key;
  liveNames_[key] = nodes_.size() - 1;
  return nodes_.size() - 1;
}

void CrashEnv::PutFile(std::string_view name, std::string_view bytes) {
  const std::string key = MemEnv::Key(name);
  live.PutFile(name, bytes);
  auto it = liveNames_.find(key);
  // A name the run already sees keeps its node, so handles open on it still lead to the right
  // file.
  const size_t n = it != liveNames_.end() ? it->second : NewNode(key);
  nodes_[n].synced = std::string(bytes);
  nodes_[n].syncedWhen = LiveWhen(nodes_[n]);
  syncedNames_[key] = n;
}

void CrashEnv::Unlink(const std::string& key) {
  auto it = liveNames_.find(key);
  if (it == liveNames_.end()) return;
  Node& node = nodes_[it->second];
  node.unlinkedBytes = live.GetFile(key);
  node.unlinkedWhen = LiveWhen(node);
  node.liveKey.clear();
  liveNames_.erase(it);
}

std::string CrashEnv::LiveBytes(const Node& node) const {
  return node.liveKey.empty() ? node.unlinkedBytes : live.GetFile(node.liveKey);
}

FileTime CrashEnv::LiveWhen(const Node& node) {
  if (node.liveKey.empty()) return node.unlinkedWhen;
  FileTime when;
  live.FileModified(node.liveKey, &when);
  return when;
}

uint8_t CrashEnv::OpenFile(const std::string& name, OpenMode mode,
                           FileHandle* out) {
  const uint8_t err = live.OpenFile(name, mode, out);
  if (err == kIoOk) handles_[*out] = liveNames_.at(MemEnv::Key(name));
  return err;
}

uint8_t CrashEnv::CreateFile(const std::string& name, FileHandle* out) {
  const uint8_t err = live.CreateFile(name, out);
  if (err != kIoOk) return err;
  // Over an existing file the file stays itself, cut to nothing (its
  // synced bytes are still what the disk holds); a new name is a new file.
  const std::string key = MemEnv::Key(name);
  auto it = liveNames_.find(key);
  handles_[*out] = it != liveNames_.end() ? it->second : NewNode(key);
  return kIoOk;
}

// Only where nothing stands: always a new file, with nothing on the disk
// until it and its directory are synced.
uint8_t CrashEnv::CreateNewFile(const std::string& name, FileHandle* out) {
  const uint8_t err = live.CreateNewFile(name, out);
  if (err != kIoOk) return err;
  handles_[*out] = NewNode(MemEnv::Key(name));
  return kIoOk;
}

// Only the bytes become durable here: a new file synced this way is still absent after a cut
// without namesKept until its directory is synced too.
uint8_t CrashEnv::SyncFile(FileHandle file) {
  const uint8_t err = live.SyncFile(file);
  if (err != kIoOk) return err;
  Node& node = nodes_[handles_.at(file)];
  node.synced = LiveBytes(node);
  node.syncedWhen = LiveWhen(node);
  return kIoOk;
}

// Closing syncs nothing. The handle is forgotten even when the close fails.
uint8_t CrashEnv::CloseFile(FileHandle file) {
  handles_.erase(file);
  return live.CloseFile(file);
}

uint8_t CrashEnv::RenameFile(const std::string& from, const std::string& to) {
  const uint8_t err = live.RenameFile(from, to);
  if (err != kIoOk) return err;
  const std::string fromKey = MemEnv::Key(from), toKey = MemEnv::Key(to);
  // The node moves with its synced bytes, while the synced names still hold the old name until the
  // directory is synced.
  const size_t n = liveNames_.at(fromKey);
  liveNames_.erase(fromKey);
  liveNames_[toKey] = n;
  nodes_[n].liveKey = toKey;
  return kIoOk;
}

uint8_t CrashEnv::ReplaceFile(const std::string& from, const std::string& to) {
  const std::string fromKey = MemEnv::Key(from), toKey = MemEnv::Key(to);
  if (liveNames_.count(fromKey) == 0) return live.ReplaceFile(from, to);
  // The replaced file's bytes are gone from the MemEnv once it is done.
  Node replaced;
  auto old = liveNames_.find(toKey);
  // Replacing a file by itself must not count as losing the target, or its node would be left
  // without a live name.
  const bool hadTarget = old != liveNames_.end() && fromKey != toKey;
  if (hadTarget) {
    replaced.unlinkedBytes = live.GetFile(toKey);
    replaced.unlinkedWhen = LiveWhen(nodes_[old->second]);
  }
  // The target's last bytes were taken before this call and are stored in its node only after it
  // succeeds, so a failed replace changes no record.
  const uint8_t err = live.ReplaceFile(from, to);
  if (err != kIoOk) return err;
  if (hadTarget) {
    Node& node = nodes_[old->second];
    node.unlinkedBytes = std::move(replaced.unlinkedBytes);
    node.unlinkedWhen = replaced.unlinkedWhen;
    node.liveKey.clear();
  }
  const size_t n = liveNames_.at(fromKey);
  liveNames_.erase(fromKey);
  liveNames_[toKey] = n;
  nodes_[n].liveKey = toKey;
  return kIoOk;
}

uint8_t CrashEnv::EraseFile(const std::string& name) {
  const std::string key = MemEnv::Key(name);
  Node before;
  auto it = liveNames_.find(key);
  if (it != liveNames_.end()) {
    before.unlinkedBytes = live.GetFile(key);
    before.unlinkedWhen = LiveWhen(nodes_[it->second]);
  }
  const uint8_t err = live.EraseFile(name);
  // The iterator is still good here, as the live call does not touch liveNames_. The node outlives
  // its name because the synced names may still lead to it.
  if (err != kIoOk || it == liveNames_.end()) return err;
  Node& node = nodes_[it->second];
  node.unlinkedBytes = std::move(before.unlinkedBytes);
  node.unlinkedWhen = before.unlinkedWhen;
  node.liveKey.clear();
  liveNames_.erase(it);
  return kIoOk;
}

uint8_t CrashEnv::SyncDirectoryOf(const std::string& name) {
  const uint8_t err = live.SyncDirectoryOf(name);
  if (err != kIoOk) return err;
  const std::string dir = DirectoryOf(MemEnv::Key(name));
  // All the directory's old entries go first, so that names erased or renamed away disappear.
  // After a move between directories, syncing only the new one leaves the file under both names,
  // and syncing only the old one under neither.
  std::erase_if(syncedNames_, [&dir](const auto& entry) {
    return DirectoryOf(entry.first) == dir;
  });
  for (const auto& [key, n] : liveNames_) {
    if (DirectoryOf(key) == dir) syncedNames_[key] = n;
  }
  return kIoOk;
}

std::vector<uint32_t> CrashEnv::DirtyPages(const Node& node) const {
  const std::string now = LiveBytes(node);
  std::vector<uint32_t> pages;
  for (size_t at = 0; at < now.size(); at += pageSize_) {
    const size_t n = std::min<size_t>(pageSize_, now.size() - at);
    // The length test must come first, as compare throws when the start lies past the synced end.
    // With pages of 4096, 5000 synced bytes and 9000 now, pages 1 and 2 are listed whatever they
    // hold, page 0 only if it differs. A file that was merely cut shorter lists none.
    if (at + n > node.synced.size() ||
        now.compare(at, n, node.synced, at, n) != 0) {
      pages.push_back(static_cast<uint32_t>(at / pageSize_));
    }
  }
  return pages;
}

std::map<std::string, std::vector<uint32_t>> CrashEnv::UnsyncedPages(
    bool namesKept) const {
  std::map<std::string, std::vector<uint32_t>> all;
  for (const auto& [key, n] : NamesOf(namesKept)) {
    std::vector<uint32_t> pages = DirtyPages(nodes_[n]);
    if (!pages.empty()) all[key] = std::move(pages);
  }
  return all;
}

MemEnv CrashEnv::CrashState(const Cut& cut) {
  MemEnv disk;
  for (const auto& [key, n] : NamesOf(cut.namesKept)) {
    const Node& node = nodes_[n];
    const std::string now = LiveBytes(node);
    // An empty filter differs from one that refuses every page: the latter still applies the new
    // size, so 10 synced bytes grown to 5000 become those 10 and 4990 NULs.
    if (!cut.allPages && !cut.pages) {
      disk.StampChangesWith(node.syncedWhen);
      disk.PutFile(key, node.synced);
      continue;
    }
    std::vector<uint32_t> kept;
    for (uint32_t page : DirtyPages(node)) {
      if (cut.allPages || cut.pages(key, page)) kept.push_back(page);
    }
    // The size the run last saw, with the pages that arrived; the rest
    // as synced, or NUL bytes past the synced end.
    std::string bytes = node.synced;
    bytes.resize(now.size(), '\0');
    for (uint32_t page : kept) {
      const size_t at = size_t{page} * pageSize_;
      const size_t length = std::min<size_t>(pageSize_, now.size() - at);
      bytes.replace(at, length, now, at, length);
    }
    disk.StampChangesWith(kept.empty() ? node.syncedWhen : LiveWhen(node));
    disk.PutFile(key, bytes);
  }
  return disk;
}

}  // namespace queldran
