/*
 * Draws text by writing ASS scripts for libass to lay out and render, then copying its bitmaps
 * into overlay pieces. Header writes the frame size and the styles, asking Family for the name of
 * each font; Caption adds one dialogue line and renders a track it frees again, while SetCues adds
 * events to a track that stays for SubtitlesAt. SetScript keeps a script's own styles and bypasses
 * Header. Both setters end in ReadEvents, which lists the new track's events. Family may add a
 * font to the library, so Header has to run before fontsChanged_ is looked at.
 */
#include "text_painter.h"

#include <ass/ass.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../picture/file_bytes.h"
#include "../picture/picture.h"
#include "caption_text.h"

namespace dravik::show {
namespace {

// Also given to libass as its default family, so the name written for a missing font and the
// renderer's own fallback agree.
constexpr char kDefaultFamily[] = "DejaVu Sans";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A slash or backslash anywhere makes it a path; otherwise the ending decides, in any case:
// "Title.TTF" is a file, "DejaVu Sans" a family.
bool IsFontFile(const std::string& font) {
  const std::string name = Lower(font);
  auto endsWith = [&](const char* end) {
    const size_t n = std::strlen(end);
    return name.size() >= n && name.compare(name.size() - n, n, end) == 0;
  };
  return font.find_first_of("/\\") != std::string::npos || endsWith(".ttf") || endsWith(".otf") ||
         endsWith(".ttc");
}

// Whether fontconfig has the family itself, not a stand-in for it.
bool HasFamily(FcConfig* config, const std::string& family) {
  if (config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The match is the nearest font there is, even for an unknown family, so it proves nothing until
  // its names are compared. A generic name such as sans-serif comes back under a real font's name
  // and so counts as missing.
  FcPattern* match = FcFontMatch(config, pattern, &result);
  bool found = false;
  FcChar8* name = nullptr;
  // A font can carry several family names, for instance in several languages; one equal name is
  // enough.
  for (int i = 0;
       match != nullptr && !found && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    found = Lower(reinterpret_cast<const char*>(name)) == Lower(family);
  }
  // name points into match, so match has to outlive the comparison above.
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// ASS colours are &HAABBGGRR, alpha 0 opaque: the same order as 0x00BBGGRR.
std::string AssColour(unsigned bgr, unsigned alpha) {
  char text[16];
  // The masks hold the result to ten characters, which fit in text: AssColour(0, 0x80) gives
  // &H80000000, a half-transparent black.
  std::snprintf(text, sizeof text, "&H%02X%06X", alpha & 0xFF, bgr & 0xFFFFFF);
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Text that cannot end a field of a style line.
std::string FieldText(std::string text) {
  // Style fields are split at commas and styles at line ends: a family "A, B" written as it is
  // would push the later fields one place along.
  for (char& c : text) {
    if (c == ',' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Replaces libass's default handler, which prints to standard error.
void Quiet(int level, const char* format, va_list args, void* data) {
  (void)level;
  (void)format;
  (void)args;
  (void)data;
}

// Searches the lowered text instead of parsing tags: "\\fad" also finds \fade, and "\\k" finds \K,
// \kf and \ko. A hit outside a tag block counts too, so the answer leans towards true.
bool Animated(const ASS_Event& event) {
  if (event.Effect != nullptr && event.Effect[0] != '\0') return true;
  if (event.Text == nullptr) return false;
  const std::string text = Lower(event.Text);
  for (const char* tag : {"\\t(", "\\move", "\\fad", "\\k"}) {
    if (text.find(tag) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Owns the raw library handles. It is complete before the first handle is made, so a throw half
// way through TextPainter's constructor still frees what was opened.
struct TextPainter::Library {
  ASS_Library* library = nullptr;
  ASS_Renderer* renderer = nullptr;
  ASS_Track* subtitles = nullptr;
  // fontconfig's view of the installed fonts, for the family checks; made
  // when first needed.
  FcConfig* fonts = nullptr;
  // Set after the first try even if that failed: the load is not repeated, Fonts() stays null and
  // HasFamily then answers false.
  bool fontsLoaded = false;

  FcConfig* Fonts() {
    if (!fontsLoaded) fonts = FcInitLoadConfigAndFonts();
    fontsLoaded = true;
    return fonts;
  }

  ~Library() {
    if (fonts != nullptr) FcConfigDestroy(fonts);
    // The track and the renderer were made from the library, so they go before it.
    if (subtitles != nullptr) ass_free_track(subtitles);
    if (renderer != nullptr) ass_renderer_done(renderer);
    if (library != nullptr) ass_library_done(library);
  }
};

TextPainter::TextPainter(Size frame, double pixelAspect, Warn warn)
    : frame_(frame), warn_(std::move(warn)), library_(std::make_unique<Library>()) {
  library_->library = ass_library_init();
  if (library_->library == nullptr) throw CaptionError("the text renderer cannot start (libass)");
  ass_set_message_cb(library_->library, Quiet, nullptr);
  // Fonts embedded in a script are not taken in.
  ass_set_extract_fonts(library_->library, 0);
  library_->renderer = ass_renderer_init(library_->library);
  if (library_->renderer == nullptr) throw CaptionError("the text renderer cannot start (libass)");
  ass_set_frame_size(library_->renderer, frame.width, frame.height);
  ass_set_storage_size(library_->renderer, frame.width, frame.height);
  // libass widens glyphs by the value it is given: the inverse of the
  // pixel's width keeps letters their shape on the screen.
  ass_set_pixel_aspect(library_->renderer, pixelAspect > 0 ? 1.0 / pixelAspect : 1.0);
  // Complex shaping joins and reorders letters, which scripts such as Arabic need.
  ass_set_shaper(library_->renderer, ASS_SHAPING_COMPLEX);
  ass_set_fonts(library_->renderer, nullptr, kDefaultFamily, ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
}

TextPainter::~TextPainter() = default;

// Answers are kept under the font as the caller wrote it, so a font file is added to libass once.
// A font that throws is not kept and is tried again at the next call.
std::string TextPainter::Family(const std::string& font) {
  const auto known = families_.find(font);
  if (known != families_.end()) return known->second;
  std::string family = font;
  if (IsFontFile(font)) {
    std::vector<unsigned char> bytes;
    try {
      bytes = ReadFileBytes(font);
    } catch (const PictureError& error) {
      throw CaptionError("font " + font + ": " + error.what());
    }
    int count = 0;
    // Asks for face 0, so a collection goes by the family of its first face.
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(font.c_str()), 0, nullptr, &count);
    FcChar8* name = nullptr;
    if (pattern == nullptr || FcPatternGetString(pattern, FC_FAMILY, 0, &name) != FcResultMatch) {
      if (pattern != nullptr) FcPatternDestroy(pattern);
      throw CaptionError("font " + font + ": not a font file that can be read");
    }
    // name belongs to pattern and has to be copied before pattern is destroyed.
    family = FieldText(reinterpret_cast<const char*>(name));
    FcPatternDestroy(pattern);
    ass_add_font(library_->library, family.c_str(), reinterpret_cast<const char*>(bytes.data()),
                 static_cast<int>(bytes.size()));
    // The renderer sees an added font once its fonts are set again, which Caption and SetCues do
    // right after Header.
    fontsChanged_ = true;
  } else {
    family = FieldText(font);
    // The default is the renderer's own fallback: no second look at the
    // installed fonts for it.
    if (family != kDefaultFamily && !HasFamily(library_->Fonts(), family)) {
      warn_("font " + font + " is not installed: " + kDefaultFamily + " is used instead");
      family = kDefaultFamily;
    }
  }
  families_[font] = family;
  return family;
}

// Encoding -1 lets each line's text choose its direction, so that a
// right-to-left word is laid out from the right.
std::string TextPainter::Header(const std::vector<std::pair<std::string, ResolvedStyle>>& styles) {
  const double height = frame_.height;
  // The script's resolution is the frame's, so sizes and margins below are in frame pixels.
  std::string script = "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(frame_.width) +
                       "\nPlayResY: " + std::to_string(frame_.height) +
                       "\nWrapStyle: 0\nScaledBorderAndShadow: yes\n\n[V4+ Styles]\n"
                       "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                       "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                       "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
  for (const auto& [name, style] : styles) {
    // Size and margin are percentages of the frame's height, outline and shadow of the font size:
    // at height 1080, size 5 gives 54.00 and an outline of 4 then gives 2.16.
    const double size = style.size * height / 100;
    const int margin = static_cast<int>(std::lround(style.margin * height / 100));
    // The values have to follow the order of the Format line above. The anchor goes out unchanged
    // as Alignment, so it must use the ASS numbering.
    script += "Style: " + name + "," + Family(style.font) + "," + Number(size) + "," +
              AssColour(style.colour, 0) + "," + AssColour(style.colour, 0) + "," + AssColour(0, 0) + "," +
              AssColour(0, 0x80) + ",0,0,0,0,100,100,0,0,1," + Number(style.outline * size / 100) + "," +
              Number(style.shadow * size / 100) + "," + std::to_string(style.anchor) + "," +
              std::to_string(margin) + "," + std::to_string(margin) + "," + std::to_string(margin) + ",-1\n";
  }
  script += "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  return script;
}

namespace {

// libass returns a linked list of one-colour masks, kept here in drawing order. They belong to the
// renderer and last until its next frame, hence the copies.
Overlay ToOverlay(const ASS_Image* image) {
  Overlay overlay;
  for (; image != nullptr; image = image->next) {
    if (image->w <= 0 || image->h <= 0) continue;
    OverlayPiece piece;
    piece.x = image->dst_x;
    piece.y = image->dst_y;
    piece.width = image->w;
    piece.height = image->h;
    piece.coverage.resize(static_cast<size_t>(image->w) * image->h);
    // Rows go one at a time because stride may exceed the width, and the bitmap may end right
    // after the last row's visible bytes.
    for (int y = 0; y < image->h; ++y) {
      std::memcpy(piece.coverage.data() + static_cast<size_t>(y) * image->w,
                  image->bitmap + static_cast<ptrdiff_t>(y) * image->stride, image->w);
    }
    // The colour is 0xRRGGBBAA with alpha 0 opaque: 0xFF000080 gives bgr 0, 0, 255 and opacity
    // 127.
    piece.bgr[0] = static_cast<uint8_t>(image->color >> 8);
    piece.bgr[1] = static_cast<uint8_t>(image->color >> 16);
    piece.bgr[2] = static_cast<uint8_t>(image->color >> 24);
    piece.opacity = 255 - static_cast<int>(image->color & 0xFF);
    overlay.pieces.push_back(std::move(piece));
  }
  return overlay;
}

}  // namespace

Overlay TextPainter::Caption(const std::string& text, const ResolvedStyle& style) {
  std::string script = Header({{"Caption", style}});
  if (fontsChanged_) {
    ass_set_fonts(library_->renderer, nullptr, kDefaultFamily, ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    fontsChanged_ = false;
  }
  // The times just have to cover 0, the moment rendered below; zero margins leave those of the
  // style in force.
  script += "Dialogue: 0,0:00:00.00,9:59:59.99,Caption,,0,0,0,," + MarkupText(text) + "\n";
  ASS_Track* track = ass_read_memory(library_->library, script.data(), script.size(), nullptr);
  if (track == nullptr) throw CaptionError("the caption cannot be laid out");
  Overlay overlay = ToOverlay(ass_render_frame(library_->renderer, track, 0, nullptr));
  ass_free_track(track);
  return overlay;
}

// The new track is built in full before the old one is freed, so a throw leaves the earlier
// subtitles in place.
void TextPainter::SetCues(const std::vector<Cue>& cues, const ResolvedStyle& style) {
  std::string script = Header({{"Subtitle", style}});
  if (fontsChanged_) {
    ass_set_fonts(library_->renderer, nullptr, kDefaultFamily, ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    fontsChanged_ = false;
  }
  ASS_Track* track = ass_read_memory(library_->library, script.data(), script.size(), nullptr);
  if (track == nullptr) throw CaptionError("the subtitles cannot be laid out");
  // libass may put a default style of its own in the track, so the style is looked up by name.
  int styleIndex = track->n_styles - 1;
  for (int i = 0; i < track->n_styles; ++i) {
    if (track->styles[i].Name != nullptr && std::strcmp(track->styles[i].Name, "Subtitle") == 0)
      styleIndex = i;
  }
  for (size_t i = 0; i < cues.size(); ++i) {
    const int id = ass_alloc_event(track);
    if (id < 0) break;
    // Taken anew for each cue, since allocating an event may move the array.
    ASS_Event& event = track->events[id];
    event.Start = cues[i].startMs;
    event.Duration = cues[i].endMs - cues[i].startMs;
    // Keeps overlapping cues of one layer in the order they were given.
    event.ReadOrder = static_cast<int>(i);
    event.Layer = 0;
    event.Style = styleIndex;
    // The track frees its texts with free(), so they have to come from malloc, as strdup's do.
    event.Text = strdup(MarkupText(cues[i].text).c_str());
  }
  if (library_->subtitles != nullptr) ass_free_track(library_->subtitles);
  library_->subtitles = track;
  ReadEvents();
}

void TextPainter::SetScript(const std::string& script) {
  // ass_read_memory takes a pointer to non-const characters, hence the copy.
  std::string text = script;
  ASS_Track* track = ass_read_memory(library_->library, text.data(), text.size(), nullptr);
  if (track == nullptr) throw CaptionError("the subtitles cannot be read");
  if (library_->subtitles != nullptr) ass_free_track(library_->subtitles);
  library_->subtitles = track;
  ReadEvents();
}

void TextPainter::ReadEvents() {
  events_.clear();
  const ASS_Track* track = library_->subtitles;
  for (int i = 0; i < track->n_events; ++i) {
    const ASS_Event& event = track->events[i];
    // An event without length is shown at no time, so events_ can be shorter than the track's own
    // list.
    if (event.Duration <= 0) continue;
    events_.push_back({event.Start, event.Start + event.Duration, Animated(event)});
  }
}

Overlay TextPainter::SubtitlesAt(int64_t ms) {
  // Before any track is set the overlay is empty, not an error.
  if (library_->subtitles == nullptr) return {};
  return ToOverlay(ass_render_frame(library_->renderer, library_->subtitles, ms, nullptr));
}

}  // namespace dravik::show
