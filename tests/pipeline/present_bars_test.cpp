// Every present of the render widget draws each pixel of its window once:
// the picture into its 16:9 rectangle, black into the bars around it, and
// nothing cleared first (a clear of the whole cell, most of it covered by
// the picture right after, was a large part of a present's CPU). So nothing
// of an earlier present stays in the bars, whether or not the renderer keeps
// its back buffer, after a resize, at the first present or any later one.
//   - The bars' geometry: with the picture's rectangle they tile the area.
//   - What a present draws: the test binary's own SDL_RenderClear,
//     SDL_RenderFillRect(s), SDL_RenderCopy and SDL_RenderPresent stand in
//     front of the library's, note what each present drew and pass the
//     calls on.
//   - On the screen: the back buffer filled magenta (old pixels a renderer
//     may keep) before the widget's presents; afterwards the bars are black
//     and the picture is there, with SDL's software renderer and, where it
//     runs, OpenGL.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "render_shots.h"
#include "view/VideoPlayView.h"
#include "view/letterbox.h"
#include "view/letterbox_bars.h"

namespace {

// What the renderer was asked to draw since the last reset.
struct DrawCalls {
  SDL_Renderer* renderer = nullptr;  // of the last present
  int clears = 0;
  std::vector<QRect> fills;   // filled rectangles
  std::vector<QRect> copies;  // where pictures were copied to
  int presents = 0;
};
DrawCalls calls;

// SDL's rectangle; none means the renderer's whole output.
QRect rectOf(SDL_Renderer* renderer, const SDL_Rect* r) {
  if (r) return QRect(r->x, r->y, r->w, r->h);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  return QRect(0, 0, w, h);
}

template <typename Fn>
Fn realSdl(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_RenderClear(SDL_Renderer* renderer) {
  static const auto real = realSdl<int (*)(SDL_Renderer*)>("SDL_RenderClear");
  ++calls.clears;
  return real(renderer);
}

extern "C" int SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_Rect* rect) {
  static const auto real = realSdl<int (*)(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderFillRect");
  calls.fills.push_back(rectOf(renderer, rect));
  return real(renderer, rect);
}

extern "C" int SDL_RenderFillRects(SDL_Renderer* renderer, const SDL_Rect* rects, int count) {
  static const auto real = realSdl<int (*)(SDL_Renderer*, const SDL_Rect*, int)>("SDL_RenderFillRects");
  for (int i = 0; i < count; ++i) calls.fills.push_back(rectOf(renderer, &rects[i]));
  return real(renderer, rects, count);
}

extern "C" int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                              const SDL_Rect* dst) {
  static const auto real =
      realSdl<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*)>("SDL_RenderCopy");
  calls.copies.push_back(rectOf(renderer, dst));
  return real(renderer, texture, src, dst);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = realSdl<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  calls.renderer = renderer;
  ++calls.presents;
  real(renderer);
}

