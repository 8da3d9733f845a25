// Pictures for the end-to-end tests, written to the test run's folder.
#ifndef DRAVIK_TESTS_CLI_E2E_FIXTURES_H
#define DRAVIK_TESTS_CLI_E2E_FIXTURES_H

#include <string>
#include <vector>

#include "support/test_pictures.h"
#include "y4m_stream.h"

namespace e2e {

// One colour all over.
testpic::Pattern Plain(testpic::Rgb colour);

// Saves bytes under name in the run's folder; returns the path.
std::string Saved(const std::string& name, const std::vector<unsigned char>& bytes);

// A 24-bit BMP of one colour.
std::string PlainBmp(const std::string& name, int width, int height, testpic::Rgb colour);

// The stream in a file the program wrote.
Stream FramedFile(const std::string& path);

YCbCr YcbcrOf(testpic::Rgb colour);

}  // namespace e2e

#endif
