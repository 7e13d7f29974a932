#include "view/list_picture.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>

namespace {

QString keyOf(const QString& file, const QSize& size) {
  return QStringLiteral("%1|%2x%3").arg(file).arg(size.width()).arg(size.height());
}

struct Kept {
  ListPictureVersion version;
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

// Into the cache in place of an older version of the same key.
void keep(const QString& key, const ListPictureVersion& version, const ListPicture& picture) {
  if (!cache) {
    cache = new QHash<QString, Kept>;
    qAddPostRoutine(dropCache);
  }
  auto it = cache->find(key);
  if (it != cache->end()) {
    *it = Kept{version, picture};  // the older version goes
    return;
  }
  if (cache->size() >= kMaxPictures) cache->clear();
  cache->insert(key, Kept{version, picture});
}

}  // namespace

ListPictureVersion listPictureVersion(const QString& file) {
  ListPictureVersion v;
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) == 0) {
    v = {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
         qint64(st.st_mtim.tv_nsec)};
  }
  return v;
}

QImage listPictureScaled(const QImage& picture, const QSize& size) {
  return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

ListPicture listPicture(const QString& file, const QSize& size) {
  const QString key = keyOf(file, size);
  const ListPictureVersion version = listPictureVersion(file);
  if (cache) {
    const auto it = cache->constFind(key);
    if (it != cache->constEnd() && it->version == version) return it->picture;
  }
  ListPicture p;
  p.image = listPictureScaled(QImage(file), size);
  p.pixmap = QPixmap::fromImage(p.image);
  keep(key, version, p);
  return p;
}

void keepListPicture(const QString& file, const QSize& size, const ListPictureVersion& version,
                     const QImage& scaled) {
  keep(keyOf(file, size), version, ListPicture{scaled, QPixmap::fromImage(scaled)});
}

void clearListPictures() {
  if (cache) cache->clear();
}

int listPictureCount() { return cache ? cache->size() : 0; }
