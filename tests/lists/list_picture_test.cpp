// The lists' picture cache: one picture per file and size, the newer
// version of a file replacing the older, shared by whoever shows it, and
// emptied on request (the sign-out); a picture made elsewhere kept for its
// file's version.
#include <QColor>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "view/list_picture.h"

namespace {

// Writes a plain picture of `colour` the way thumbnails are written: a new
// file put in the old one's place.
bool writePicture(const QString& path, Qt::GlobalColor colour) {
  QImage picture(64, 36, QImage::Format_RGB32);
  picture.fill(colour);
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
}

}  // namespace

TEST(ListPictures, OnePerFileAndSizeTheNewestVersionKept) {
  clearListPictures();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString a = dir.filePath("a.png"), b = dir.filePath("b.png");
  ASSERT_TRUE(writePicture(a, Qt::red));
  ASSERT_TRUE(writePicture(b, Qt::blue));
  const QSize tile(40, 20), cell(20, 10);

  const ListPicture first = listPicture(a, tile);
  EXPECT_EQ(first.image.size(), tile);
  EXPECT_EQ(QColor(first.image.pixel(5, 5)), QColor(Qt::red));
  EXPECT_EQ(listPicture(a, tile).pixmap.cacheKey(), first.pixmap.cacheKey()) << "read twice";
  EXPECT_EQ(listPictureCount(), 1);
  listPicture(a, cell);
  listPicture(b, tile);
  EXPECT_EQ(listPictureCount(), 3);

  // Thumbnails downloaded again, many times: still one picture each.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(writePicture(a, i % 2 ? Qt::red : Qt::green));
    const ListPicture again = listPicture(a, tile);
    EXPECT_EQ(QColor(again.image.pixel(5, 5)), QColor(i % 2 ? Qt::red : Qt::green)) << i;
  }
  EXPECT_EQ(listPictureCount(), 3);

  clearListPictures();
  EXPECT_EQ(listPictureCount(), 0);
  EXPECT_EQ(QColor(first.image.pixel(5, 5)), QColor(Qt::red)) << "what is shown keeps its own share";
}

// A picture made elsewhere (the thumbnail worker's) is what the list shows
// for the file version it was made from, without reading the file; the file
// written again is read again.
TEST(ListPictures, AKeptPictureServesItsFileVersionOnly) {
  clearListPictures();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString a = dir.filePath("a.png");
  ASSERT_TRUE(writePicture(a, Qt::red));
  const QSize tile(40, 20);
  // Another colour than the file's: what is shown comes from the keep.
  QImage kept(tile, QImage::Format_RGB32);
  kept.fill(Qt::yellow);
  keepListPicture(a, tile, listPictureVersion(a), kept);
  EXPECT_EQ(QColor(listPicture(a, tile).image.pixel(5, 5)), QColor(Qt::yellow));
  EXPECT_EQ(listPictureCount(), 1);
  // Another size is read from the file.
  EXPECT_EQ(QColor(listPicture(a, QSize(20, 10)).image.pixel(5, 5)), QColor(Qt::red));

  // Kept for a version the file no longer is: the file is read.
  const ListPictureVersion before = listPictureVersion(a);
  ASSERT_TRUE(writePicture(a, Qt::green));
  ASSERT_FALSE(listPictureVersion(a) == before);
  keepListPicture(a, tile, before, kept);
  EXPECT_EQ(QColor(listPicture(a, tile).image.pixel(5, 5)), QColor(Qt::green));

  // A missing file has no version of its own.
  EXPECT_TRUE(listPictureVersion(dir.filePath("none.png")) == ListPictureVersion());
  clearListPictures();
}
