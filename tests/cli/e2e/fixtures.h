// Pictures for the end-to-end tests, written to the test run's folder.
#ifndef DRAVIK_TESTS_CLI_E2E_FIXTURES_H
#define DRAVIK_TESTS_CLI_E2E_FIXTURES_H

#include <cstdint>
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

// A PNG of raw rows (each with its filter byte) in stored deflate blocks,
// written without a library so that both builds read the same bytes.
std::vector<unsigned char> StoredPng(int width, int height, int colourType, int depth,
                                     const std::vector<unsigned char>& raw);
// The same of 8-bit RGB rows.
std::vector<unsigned char> RgbStoredPng(int width, int height, const testpic::Pattern& pattern);

// FNV-1a of bytes, for stored stream digests.
uint64_t Fnv1a(const std::vector<unsigned char>& bytes);

// The stream in a file the program wrote.
Stream FramedFile(const std::string& path);

YCbCr YcbcrOf(testpic::Rgb colour);

}  // namespace e2e

#endif