namespace {

using rendershots::isRed;
using rendershots::twoColourPicture;

// `rects` lie in the area and cover each of its pixels exactly once.
void expectEachPixelOnce(std::vector<QRect> rects, const QSize& area) {
  const QRect all(QPoint(0, 0), area);
  // An empty rectangle (a picture of no rows in a widget 1 pixel wide) covers nothing.
  rects.erase(std::remove_if(rects.begin(), rects.end(), [](const QRect& r) { return r.isEmpty(); }), rects.end());
  long long covered = 0;
  for (const QRect& r : rects) {
    EXPECT_TRUE(all.contains(r)) << "outside the area: " << r.x() << "," << r.y() << " " << r.width() << "x"
                                 << r.height();
    covered += (long long)r.width() * r.height();
  }
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(rects[i].intersects(rects[j])) << "drawn twice: rectangles " << i << " and " << j;
  EXPECT_EQ(covered, (long long)area.width() * area.height()) << "pixels drawn (each once)";
}

std::string sizeName(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

TEST(LetterboxBars, TileTheAreaWithThePicture) {
  // Every size the letterbox rectangle takes from 1x1 to 64x48, and a few
  // real ones.
  std::vector<QSize> sizes = {{661, 540}, {800, 600}, {1000, 300}, {1920, 1080}, {3840, 2080}, {1323, 1080}};
  for (int w = 1; w <= 64; ++w)
    for (int h = 1; h <= 48; ++h) sizes.emplace_back(w, h);
  for (const QSize& s : sizes) {
    SCOPED_TRACE(sizeName(s));
    const QRect picture = letterboxRect(s.width(), s.height());
    const LetterboxBars bars = letterboxBars(s, picture);
    std::vector<QRect> all(bars.rects.begin(), bars.rects.begin() + bars.count);
    for (const QRect& b : all) EXPECT_FALSE(b.isEmpty());
    all.push_back(picture);
    expectEachPixelOnce(all, s);
  }
}

TEST(LetterboxBars, WhichBars) {
  const struct {
    const char* what;
    QSize area;
    QRect picture;
    std::vector<QRect> bars;
  } cases[] = {
      {"letterbox", {800, 600}, {0, 75, 800, 450}, {{0, 0, 800, 75}, {0, 525, 800, 75}}},
      {"pillarbox", {1000, 300}, {233, 0, 533, 300}, {{0, 0, 233, 300}, {766, 0, 234, 300}}},
      {"both, uneven", {11, 9}, {2, 1, 6, 4}, {{0, 0, 11, 1}, {0, 5, 11, 4}, {0, 1, 2, 4}, {8, 1, 3, 4}}},
      {"exactly 16:9", {640, 360}, {0, 0, 640, 360}, {}},
      {"partly outside", {100, 100}, {-10, 20, 50, 200}, {{0, 0, 100, 20}, {40, 20, 60, 80}}},
      {"wholly outside", {100, 100}, {100, 0, 50, 50}, {{0, 0, 100, 100}}},
      {"no picture", {100, 100}, {}, {{0, 0, 100, 100}}},
      {"no area", {0, 0}, {0, 0, 10, 10}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LetterboxBars bars = letterboxBars(c.area, c.picture);
    EXPECT_EQ(std::vector<QRect>(bars.rects.begin(), bars.rects.begin() + bars.count), c.bars);
  }
}

// The widget at `size`, drawing as a play does (a resize leaves the
// drawing to the next picture).
void showPlaying(SDLRenderWnd& w, const QSize& size) {
  w.setGeometry(50, 50, size.width(), size.height());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 60000));
  w.start_render();
}

void resizeTo(SDLRenderWnd& w, const QSize& size) {
  w.resize(size);
  QApplication::processEvents();
  ASSERT_EQ(w.size(), size);
}

// The steps both tests go through: the first present, several at one size,
// resizes between letterbox, pillarbox, exactly 16:9 and a 2x2 cell's size.
const QSize kSteps[] = {{800, 600}, {800, 600}, {1000, 300}, {640, 360}, {661, 540}, {661, 540}, {801, 451}};

TEST(SDLRenderWndPresent, DrawsEachPixelOnceAndClearsNothing) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const std::vector<uint8_t> picture = twoColourPicture();
  SDLRenderWnd w;
  ASSERT_TRUE(w.sdlReady());
  ASSERT_NO_FATAL_FAILURE(showPlaying(w, kSteps[0]));
  const auto expectOnePresentDrawnOnce = [&](const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(calls.presents, 1);
    int outW = 0, outH = 0;
    ASSERT_EQ(SDL_GetRendererOutputSize(calls.renderer, &outW, &outH), 0);
    EXPECT_EQ(QSize(outW, outH), w.size());
    EXPECT_EQ(calls.clears, 0) << "the whole window cleared before the picture";
    ASSERT_EQ(calls.copies.size(), 1u);
    EXPECT_EQ(calls.copies[0], w.targetRect());
    std::vector<QRect> drawn = calls.fills;
    drawn.push_back(calls.copies[0]);
    expectEachPixelOnce(drawn, QSize(outW, outH));
  };
  for (const QSize& size : kSteps) {
    ASSERT_NO_FATAL_FAILURE(resizeTo(w, size));
    for (int n = 1; n <= 3; ++n) {
      calls = DrawCalls();
      w.PresentFrame(picture.data(), 320, 180);
      expectOnePresentDrawnOnce("present " + std::to_string(n) + " at " + sizeName(size));
    }
  }
  // Stopped: the last picture drawn again (a window closed over it) the same way.
  w.stop_render();
  calls = DrawCalls();
  w.redraw_last_frame();
  expectOnePresentDrawnOnce("redrawn without a play");
}

