/*
 * Hands FFmpeg's muxer a write-and-seek context over one descriptor opened with O_EXCL and
 * O_NOFOLLOW, and gives positioned reads and writes, size checks, truncation and name removal on
 * that same descriptor. create must come first. finish flushes and frees the context but leaves
 * the file open, so writeAt can patch bytes in place afterwards. close runs finish and then closes
 * the descriptor.
 */
#include "private_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace kvmedia {
namespace {

constexpr int kBufferBytes = 64 * 1024;

// Loops until every byte is taken and retries on EINTR. A write that takes zero bytes becomes
// ENOSPC, so the loop cannot spin forever.
int writeAll(void* opaque, uint8_t* data, int size) {
  const int fd = *static_cast<const int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR(ENOSPC);
    done += static_cast<int>(n);
  }
  return size;
}

int64_t seekTo(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<const int*>(opaque);
  // AVSEEK_SIZE asks only for the file's size; fstat answers it without moving the offset.
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is a flag bit, so it is masked off before whence goes to lseek.
  const off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : int64_t(at);
}

}  // namespace

PrivateOutput::~PrivateOutput() { close(); }

int PrivateOutput::create(const std::string& path) {
  if (fd_ >= 0) return AVERROR(EBUSY);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return AVERROR(errno);
  // open's mode is cut down by the umask, hence the fchmod. If it fails, the new file is closed
  // and its name unlinked.
  if (fchmod(fd, 0600) != 0) {  // exactly, whatever the umask
    const int why = errno;
    ::close(fd);
    unlink(path.c_str());
    return AVERROR(why);
  }
  fd_ = fd;
  path_ = path;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  // The callbacks' opaque points at the fd_ member, so they always read its current value.
  if (buffer) pb_ = avio_alloc_context(buffer, kBufferBytes, 1, &fd_, nullptr, writeAll, seekTo);
  if (!pb_) {
    av_free(buffer);
    // removeName runs before close because it needs fd_ still open to compare inodes.
    removeName();
    close();
    return AVERROR(ENOMEM);
  }
  return 0;
}

int PrivateOutput::finish() {
  if (!pb_) return 0;
  avio_flush(pb_);
  const int rc = pb_->error;
  av_freep(&pb_->buffer);
  avio_context_free(&pb_);
  return rc < 0 ? rc : 0;
}

int64_t PrivateOutput::sizeOnDisk() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return int64_t(st.st_size);
}

bool PrivateOutput::readAt(int64_t offset, uint8_t* data, size_t size) const {
  size_t done = 0;
  while (fd_ >= 0 && done < size) {
    const ssize_t n = pread(fd_, data + done, size - done, off_t(offset) + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A read of zero bytes means end of file: the bytes asked for are not all there.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return fd_ >= 0;
}

int PrivateOutput::writeAt(int64_t offset, const uint8_t* data, size_t size) const {
  if (fd_ < 0) return AVERROR(EBADF);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd_, data + done, size - done, off_t(offset) + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR(ENOSPC);
    done += size_t(n);
  }
  return 0;
}

bool PrivateOutput::cut(int64_t size) const { return fd_ >= 0 && ftruncate(fd_, off_t(size)) == 0; }

void PrivateOutput::removeName() const {
  struct stat mine {}, named {};
  if (fd_ < 0 || fstat(fd_, &mine) != 0 || lstat(path_.c_str(), &named) != 0) return;
  // Unlinks only when the name still refers to this descriptor's file, by device and inode.
  if (mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) unlink(path_.c_str());
}

int PrivateOutput::close() {
  int rc = finish();
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && rc == 0) rc = AVERROR(errno);
    fd_ = -1;
  }
  return rc;
}

}  // namespace kvmedia
