// A window's pixels as the screen shows them, grabbed (events handled in
// between) until `drawn` accepts them or `timeoutMs` has passed; the last
// grab either way. For tests on a private X server.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <functional>

namespace testsupport {

inline QImage grabWindowUntil(WId window, const std::function<bool(const QImage&)>& drawn, int timeoutMs) {
  QImage shot;
  QElapsedTimer t;
  t.start();
  do {
    QApplication::processEvents();
    shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
  } while (!drawn(shot) && t.elapsed() < timeoutMs);
  return shot;
}

}  // namespace testsupport
