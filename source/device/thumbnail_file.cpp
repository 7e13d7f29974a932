/*
 * Decides which thumbnail URLs are fetched by scheme and host, and stores a body only after it
 * decodes as a picture, written through QSaveFile so the target is replaced in one commit.
 */
#include "device/thumbnail_file.h"

#include <QSaveFile>

#include <utility>

#include "device/media_paths.h"
#include "util_class/private_files.h"

namespace thumbnail_file {

bool isFetchableUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool save(const QString& path, const QByteArray& bytes, QString* why, bool* notStored, QImage* picture) {
  if (notStored) *notStored = false;
  auto fail = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  // Marks failures of the file system as not stored, apart from bodies that are no picture; the
  // size is checked before any decoding.
  auto failStoring = [&fail, notStored](const QString& text) {
    if (notStored) *notStored = true;
    return fail(text);
  };
  if (bytes.isEmpty()) return fail(QStringLiteral("empty body"));
  if (bytes.size() > kMaxThumbnailBytes)
    return fail(QStringLiteral("body of %1 bytes is too large").arg(bytes.size()));
  QImage image;
  if (!image.loadFromData(bytes) || image.isNull())
    return fail(QStringLiteral("body of %1 bytes is no picture").arg(bytes.size()));
  if (!media_paths::makeFolderFor(path)) return failStoring(QStringLiteral("no folder for ") + path);
  QSaveFile file(path);
  if (!private_files::open(file)) return failStoring(QStringLiteral("open file err ") + file.errorString());
  if (file.write(bytes) != bytes.size()) {
    // Discards the temporary file, so the old thumbnail stays as it was.
    file.cancelWriting();
    return failStoring(QStringLiteral("write err ") + file.errorString());
  }
  if (!file.commit()) return failStoring(QStringLiteral("rename err ") + file.errorString());
  // The decoded picture is handed over only once the commit succeeded.
  if (picture) *picture = std::move(image);
  return true;
}

}  // namespace thumbnail_file
