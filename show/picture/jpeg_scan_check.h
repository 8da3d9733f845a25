// Checks the coded data of a sequential or progressive Huffman JPEG as a
// strict decoder does, for decoders that pass over damage without a word.
#ifndef DRAVIK_SHOW_PICTURE_JPEG_SCAN_CHECK_H
#define DRAVIK_SHOW_PICTURE_JPEG_SCAN_CHECK_H

#include <cstddef>
#include <optional>
#include <string>

namespace dravik::show {

// What is wrong with the scans of a baseline, extended sequential or
// progressive Huffman JPEG of 8-bit samples, in words ("bad Huffman code",
// "premature end of data segment", "3 extraneous bytes before marker 0xD9",
// a restart marker out of turn, a progressive scan out of sequence); none
// when every block decodes and the scans end where their markers do, and
// for every other kind of JPEG, which is not checked here.
std::optional<std::string> JpegScanFault(const unsigned char* data, size_t size);

}  // namespace dravik::show

#endif
