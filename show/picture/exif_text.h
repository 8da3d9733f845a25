// The words a picture file carries about itself: the EXIF date it was taken
// and its description, the XMP title. Read without trusting any byte: a
// text is cut at its first NUL and at 1 KiB, and kept as raw bytes for the
// caller to clean.
#ifndef DRAVIK_SHOW_PICTURE_EXIF_TEXT_H
#define DRAVIK_SHOW_PICTURE_EXIF_TEXT_H

#include <cstddef>
#include <string>

namespace dravik::show {

struct PictureWords {
  std::string dateTaken;    // EXIF DateTimeOriginal, "YYYY:MM:DD HH:MM:SS" as stored
  std::string description;  // EXIF ImageDescription
  std::string title;        // XMP dc:title
};

// From a JPEG (APP1 Exif and XMP) or a PNG (eXIf chunk, XMP in iTXt); empty
// fields for what is not there.
PictureWords ReadPictureWords(const unsigned char* data, size_t size);

// The same from a TIFF structure (an Exif body after "Exif\0\0").
void ReadTiffWords(const unsigned char* data, size_t size, PictureWords& words);

}  // namespace dravik::show

#endif
