/*
 * Helpers for the render tests: a two-colour I420 picture, colour predicates, window grabs that
 * retry until the picture shows, and a letterbox check of a grab. presentAndGrab and
 * expectLetterbox expect the picture's left half red and its right half blue. Grabs are saved as
 * PNG files in the test artifacts folder.
 */
#include "render_shots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "test_artifacts.h"
#include "window_grab.h"
#include "view/VideoPlayView.h"

namespace rendershots {

std::vector<uint8_t> twoColourPicture(int w, int h) {
  // I420 layout: a w*h Y plane, then U and V planes of (w/2)*(h/2) each, so 320x180 gives
  // 57600+14400+14400 = 86400 bytes.
  std::vector<uint8_t> p(size_t(w) * size_t(h) * 3 / 2);
  uint8_t* y = p.data();
  uint8_t* u = y + w * h;
  uint8_t* v = u + (w / 2) * (h / 2);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) y[r * w + c] = c < w / 2 ? 81 : 41;
  for (int r = 0; r < h / 2; ++r)
    for (int c = 0; c < w / 2; ++c) {
      // A quarter of the chroma width is half the picture's width, so this split matches the luma
      // split at w/2.
      const bool left = c < w / 4;
      u[r * (w / 2) + c] = left ? 90 : 240;
      v[r * (w / 2) + c] = left ? 240 : 110;
    }
  return p;
}

bool isRed(QColor c) { return c.red() > 160 && c.green() < 90 && c.blue() < 90; }
bool isBlue(QColor c) { return c.blue() > 160 && c.red() < 90 && c.green() < 90; }
bool isBlack(QColor c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; }

QImage grabUntil(SDLRenderWnd& w, const std::function<bool(const QImage&)>& drawn, int timeoutMs) {
  return testsupport::grabWindowUntil(w.winId(), drawn, timeoutMs);
}

QImage presentAndGrab(SDLRenderWnd& w, const std::vector<uint8_t>& picture, const QRect& expect) {
  QImage shot;
  QElapsedTimer t;
  t.start();
  // The probe row stays above the bottom edge, even when the expected rectangle runs past it.
  const QPoint probe(expect.left() + expect.width() / 4, std::min(expect.center().y(), w.height() - 2));
  do {
    w.PresentFrame(picture.data(), 320, 180);
    w.PresentFrame(picture.data(), 320, 180);
    QApplication::processEvents();
    shot = QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage();
  } while (!isRed(shot.pixelColor(probe)) && t.elapsed() < 5000);
  return shot;
}

void saveShot(const QImage& shot, const std::string& name) {
  shot.save(QString::fromStdString(testsupport::artifactsDir("pipeline_render") + "/" + name + ".png"));
}

void expectLetterbox(const QImage& shot, const QRect& r, const std::string& what) {
  SCOPED_TRACE(what);
  const int w = shot.width(), h = shot.height();
  const int midY = std::min(r.top() + r.height() / 2, h - 2);
  EXPECT_TRUE(isRed(shot.pixelColor(r.left() + 3, midY))) << shot.pixelColor(r.left() + 3, midY).name().toStdString();
  EXPECT_TRUE(isRed(shot.pixelColor(r.left() + r.width() / 4, midY)));
  EXPECT_TRUE(isBlue(shot.pixelColor(r.left() + r.width() * 3 / 4, midY)));
  EXPECT_TRUE(isBlue(shot.pixelColor(r.right() - 3, midY)));
  if (r.top() + 3 < h) {
    EXPECT_FALSE(isBlack(shot.pixelColor(r.left() + r.width() / 4, r.top() + 3)));
  }
  // Each bar is sampled 3 pixels outside the picture, so a side is checked only when its bar is at
  // least 4 pixels thick; a picture whose top is at row 75 is checked at row 72.
  if (r.top() >= 4) {
    EXPECT_TRUE(isBlack(shot.pixelColor(w / 2, r.top() - 3))) << "above the picture";
  }
  if (r.bottom() + 4 < h) {
    EXPECT_TRUE(isBlack(shot.pixelColor(w / 2, r.bottom() + 3))) << "below the picture";
  }
  if (r.left() >= 4) {
    EXPECT_TRUE(isBlack(shot.pixelColor(r.left() - 3, midY))) << "left of the picture";
  }
  if (r.right() + 4 < w) {
    EXPECT_TRUE(isBlack(shot.pixelColor(r.right() + 3, midY))) << "right of the picture";
  }
}

}  // namespace rendershots
