/*
 * Gathers small writes in memory ahead of an AtomicFileWriter, whose Commit alone replaces the old
 * file.
 */
#include "base/byte_sink.h"

namespace fb {

bool CBufferedSink::Write(const std::uint8_t* data, std::size_t count) {
  // Held bytes go out first to keep the order: with 65,000 held, 1,000 more would pass 65,536.
  if (buf_.size() + count > kSize && !Flush()) return false;
  if (count >= kSize) return file_.Write(data, count);
  buf_.append(reinterpret_cast<const char*>(data), count);
  return true;
}

bool CBufferedSink::Flush() {
  const bool ok = file_.Write(buf_.data(), buf_.size());
  buf_.clear();
  return ok;
}

bool WriteFileWhole(const std::filesystem::path& file, const std::function<bool(IByteSink&)>& write) {
  AtomicFileWriter writer(file);
  if (!writer.Open()) return false;
  CBufferedSink sink(writer);
  // Without this last Flush, Commit would put a file lacking its tail in place.
  const bool ok = write(sink) && sink.Flush();
  return ok && writer.Commit();
}

}  // namespace fb
