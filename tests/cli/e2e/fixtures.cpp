#include "fixtures.h"

#include "program.h"

namespace e2e {

testpic::Pattern Plain(testpic::Rgb colour) {
  return [colour](int, int) { return colour; };
}

std::string Saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = TempPath(name);
  testpic::WriteFile(path, bytes);
  return path;
}

std::string PlainBmp(const std::string& name, int width, int height, testpic::Rgb colour) {
  return Saved(name, testpic::BmpFile(width, height, 24, false, Plain(colour)));
}

Stream FramedFile(const std::string& path) {
  return Stream::Framed(testpic::ReadFile(path));
}

YCbCr YcbcrOf(testpic::Rgb colour) {
  return YcbcrOf(colour.r, colour.g, colour.b);
}

}  // namespace e2e
