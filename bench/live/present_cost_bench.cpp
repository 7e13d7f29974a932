// present_cost_bench: what one present of the render widget costs in a 2x2
// view, without cameras, decoders or the network. On a private X server of
// 1920x1080 it shows four render widgets the size of the program's grid
// cells and presents a picture of the cell's picture size (as the program
// scales them) into each in turn, 25 times a second per cell, as a playing
// group does. It measures the presenting thread's CPU inside the present
// (SDL's software renderer draws on it), the X server's CPU (it puts each
// picture on the screen) and the wall time of a present.
//   present_cost_bench [--seconds S (15)] [--cell WxH (661x540)]
// Ends with the line
//   present: 4 cells WxH, picture PxQ, renderer R, N presents, client C us,
//   X server X us, wall W us per present, load L1 L5 L15
// Inside a private network namespace only (scripts/netns.sh): its X server's
// socket is private there.
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_measures.h"
#include "private_netns.h"
#include "view/VideoPlayView.h"
#include "xvfb_server.h"

namespace {

struct Options {
  int seconds = 15;
  int cellW = 661, cellH = 540;  // a cell of the program's 2x2 grid on a 1920x1080 screen
};

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--seconds" && more)
      o->seconds = std::clamp(std::atoi(argv[++i]), 2, 300);
    else if (a == "--cell" && more && std::sscanf(argv[++i], "%dx%d", &o->cellW, &o->cellH) == 2)
      o->cellW = std::clamp(o->cellW, 32, 960), o->cellH = std::clamp(o->cellH, 32, 540);
    else
      return false;
  }
  return true;
}

double threadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// An I420 picture with some structure (a diagonal ramp, two colours).
std::vector<unsigned char> picture(int w, int h) {
  std::vector<unsigned char> p(size_t(w) * size_t(h) * 3 / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * size_t(w) + size_t(x)] = static_cast<unsigned char>((x + y) & 0xff);
  std::fill(p.begin() + w * h, p.begin() + w * h + (w / 2) * (h / 2), 90);
  std::fill(p.begin() + w * h + (w / 2) * (h / 2), p.end(), 200);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  netns::requirePrivateNamespaceOrExit("present_cost_bench");
  Options o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr, "usage: present_cost_bench [--seconds S] [--cell WxH]\n");
    return 2;
  }
  testsupport::XvfbServer xvfb;
  std::string error;
  if (!xvfb.start(1920, 1080, &error, o.seconds + 120)) {
    std::fprintf(stderr, "present_cost_bench: cannot start Xvfb: %s\n", error.c_str());
    return 1;
  }
  xvfb.exportDisplay();
  const std::vector<pid_t> xServer = livebench::descendantsNamed("Xvfb");
  QTemporaryDir runtimeDir;
  setenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8().constData(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
  QApplication app(argc, argv);

  std::vector<std::unique_ptr<SDLRenderWnd>> cells;
  for (int i = 0; i < 4; ++i) {
    cells.push_back(std::make_unique<SDLRenderWnd>());
    cells.back()->setGeometry((i % 2) * o.cellW, (i / 2) * o.cellH, o.cellW, o.cellH);
    cells.back()->show();
  }
  QElapsedTimer shown;
  shown.start();
  const auto allExposed = [&] {
    return std::all_of(cells.begin(), cells.end(), [](const auto& c) {
      return c->windowHandle() && c->windowHandle()->isExposed();
    });
  };
  while (!allExposed() && shown.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!allExposed() || !cells[0]->sdlReady()) {
    std::fprintf(stderr, "present_cost_bench: the render widgets are not on the screen\n");
    return 1;
  }
  int picW = 0, picH = 0;
  cells[0]->shownPictureSize(&picW, &picH);
  picW &= ~1;
  picH &= ~1;
  const std::vector<unsigned char> pic = picture(picW, picH);
  for (auto& c : cells) c->start_render();

  // Every 10 ms the next cell presents: 25 pictures a second per cell. The
  // client's CPU is the presenting thread's inside PresentFrame only.
  const auto run = [&](int presents, double* clientUs, double* xUs, double* wallUs) {
    double x0 = 0;
    for (pid_t p : xServer) x0 += livebench::processCpuSeconds(p);
    double cpu = 0, wall = 0;
    auto next = std::chrono::steady_clock::now();
    for (int n = 0; n < presents; ++n) {
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
      QApplication::processEvents();
      const double w0 = livebench::nowMs(), c0 = threadCpuUs();
      cells[size_t(n % 4)]->PresentFrame(pic.data(), picW, picH);
      cpu += threadCpuUs() - c0;
      wall += livebench::nowMs() - w0;
    }
    double x1 = 0;
    for (pid_t p : xServer) x1 += livebench::processCpuSeconds(p);
    *clientUs = cpu / presents;
    *xUs = (x1 - x0) * 1e6 / presents;
    *wallUs = wall * 1e3 / presents;
  };
  double clientUs = 0, xUs = 0, wallUs = 0;
  run(200, &clientUs, &xUs, &wallUs);  // warm-up
  const int presents = o.seconds * 100;
  run(presents, &clientUs, &xUs, &wallUs);
  std::printf("present: 4 cells %dx%d, picture %dx%d, renderer %s, %d presents, client %.0f us, X server %.0f us, "
              "wall %.0f us per present, load %s\n",
              o.cellW, o.cellH, picW, picH, cells[0]->rendererName().toUtf8().constData(), presents, clientUs, xUs,
              wallUs, livebench::loadAverages().c_str());
  std::fflush(stdout);
  cells.clear();
  return 0;
}
