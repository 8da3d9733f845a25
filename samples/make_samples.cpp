// Makes the sample pictures of this folder:  dravik_make_samples FOLDER
#include <cmath>
#include <cstdio>
#include <string>

#include "support/encoded_pictures.h"
#include "support/test_pictures.h"

namespace {

using testpic::Rgb;

unsigned char ClampByte(double value) {
  return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : std::lround(value));
}

// A harbour at dusk: sky gradient, a round sun, sea with ripples. The sun
// stays round on the screen when the display aspect is right.
Rgb Harbour(int x, int y) {
  const int width = 640, height = 360, horizon = 230;
  const double sunX = 430, sunY = 150, sunR = 60;
  if (y < horizon) {
    const double d = std::hypot(x - sunX, y - sunY);
    if (d < sunR) return {255, 214, 90};
    const double t = static_cast<double>(y) / horizon;
    const double glow = std::exp(-d / 90) * 60;
    return {ClampByte(60 + 180 * t + glow), ClampByte(70 + 80 * t + glow * 0.6), ClampByte(150 - 60 * t)};
  }
  const double t = static_cast<double>(y - horizon) / (height - horizon);
  const double ripple = 18 * std::sin(x * 0.09 + y * 0.6) * std::sin(y * 0.21);
  const double path = std::exp(-std::pow((x - sunX) / (25 + 60 * t), 2)) * 90 * (1 - t);
  (void)width;
  return {ClampByte(30 + 40 * (1 - t) + ripple + path), ClampByte(50 + 30 * (1 - t) + ripple + path * 0.8),
          ClampByte(90 - 30 * t + ripple)};
}

// A tall picture, 240 x 320 upright: a lighthouse on a hill.
Rgb Lighthouse(int x, int y) {
  if (y > 250 + 20 * std::sin(x * 0.03)) return {60, 120, 50};
  if (std::abs(x - 120) < 18 - (y - 80) * 0.03 && y > 80)
    return ((y / 30) % 2) ? Rgb{230, 40, 40} : Rgb{245, 245, 240};
  if (std::abs(x - 120) < 26 && y > 55 && y <= 80) return {250, 240, 150};
  return {ClampByte(120 + y * 0.3), ClampByte(170 + y * 0.2), 230};
}

// A round badge on a transparent square.
Rgb Badge(int x, int y) {
  const double d = std::hypot(x - 99.5, y - 99.5);
  return d < 70 ? Rgb{250, 250, 250} : Rgb{200, 30, 60};
}
unsigned char BadgeAlpha(int x, int y) {
  const double d = std::hypot(x - 99.5, y - 99.5);
  return d < 90 ? 255 : d < 92 ? 128 : 0;
}

// Big tiles in four colours, for the palette bitmap.
Rgb Tiles(int x, int y) {
  static const Rgb kColours[4] = {{20, 60, 140}, {240, 200, 40}, {230, 230, 230}, {40, 150, 80}};
  return kColours[((x / 40) + (y / 40) * 3) % 4];
}

void Save(const std::string& path, const std::vector<unsigned char>& bytes) {
  testpic::WriteFile(path, bytes);
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  Save(folder + "/harbour.jpg", testpic::JpegFile(640, 360, Harbour, 0, 85));
  // Stored turned a quarter anticlockwise (320 x 240); orientation 6 turns it upright.
  Save(folder + "/lighthouse.jpg", testpic::JpegFile(
                                       320, 240, [](int x, int y) { return Lighthouse(239 - y, x); }, 6, 85));
  // The harbour at half size, progressive (ten scans) with restart markers.
  testpic::JpegLayout progressive;
  progressive.quality = 85;
  progressive.progressive = true;
  progressive.restart = 8;
  Save(folder + "/harbour-progressive.jpg",
       testpic::JpegFile(
           320, 180, [](int x, int y) { return Harbour(2 * x, 2 * y); }, progressive));
  Save(folder + "/badge.png", testpic::PngFile(200, 200, testpic::PngKind::kRgba8, Badge, BadgeAlpha));
  Save(folder + "/tiles.bmp", testpic::BmpFile(200, 120, 4, false, Tiles));
  return 0;
}
