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
// GUI thread only.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

struct ListPicture {
  QImage image;    // scaled to the size asked for, ignoring the aspect ratio
  QPixmap pixmap;  // the same, ready for a label
};

// `file` scaled to `size` (fast transformation); both null when the file
// cannot be read as a picture.
ListPicture listPicture(const QString& file, const QSize& size);

// Forgets every picture (what tiles still show keeps its own share).
void clearListPictures();
// How many pictures are kept (for tests and benches).
int listPictureCount();
