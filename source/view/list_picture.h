// The pictures of the camera and group lists (tile pictures, mosaic cells),
// read from their files and scaled once per file version and size, then
// shared by every tile and cell that shows them (QImage and QPixmap share
// their pixels): a list of 300 groups over 200 cameras decodes a few
// hundred files, not 1400, and holds each picture once.
//
// One picture is kept per file and size: a file that changes (a new
// thumbnail, written as a new file in its place) is read again and its new
// picture replaces the old one. The cache holds what the lists of one
// signed-in period show: the sign-out empties it (the next user's files are
// others, and a thumbnail downloaded again is a new version anyway).
//
// A picture made elsewhere (a thumbnail decoded and scaled by the worker
// that stored it, device/thumbnail_store.h) is handed in with the version
// of the file it was made from: the list then shows it without reading the
// file, as long as the file is still that version.
//
// GUI thread only, but for listPictureVersion() and listPictureScaled(),
// which any thread may call.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

struct ListPicture {
  QImage image;    // scaled to the size asked for, ignoring the aspect ratio
  QPixmap pixmap;  // the same, ready for a label
};

// A file's version: another file put in its place, or one written again,
// differs in one of these. All zero for a missing file.
struct ListPictureVersion {
  qint64 device = 0, inode = 0, size = 0, mtimeSeconds = 0, mtimeNanos = 0;
  bool operator==(const ListPictureVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtimeSeconds == o.mtimeSeconds &&
           mtimeNanos == o.mtimeNanos;
  }
};
ListPictureVersion listPictureVersion(const QString& file);

// `picture` as the lists show it at `size`: scaled ignoring the aspect
// ratio, fast transformation.
QImage listPictureScaled(const QImage& picture, const QSize& size);

// `file` scaled to `size` (fast transformation); both null when the file
// cannot be read as a picture.
ListPicture listPicture(const QString& file, const QSize& size);

// Keeps `scaled` (listPictureScaled of the picture in `file` at `version`)
// as `file`'s picture at `size`: listPicture() serves it while the file is
// at that version.
void keepListPicture(const QString& file, const QSize& size, const ListPictureVersion& version,
                     const QImage& scaled);

// Forgets every picture (what tiles still show keeps its own share).
void clearListPictures();
// How many pictures are kept (for tests and benches).
int listPictureCount();
