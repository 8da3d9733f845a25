#include "fixtures.h"

#include "program.h"

namespace e2e {

testpic::Pattern plain(testpic::Rgb colour) {
  return [colour](int, int) { return colour; };
}

std::string saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = temp_path(name);
  testpic::write_file(path, bytes);
  return path;
}

std::string plain_bmp(const std::string& name, int width, int height, testpic::Rgb colour) {
  return saved(name, testpic::bmp_file(width, height, 24, false, plain(colour)));
}

Stream framed_file(const std::string& path) {
  return Stream::framed(testpic::read_file(path));
}

YCbCr ycbcr_of(testpic::Rgb colour) {
  return ycbcr_of(colour.r, colour.g, colour.b);
}

}  // namespace e2e