// The widget's back buffer (what the next present starts from) all magenta,
// and presented: old pixels a renderer may keep between presents.
void fillBackBufferMagenta(SDL_Renderer* renderer) {
  SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
}

bool isMagenta(QColor c) { return c.red() > 160 && c.blue() > 160 && c.green() < 90; }

int countMagenta(const QImage& shot) {
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) n += isMagenta(shot.pixelColor(x, y)) ? 1 : 0;
  return n;
}

// Pixels outside `r` (in the bars) that are not exactly black.
int countNotBlackOutside(const QImage& shot, const QRect& r) {
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      n += !r.contains(x, y) && shot.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
  return n;
}

// Runs the steps with the renderer SDL_RENDER_DRIVER names (empty: the one
// the widget picks itself, SDL's software renderer here); before the first
// present of each step the back buffer is magenta.
void expectNoOldPixelsInTheBars(const char* driver, const char* expectRenderer) {
  if (*driver) setenv("SDL_RENDER_DRIVER", driver, 1);
  SDLRenderWnd w;
  unsetenv("SDL_RENDER_DRIVER");
  ASSERT_TRUE(w.sdlReady());
  if (w.rendererName() != QLatin1String(expectRenderer)) {
    GTEST_SKIP() << "SDL took " << w.rendererName().toStdString() << ", not " << expectRenderer;
  }
  const std::vector<uint8_t> picture = twoColourPicture();
  ASSERT_NO_FATAL_FAILURE(showPlaying(w, kSteps[0]));
  int step = 0;
  for (const QSize& size : kSteps) {
    ASSERT_NO_FATAL_FAILURE(resizeTo(w, size));
    const QRect r = w.targetRect();
    const QPoint probe(r.left() + r.width() / 4, r.center().y());
    w.PresentFrame(picture.data(), 320, 180);  // told the size, the renderer known
    // No events between the fill and the widget's present: an expose
    // would draw the widget again in between.
    fillBackBufferMagenta(calls.renderer);
    for (int n = 1; n <= 3; ++n) {
      const std::string what = std::string(expectRenderer) + "_" + sizeName(size) + "_step" +
                               std::to_string(step) + "_present" + std::to_string(n);
      SCOPED_TRACE(what);
      w.PresentFrame(picture.data(), 320, 180);
      const QImage shot = rendershots::grabUntil(w, [&](const QImage& s) {
        return isRed(s.pixelColor(probe)) && countMagenta(s) == 0;
      });
      rendershots::saveShot(shot, "bars_" + what);
      ASSERT_EQ(shot.size(), size);
      ASSERT_EQ(countMagenta(shot), 0) << "old pixels stayed in the bars";
      rendershots::expectLetterbox(shot, r, what);
      EXPECT_EQ(countNotBlackOutside(shot, r), 0) << "pixels of the bars that are not black";
    }
    ++step;
  }
}

TEST(SDLRenderWndPresent, OldPixelsNeverStayInTheBarsWithTheSoftwareRenderer) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  expectNoOldPixelsInTheBars("", "software");
}

TEST(SDLRenderWndPresent, OldPixelsNeverStayInTheBarsWithOpenGl) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  expectNoOldPixelsInTheBars("opengl", "opengl");
}

}  // namespace
