#include "view/list_picture.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>

namespace {

// A file's version: another file put in its place, or one written again,
// differs in one of these.
struct FileVersion {
  qint64 device = 0, inode = 0, size = 0, mtimeSeconds = 0, mtimeNanos = 0;
  bool operator==(const FileVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtimeSeconds == o.mtimeSeconds &&
           mtimeNanos == o.mtimeNanos;
  }
};

FileVersion versionOf(const QString& file) {
  FileVersion v;
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) == 0) {
    v = {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
         qint64(st.st_mtim.tv_nsec)};
  }
  return v;
}

QString keyOf(const QString& file, const QSize& size) {
  return QStringLiteral("%1|%2x%3").arg(file).arg(size.width()).arg(size.height());
}

struct Kept {
  FileVersion version;
  ListPicture picture;
};

// A bound beyond what the lists show (a camera renamed leaves its old
// file's picture until the sign-out): past it the cache starts again.
constexpr int kMaxPictures = 1024;

// The pixmaps go with the application object, not after it.
QHash<QString, Kept>* cache = nullptr;

void dropCache() {
  delete cache;
  cache = nullptr;
}

}  // namespace

ListPicture listPicture(const QString& file, const QSize& size) {
  if (!cache) {
    cache = new QHash<QString, Kept>;
    qAddPostRoutine(dropCache);
  }
  const QString key = keyOf(file, size);
  const FileVersion version = versionOf(file);
  auto it = cache->find(key);
  if (it != cache->end() && it->version == version) return it->picture;
  ListPicture p;
  p.image = QImage(file).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  p.pixmap = QPixmap::fromImage(p.image);
  if (it != cache->end()) {
    *it = Kept{version, p};  // the older version goes
    return p;
  }
  if (cache->size() >= kMaxPictures) cache->clear();
  cache->insert(key, Kept{version, p});
  return p;
}

void clearListPictures() {
  if (cache) cache->clear();
}

int listPictureCount() { return cache ? cache->size() : 0; }
