// What the render widget's pixel tests share: a two-colour test picture,
// colour checks of screen pixels, the widget's screenshots (grabbed from the
// private X server and kept under the build's artifacts/pipeline_render/),
// and the letterbox check of a screenshot.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SDLRenderWnd;

namespace rendershots {

// A w x h I420 picture: left half red, right half blue.
std::vector<uint8_t> twoColourPicture(int w = 320, int h = 180);

bool isRed(QColor c);
bool isBlue(QColor c);
bool isBlack(QColor c);

// The widget's own window on the screen, once `drawn` accepts it (events
// processed meanwhile; bounded by `timeoutMs`).
QImage grabUntil(SDLRenderWnd& w, const std::function<bool(const QImage&)>& drawn, int timeoutMs = 5000);

// Presents the 320x180 picture (twice: on GL the first present after a size
// change can be stale) and grabs the widget's window until the picture
// shows in `expect` (bounded).
QImage presentAndGrab(SDLRenderWnd& w, const std::vector<uint8_t>& picture, const QRect& expect);

// Kept as artifacts/pipeline_render/<name>.png.
void saveShot(const QImage& shot, const std::string& name);

// Inside `r`: the two-colour picture, red on its left, blue on its right;
// outside it black.
void expectLetterbox(const QImage& shot, const QRect& r, const std::string& what);

}  // namespace rendershots
