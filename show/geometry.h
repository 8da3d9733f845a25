// The shapes the show engine and its rendering measure with: a size in
// pixels, a window on a picture, and the window that shows a whole picture.
#ifndef DRAVIK_SHOW_GEOMETRY_H
#define DRAVIK_SHOW_GEOMETRY_H

namespace dravik::show {

struct Size {
  int width;
  int height;
};

inline bool operator==(Size a, Size b) {
  return a.width == b.width && a.height == b.height;
}

// A rectangle on the upright picture, in its pixels: x to the right and y
// down from the top-left corner of the picture; pixel (i, j) covers [i, i +
// 1) x [j, j + 1). Position and size may be fractional, and the window may
// reach past the picture or lie wholly outside it; that part shows the
// background.
struct Window {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

inline bool operator==(const Window& a, const Window& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const Window& a, const Window& b) {
  return !(a == b);
}

// The smallest window of the display shape (its width over its height on
// the screen) that holds the whole picture, centred on it: rendered, it
// looks as the letterbox fit does.
inline Window WholeWindow(int pictureWidth, int pictureHeight, double displayAspect) {
  Window w;
  if (static_cast<double>(pictureWidth) / pictureHeight >= displayAspect) {
    w.width = pictureWidth;
    w.height = pictureWidth / displayAspect;
  } else {
    w.height = pictureHeight;
    w.width = pictureHeight * displayAspect;
  }
  w.x = (pictureWidth - w.width) / 2;
  w.y = (pictureHeight - w.height) / 2;
  return w;
}

}  // namespace dravik::show

#endif
